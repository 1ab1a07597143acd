// The one door to an stb header (stb_image, stb_image_write,
// stb_image_resize): define VELUMO_STB_HEADER as the header in angle
// brackets, with the header's own settings (STB_..._IMPLEMENTATION, ...),
// then include this file, once for each stb header a file compiles.
//
// stb's implementations are compiled into the files that include them, under
// this project's warnings: the headers are not this project's code, so the
// warnings they give (functions a file does not call, mixed signs, unused
// parameters and variables, partly initialised structs) are off for them
// alone. At -O3 GCC also warns that the decoder's channel conversion writes
// into a buffer of 0 bytes: such a buffer is allocated only for an image
// without pixels, for which the conversion's loops never run. That option
// is GCC's alone, and clang would stop at its unknown name.
// No include guard: each inclusion includes the header named at that time.
#if !defined(VELUMO_STB_HEADER)
#error "define VELUMO_STB_HEADER as the stb header to include"
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
#include VELUMO_STB_HEADER
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#undef VELUMO_STB_HEADER
