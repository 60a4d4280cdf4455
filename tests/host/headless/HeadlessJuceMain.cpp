// main() for component tests: JUCE's GUI side on the test's own thread, which becomes JUCE's
// message thread, so tests build, paint and drive components directly and run the dispatch
// loop for posted work (timer ticks, combo-box notifications, refreshes, alerts). Nothing goes
// on the desktop.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/juce/JuceHeader.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // JUCE opens $DISPLAY (":0.0" when unset) as soon as it first looks at the desktop, and a
    // server that goes away meanwhile (another test's Xvfb) ends the process with an X I/O
    // error. A display that cannot exist keeps JUCE headless, as on a machine without X.
    ::setenv("DISPLAY", ":65535", 1);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    return result;
}
