/*
 * Gives the librarian tests their byte builders, alert log, stdout capture and fixture, with the
 * byte layouts left to support_test. The fixture loads the plug-in module once, fetches its MIDI
 * bus and test API by symbol, and routes alerts into a shared AlertLog. That log is filled on the
 * module's message thread and read by the test under one mutex. Each test starts from a reset bus
 * and an empty log.
 */
#include "tests/virus_librarian/LibrarianTestSupport.h"

#include "tests/support/VirusTestData.h"
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace virus_librarian_test {

Bytes makeDump(uint8_t part, size_t size, const std::string& name, uint8_t fill)
{
    return support_test::singleDump(part, size, support_test::filledWith(fill), name);
}

Bytes sequencerMode()
{
    return support_test::sequencerMode();
}

Bytes dumpRequest(uint8_t part)
{
    return support_test::dumpRequest(part);
}

std::vector<unsigned char> toMessage(const Bytes& bytes)
{
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

void appendBigEndian(Bytes& chunk, uint32_t value)
{
    support_test::appendBigEndian(chunk, value);
}

Bytes buildChunk(uint8_t version, const std::vector<Bytes>& dumps, const std::string& in, const std::string& out)
{
    return support_test::librarianChunk(version, dumps, in, out);
}

// ---- alerts

void AlertLog::record(const char* text, void* self)
{
    auto* log = static_cast<AlertLog*>(self);
    std::unique_lock<std::mutex> lock(log->mutex);
    log->alerts.push_back({text, std::this_thread::get_id()});
    log->changed.notify_all();
    // The alert is already stored and announced, and wait() gives up the mutex, so a test can see
    // this alert while hold() keeps the calling thread here until release().
    log->changed.wait(lock, [log] { return !log->holding; });
}

std::vector<RecordedAlert> AlertLog::all()
{
    std::lock_guard<std::mutex> lock(mutex);
    return alerts;
}

// `count` is the total since the last clear(), not the number of new alerts: with 2 logged,
// waitFor(2) returns at once and waitFor(3) waits for one more. Returns false on timeout.
bool AlertLog::waitFor(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return alerts.size() >= count; });
}

void AlertLog::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    alerts.clear();
}

void AlertLog::hold()
{
    std::lock_guard<std::mutex> lock(mutex);
    holding = true;
}

void AlertLog::release()
{
    std::lock_guard<std::mutex> lock(mutex);
    holding = false;
    changed.notify_all();
}

// ---- standard output

StdoutCapture::StdoutCapture()
{
    // Both buffers are emptied first, or text printed earlier would land in the capture file.
    std::cout.flush();
    std::fflush(stdout);
    std::string name = (std::filesystem::temp_directory_path() / "librarian-stdout-XXXXXX").string();
    // mkstemp replaces the X's in `name` itself, so the path is copied only afterwards.
    const int fd = mkstemp(name.data());
    path = name;
    saved = dup(1);
    dup2(fd, 1);
    close(fd);
}

StdoutCapture::~StdoutCapture()
{
    finish();
}

std::string StdoutCapture::finish()
{
    if (done)
        return text;
    done = true;
    // Flushed while descriptor 1 still points at the file; after the dup2 below, buffered text
    // would miss the capture.
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    std::remove(path.c_str());
    return text;
}

// Counts whole-line matches only: "a\nab\na" holds "a" twice, and the last line needs no newline.
int countLines(const std::string& text, const std::string& line)
{
    int count = 0;
    std::istringstream lines(text);
    std::string each;
    while (std::getline(lines, each))
        if (each == line)
            ++count;
    return count;
}

// ---- fixture

std::unique_ptr<host_test::PluginLibrary> LibrarianModule::library;
support_test::MemoryMidiBus* LibrarianModule::bus = nullptr;
LibrarianTestApi* LibrarianModule::api = nullptr;
AlertLog LibrarianModule::alerts;

void LibrarianModule::SetUpTestSuite()
{
    // The library is static, so later suites reuse the loaded module and its pointers.
    if (library)
        return;
    std::string error;
    library = host_test::PluginLibrary::open(host_test::testPluginPath("KivoVirusMem"), &error);
    ASSERT_TRUE(library) << error;
    auto busFunction =
        reinterpret_cast<support_test::TestMidiBusFunction>(library->symbol(support_test::kTestMidiBusSymbol));
    auto apiFunction = reinterpret_cast<TestApiFunction>(library->symbol(kTestApiSymbol));
    ASSERT_NE(busFunction, nullptr);
    ASSERT_NE(apiFunction, nullptr);
    bus = busFunction();
    api = apiFunction();
    api->setAlertRecorder(&AlertLog::record, &alerts);
}

void LibrarianModule::SetUp()
{
    ASSERT_TRUE(library);
    bus->reset();
    // Released before clearing, so a callback still held by an earlier test can return.
    alerts.release();
    alerts.clear();
    inPort = bus->addInputPort(kInName);
    outPort = bus->addOutputPort(kOutName);
}

void LibrarianModule::TearDown()
{
    alerts.release();
    bus->reset();
}

std::unique_ptr<host_test::PluginInstance> LibrarianModule::makeInstance()
{
    auto instance = library->instantiate();
    // A failed instantiation is passed on as null, for the caller to check.
    if (instance)
        instance->startLikeHost();
    return instance;
}

void LibrarianModule::openPorts(vst2::AEffect* effect)
{
    api->setInputPortName(effect, kInName);
    api->setOutputPortName(effect, kOutName);
}

void LibrarianModule::fenceMessageThread(vst2::AEffect* effect, size_t alertsBefore)
{
    // Makes the download's send fail, so that an alert comes through the message thread as a
    // marker. `alertsBefore` must be the current log size: with 2 logged, it waits for the third.
    // The log must not be holding an alert, or the marker could not arrive.
    bus->setFailure(support_test::MemoryMidiBus::Operation::Send, 1);
    api->download(effect, 0);
    ASSERT_TRUE(alerts.waitFor(alertsBefore + 1));
}

}  // namespace virus_librarian_test
