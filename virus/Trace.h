// The one sink for every diagnostic text of the Virus tools. It prints and stores nothing; the
// format attribute still lets the compiler check each call's arguments.
#pragma once

void traceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace virus {

// Whether traceLog prints anything: never. A caller that must build a text before it can trace
// it (the hex dump of a message) asks first, so that nothing is formatted, and on the audio
// thread nothing is allocated, for a text that would go nowhere. A constant, so the compiler
// drops the formatting code from the deliverables altogether.
constexpr bool traceEnabled()
{
    return false;
}

}  // namespace virus
