// A counting global operator new for the tests that check a path allocates nothing per frame.
// Include it from exactly one source file of a test program: it replaces the program's operators.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace tarn::test {
// Every allocation through operator new in this program, from its start.
inline std::atomic<long> allocations{0};
}  // namespace tarn::test

// The replacement operators below pair malloc with free; GCC, seeing library code inline a delete
// of memory it believes came from the built-in operator new, warns of a mismatch that is not there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    tarn::test::allocations.fetch_add(1);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
