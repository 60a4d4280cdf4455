// The one sink for every diagnostic text of the Virus tools. It prints and stores nothing; the
// format attribute still lets the compiler check each call's arguments.
#pragma once

void traceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
