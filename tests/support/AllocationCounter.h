#pragma once
// Counts operator new calls on the calling thread while a CountingAllocations
// guard lives, and the bytes that operator new allocations hold on every
// thread. The counting replacements of the global allocation functions
// sit in AllocationCounter.cpp, beside the counter: a test program that uses
// the counter links them in, and a program that does not keeps the library's
// own. Only operator new is seen; C code that calls malloc (the GL driver) is
// not counted.
#include <cstdint>

namespace velumo_test {

// operator new calls counted so far on this thread
uint64_t counted_allocations();
// bytes held now by operator new allocations, over all threads (each block's
// usable size, which may exceed what was asked)
int64_t held_allocation_bytes();

class CountingAllocations {
public:
    CountingAllocations();
    ~CountingAllocations();
    CountingAllocations(const CountingAllocations&)            = delete;
    CountingAllocations& operator=(const CountingAllocations&) = delete;
    // calls since this guard was made
    uint64_t count() const;

private:
    bool     saved_;
    uint64_t start_;
};

} // namespace velumo_test
