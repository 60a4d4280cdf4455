// The counting replacements of malloc & co., pthread_mutex_lock / trylock and snprintf
// (kivo_test_allocation_counter, see AllocationCounter.h). Each passes the call on to the C
// library's own function; reading the counters never allocates.
#include "tests/support/AllocationCounter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
int __vsnprintf_chk(char* s, size_t maxlen, int flag, size_t slen, const char* format, va_list args);
}

namespace support_test {
namespace {

// initial-exec TLS of the executable: reading it never allocates (no lazy TLS set-up).
__attribute__((tls_model("initial-exec"))) thread_local bool counting = false;
__attribute__((tls_model("initial-exec"))) thread_local uint64_t allocations = 0;
__attribute__((tls_model("initial-exec"))) thread_local uint64_t locks = 0;
__attribute__((tls_model("initial-exec"))) thread_local uint64_t formats = 0;

using MutexProc = int (*)(pthread_mutex_t*);
MutexProc realLock = nullptr;
MutexProc realTryLock = nullptr;

void resolveMutexFunctions()
{
    if (!realLock)
        realLock = reinterpret_cast<MutexProc>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (!realTryLock)
        realTryLock = reinterpret_cast<MutexProc>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));
}

// Called by the C replacements below, which stand at global scope as the linker needs them.
void countAllocation()
{
    allocations += counting;
}

void countLock()
{
    locks += counting;
}

void countFormat()
{
    formats += counting;
}

MutexProc lockFunction()
{
    if (!realLock)
        resolveMutexFunctions();
    return realLock;
}

MutexProc tryLockFunction()
{
    if (!realTryLock)
        resolveMutexFunctions();
    return realTryLock;
}

}  // namespace

void startCounting()
{
    // Resolved before counting starts: dlsym itself may allocate.
    resolveMutexFunctions();
    allocations = 0;
    locks = 0;
    formats = 0;
    counting = true;
}

AllocationCounts stopCounting()
{
    counting = false;
    return AllocationCounts{allocations, locks, formats};
}

}  // namespace support_test

// Exported from the executable (the library's INTERFACE link option), so they stand in for the C
// library's in the loaded modules too.
extern "C" {

void* malloc(size_t size)
{
    support_test::countAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    support_test::countAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* ptr, size_t size)
{
    support_test::countAllocation();
    return __libc_realloc(ptr, size);
}

void free(void* ptr)
{
    __libc_free(ptr);
}

void* memalign(size_t alignment, size_t size)
{
    support_test::countAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    support_test::countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    support_test::countAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return 12;  // ENOMEM
    *out = p;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    support_test::countLock();
    return support_test::lockFunction()(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    support_test::countLock();
    return support_test::tryLockFunction()(mutex);
}

// The hex texts of a trace are written with snprintf (checked or not, as the build decides).
int snprintf(char* s, size_t maxlen, const char* format, ...)
{
    support_test::countFormat();
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(s, maxlen, format, args);
    va_end(args);
    return n;
}

int __snprintf_chk(char* s, size_t maxlen, int flag, size_t slen, const char* format, ...)
{
    support_test::countFormat();
    va_list args;
    va_start(args, format);
    const int n = __vsnprintf_chk(s, maxlen, flag, slen, format, args);
    va_end(args);
    return n;
}

}  // extern "C"
