#pragma once
// VELUMO_ADDRESS_SANITIZER: 1 when this file is compiled with
// AddressSanitizer, else 0. GCC says so with __SANITIZE_ADDRESS__; clang
// (14, Debian 12's) defines no such macro and answers only through
// __has_feature, so a test of the GCC macro alone is false under clang.

#if defined(__SANITIZE_ADDRESS__)
#define VELUMO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELUMO_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef VELUMO_ADDRESS_SANITIZER
#define VELUMO_ADDRESS_SANITIZER 0
#endif
