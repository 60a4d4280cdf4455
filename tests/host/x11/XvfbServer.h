// A private X server for editor tests: Xvfb on a display number it picks itself (-displayfd),
// started with -noreset so atoms interned by one client survive the next, and stopped when the
// object goes. The test process points DISPLAY at it before anything opens a display, so the
// suite never needs (or disturbs) a display of the machine.
#pragma once

#include <string>
#include <sys/types.h>

#include <gtest/gtest.h>

namespace host_test::x11 {

class XvfbServer {
public:
    // The screen every editor test gets: 24-bit TrueColor, large enough for the biggest editor
    // plus pointer drags of several hundred pixels in any direction.
    static constexpr int kScreenWidth = 2400;
    static constexpr int kScreenHeight = 1600;

    XvfbServer() = default;
    ~XvfbServer();  // stop()
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts Xvfb and waits until it accepts connections (at most timeoutMs). Answers false,
    // with the reason in *error, when it could not be started.
    bool start(int timeoutMs = 10000, std::string* error = nullptr);
    // SIGTERM, then SIGKILL if it has not ended within a second. Safe to call twice.
    void stop();

    bool running() const { return pid > 0; }
    // ":N" once running.
    const std::string& displayName() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};

// GoogleTest environment: starts the server, sets DISPLAY, and at the end closes the test
// host's own X connection before it stops the server. Editor test binaries link
// kivo_testhost_x11_main, whose main() installs it.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    XvfbServer server;
};

}  // namespace host_test::x11
