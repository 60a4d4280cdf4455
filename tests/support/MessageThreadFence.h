// A fence through a test-only module's message thread: posted messages run in the order they were
// posted, so once the fence has run, everything the module posted before it (alerts, refreshes)
// has run too. Exported as kivoTestMessageFence by the modules that link
// $<TARGET_OBJECTS:kivo_test_message_fence>; a test finds it with dlsym.
#pragma once

namespace support_test {

// [any thread but the module's message thread] Posts a message to the module's message thread and
// waits up to `timeoutMs` for it to run; false when it did not (no message thread, or it hangs).
using MessageFenceFunction = bool (*)(int timeoutMs);
inline constexpr const char* kMessageFenceSymbol = "kivoTestMessageFence";

// [any thread] virus::presentedErrorAlerts() of the module: the error alerts its message thread
// has taken in so far. Exported as kivoTestPresentedAlerts.
using PresentedAlertsFunction = unsigned (*)();
inline constexpr const char* kPresentedAlertsSymbol = "kivoTestPresentedAlerts";

}  // namespace support_test

extern "C" bool kivoTestMessageFence(int timeoutMs);
extern "C" unsigned kivoTestPresentedAlerts();
