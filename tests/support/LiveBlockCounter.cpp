// The counting replacements of the global operator new and delete (kivo_test_live_blocks, see
// AllocationCounter.h).
#include <cstdlib>
#include <new>

#include "tests/support/AllocationCounter.h"

namespace support_test {
namespace {

thread_local long long liveBlocks = 0;

}  // namespace

long long liveBlocksOnThisThread()
{
    return liveBlocks;
}

namespace {

// Called by the replacements below, which stand at global scope as the language needs them.
void* allocate(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    ++liveBlocks;
    return p;
}

void release(void* p) noexcept
{
    if (p == nullptr)
        return;
    --liveBlocks;
    std::free(p);
}

}  // namespace
}  // namespace support_test

void* operator new(std::size_t size)
{
    return support_test::allocate(size);
}
void* operator new[](std::size_t size)
{
    return support_test::allocate(size);
}
void operator delete(void* p) noexcept
{
    support_test::release(p);
}
void operator delete[](void* p) noexcept
{
    support_test::release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    support_test::release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    support_test::release(p);
}
