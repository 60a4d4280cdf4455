/*
 * Replaces the C allocation functions and the pthread lock calls with versions that raise
 * per-thread counters and then pass the call on to glibc. startCounting looks up the real mutex
 * functions, zeroes the counters and sets the calling thread's flag; stopCounting clears that flag
 * and returns both totals. The allocators forward to glibc's __libc_ entry points, which need no
 * lookup, while the mutex wrappers go through pointers found with dlsym.
 */
#include "bench/effects/AllocationCounter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
}

namespace {

// initial-exec TLS of the executable: reading it never allocates (no lazy TLS set-up).
__attribute__((tls_model("initial-exec"))) thread_local bool counting = false;
__attribute__((tls_model("initial-exec"))) thread_local uint64_t allocations = 0;
__attribute__((tls_model("initial-exec"))) thread_local uint64_t locks = 0;

inline void countAllocation()
{
    if (counting)
        ++allocations;
}

using MutexProc = int (*)(pthread_mutex_t*);
MutexProc realLock = nullptr;
MutexProc realTryLock = nullptr;

void resolveMutexFunctions()
{
    // RTLD_NEXT skips this object; a default lookup could find the wrapper below, which would then
    // call itself without end.
    if (!realLock)
        realLock = reinterpret_cast<MutexProc>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (!realTryLock)
        realTryLock = reinterpret_cast<MutexProc>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));
}

}  // namespace

namespace effects_bench {

void startCounting()
{
    // Runs before the flag goes up, so that what dlsym itself allocates or locks stays out of the
    // count.
    resolveMutexFunctions();
    allocations = 0;
    locks = 0;
    counting = true;
}

Counts stopCounting()
{
    counting = false;
    return Counts{allocations, locks};
}

}  // namespace effects_bench

extern "C" {

void* malloc(size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* ptr, size_t size)
{
    countAllocation();
    return __libc_realloc(ptr, size);
}

void free(void* ptr)
{
    // Releases are forwarded but not counted.
    __libc_free(ptr);
}

void* memalign(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    countAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return 12;  // ENOMEM
    *out = p;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (counting)
        ++locks;
    // Locks can be taken before the first startCounting, so the pointer is also resolved on
    // demand.
    if (!realLock)
        resolveMutexFunctions();
    return realLock(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    if (counting)
        ++locks;
    if (!realTryLock)
        resolveMutexFunctions();
    return realTryLock(mutex);
}

}  // extern "C"
