#include "virus/Trace.h"

// Deliberately silent: the trace calls stay in the code (their texts document what happens at
// each step) but nothing is printed or kept, so no plug-in writes to the host's terminal and the
// audio thread never blocks on output.
void traceLog(const char* format, ...)
{
    (void)format;
}
