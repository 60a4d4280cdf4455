/*
 * Routes the replaced global new and delete operators through one allocate and release pair that
 * keeps a per-thread count of live blocks.
 */
#include "tests/virus_remote_editor_gui/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {
// A block freed on another thread lowers that thread's count instead, so this can go negative;
// compare counts only around work done on one thread.
thread_local long long liveBlocks = 0;

void* allocate(std::size_t size)
{
    // malloc(0) may return null, which would be mistaken for exhausted memory.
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

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}

namespace virus_remote_editor_gui_test {

long long liveBlocksOnThisThread()
{
    return liveBlocks;
}

}  // namespace virus_remote_editor_gui_test
