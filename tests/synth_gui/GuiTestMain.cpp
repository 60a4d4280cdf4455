// JUCE's GUI side on the test's own thread: that thread becomes JUCE's message thread, so the
// tests create, paint and drive components directly and run the dispatch loop for timers.
// No window is put on the desktop, so no X display is needed.
#include <gtest/gtest.h>

#include "framework/juce/JuceHeader.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
