// What the test-only KivoVirusTi module (KivoVirusTiMem.so) does in place of showing an alert
// window: its alert presenter records the text on the message thread, after the same hand-over
// as the deliverable's, instead of opening a window (the tests run without an X server). Reached from a test
// that dlopens the module through the exported kivoVirusTiTestAlerts.
#pragma once

#include <string>
#include <vector>

namespace virus_remote_editor_test {

class TestAlertLog {
public:
    struct Alert {
        std::string text;
        bool onMessageThread = false;  // where the posted call ran
    };

    // Alerts that reached the message thread, in order.
    virtual std::vector<Alert> delivered() = 0;
    virtual void clear() = 0;
    // Waits until at least `count` alerts have reached the message thread.
    virtual bool waitForDelivered(size_t count, int timeoutMs) = 0;

protected:
    ~TestAlertLog() {}
};

using TestAlertLogFunction = TestAlertLog* (*)();
inline constexpr const char* kTestAlertLogSymbol = "kivoVirusTiTestAlerts";

}  // namespace virus_remote_editor_test

extern "C" virus_remote_editor_test::TestAlertLog* kivoVirusTiTestAlerts();
