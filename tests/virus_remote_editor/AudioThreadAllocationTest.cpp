// KivoVirusTi forwards the host's notes and pitch bend to the synthesizer from the audio thread.
// With malloc interposed for this whole process (the module's calls included), the blocks that
// forward them allocate nothing and format no trace text on that thread: tracing prints nothing,
// so nothing is built for it.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "tests/virus_remote_editor/RemoteEditorModuleFixture.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
int __vsnprintf_chk(char* s, size_t maxlen, int flag, size_t slen, const char* format, va_list args);
}

namespace {

// initial-exec TLS of the executable: reading it never allocates (no lazy TLS set-up).
__attribute__((tls_model("initial-exec"))) thread_local bool counting = false;
__attribute__((tls_model("initial-exec"))) thread_local unsigned long allocations = 0;
__attribute__((tls_model("initial-exec"))) thread_local unsigned long formats = 0;

}  // namespace

// Exported from the executable (ENABLE_EXPORTS), so they stand in for libc's in the module too.
extern "C" {

void* malloc(size_t size)
{
    allocations += counting;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    allocations += counting;
    return __libc_calloc(count, size);
}

void* realloc(void* ptr, size_t size)
{
    allocations += counting;
    return __libc_realloc(ptr, size);
}

void free(void* ptr)
{
    __libc_free(ptr);
}

void* memalign(size_t alignment, size_t size)
{
    allocations += counting;
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    allocations += counting;
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    allocations += counting;
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : 12;  // ENOMEM
}

// The hex texts of a trace are written with snprintf (checked or not, as the build decides).
int snprintf(char* s, size_t maxlen, const char* format, ...)
{
    formats += counting;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(s, maxlen, format, args);
    va_end(args);
    return n;
}

int __snprintf_chk(char* s, size_t maxlen, int flag, size_t slen, const char* format, ...)
{
    formats += counting;
    va_list args;
    va_start(args, format);
    const int n = __vsnprintf_chk(s, maxlen, flag, slen, format, args);
    va_end(args);
    return n;
}

}  // extern "C"

namespace virus_remote_editor_test {
namespace {

using AudioThread = RemoteEditorModule;

TEST_F(AudioThread, ForwardingNotesAndPitchBendAllocatesAndFormatsNothing)
{
    auto fx = newInstance();
    ASSERT_TRUE(fx);
    connect(*fx, 2);
    // The bus only counts what reaches the port: keeping copies would allocate on this thread.
    bus->setKeepSentMessages(outPort, false);
    fx->setRecording(false);  // the test host's own records would allocate in its callback
    constexpr int kBlocks = 50;
    constexpr int kEventsPerBlock = 12;
    for (int block = 0; block < kBlocks; ++block) {
        std::vector<vst2::VstMidiEvent> events;
        for (int i = 0; i < kEventsPerBlock / 3; ++i) {
            events.push_back(host_test::noteOn(i * 8, 0, 60 + i, 100));
            events.push_back(host_test::pitchBend(i * 8 + 2, 0, i, 64));
            events.push_back(host_test::noteOff(i * 8 + 4, 0, 60 + i, 0));
        }
        host_test::EventList list(events);
        fx->sendEvents(list);
        counting = true;
        fx->process(512);
        counting = false;
    }
    EXPECT_EQ(bus->sentCount(outPort), static_cast<size_t>(kBlocks * kEventsPerBlock))
        << "every event reached the synthesizer's port";
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(formats, 0u);

    // The counters work: the same thread, counting around a call that formats and allocates.
    counting = true;
    char text[8];
    std::snprintf(text, sizeof(text), "%.2X ", 0x90u);
    void* volatile block = std::malloc(16);
    counting = false;
    std::free(block);
    EXPECT_EQ(allocations, 1u);
    EXPECT_EQ(formats, 1u);
}

}  // namespace
}  // namespace virus_remote_editor_test
