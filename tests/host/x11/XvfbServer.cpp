#include "tests/host/x11/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/host/x11/HostDisplay.h"

namespace host_test::x11 {

namespace {

// The first executable `name` in $PATH, or "" when there is none.
std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= folders.size()) {
        size_t to = folders.find(':', from);
        if (to == std::string::npos)
            to = folders.size();
        const std::string folder = to > from ? folders.substr(from, to - from) : ".";
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return "";
}

}  // namespace

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start(int timeoutMs, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (running())
        return true;

    // Everything the child needs is made here: after fork, in a process with threads, the child
    // may only make async-signal-safe calls until exec (no allocation, no PATH search).
    const std::string program = findOnPath("Xvfb");
    if (program.empty())
        return fail("Xvfb not found on PATH (is the xvfb package installed?)");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    const std::string fdText = std::to_string(fds[1]);  // Xvfb writes the display number here
    const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    const char* const argv[] = {program.c_str(), "-displayfd", fdText.c_str(), "-noreset", "-nolisten", "tcp",
                                "-screen",       "0",          screen.c_str(), nullptr};

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return fail(std::string("fork: ") + std::strerror(errno));
    }
    if (child == 0) {
        // Dies with the test process, even when that one crashes or is killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        close(fds[0]);
        fcntl(fds[1], F_SETFD, 0);  // the one descriptor Xvfb keeps over exec
        // Quiet: Xvfb's start-up chatter would bury the test output.
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    close(fds[1]);
    pid = child;

    // Xvfb writes "N\n" once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (number.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;  // Xvfb ended without naming a display
        number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        stop();
        return fail("Xvfb did not report a display (is the xvfb package installed?)");
    }
    number.erase(number.find('\n'));
    name = ":" + number;
    return true;
}

void XvfbServer::stop()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

void XvfbEnvironment::SetUp()
{
    std::string error;
    ASSERT_TRUE(server.start(10000, &error)) << error;
    setenv("DISPLAY", server.displayName().c_str(), 1);
    // The host's connection comes first, as in a real host: it interns the window-manager
    // atoms and installs the error handlers before any plug-in opens its own connection.
    ASSERT_NE(HostDisplay::get(), nullptr) << "cannot open " << server.displayName();
}

void XvfbEnvironment::TearDown()
{
    HostDisplay::close();
    server.stop();
}

}  // namespace host_test::x11
