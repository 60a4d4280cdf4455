// selectComboItemByText on a real JUCE combo box, with the message loop run to see the
// asynchronous change notifications (the headless main makes this thread JUCE's message thread).
#include "virus/tools/ComboSelect.h"

#include "framework/juce/JuceHeader.h"

#include <gtest/gtest.h>

namespace virus_test {
namespace {

// Keeps a bare count, since the tests care how many notifications arrive; the new selection is
// read from the box itself.
struct ChangeCounter : juce::ComboBox::Listener {
    void comboBoxChanged(juce::ComboBox*) override { ++changes; }
    int changes = 0;
};

class VirusComboSelect : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Indexes 0 and 2 hold the same text, so a search that took the last match would show up
        // as index 2.
        const char* items[] = {"Virus TI Synth", "Midi Through Port-0", "Virus TI Synth", "Caf\xC3\xA9 MIDI"};
        int id = 1;
        // Ids start at 1 because JUCE reserves id 0 for "nothing selected"; an item's index is
        // therefore its id minus 1.
        for (const char* item : items)
            box.addItem(juce::String::fromUTF8(item), id++);
        box.addListener(&counter);
    }
    // The counter is declared after the box and so is destroyed before it; detaching here keeps
    // the box from holding a pointer to a dead listener.
    void TearDown() override { box.removeListener(&counter); }

    // Runs the message loop long enough for posted notifications to arrive; answers how many did.
    int changesAfterDispatch()
    {
        // The loop runs for 50 ms, and the count is zeroed afterwards, so each call reports only
        // what arrived since the previous one.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        const int n = counter.changes;
        counter.changes = 0;
        return n;
    }

    juce::ComboBox box;
    ChangeCounter counter;
};

TEST_F(VirusComboSelect, SelectsTheFirstExactMatchAndNotifiesOnce)
{
    selectComboItemByText(box, "Virus TI Synth");
    EXPECT_EQ(box.getSelectedItemIndex(), 0) << "the first of two equal names";
    EXPECT_EQ(counter.changes, 0) << "the notification is asynchronous";
    EXPECT_EQ(changesAfterDispatch(), 1);

    selectComboItemByText(box, "Caf\xC3\xA9 MIDI");
    EXPECT_EQ(box.getSelectedItemIndex(), 3) << "UTF-8 bytes compared as bytes";
    EXPECT_EQ(changesAfterDispatch(), 1);
}

TEST_F(VirusComboSelect, AlreadySelectedTextChangesNothing)
{
    // Set silently, so that a change counted below could only come from selectComboItemByText.
    box.setSelectedItemIndex(1, juce::dontSendNotification);
    selectComboItemByText(box, "Midi Through Port-0");
    EXPECT_EQ(box.getSelectedItemIndex(), 1);
    EXPECT_EQ(changesAfterDispatch(), 0);
}

TEST_F(VirusComboSelect, TextsThatMatchNoItemLeaveTheBoxAlone)
{
    box.setSelectedItemIndex(1, juce::dontSendNotification);
    // Near misses, one per rule: empty text, letter case, trailing space, leading space, a mere
    // prefix, and an accent dropped.
    for (const char* text : {"", "virus ti synth", "Virus TI Synth ", " Virus TI Synth", "Virus TI", "Cafe MIDI"}) {
        selectComboItemByText(box, text);
        EXPECT_EQ(box.getSelectedItemIndex(), 1) << "'" << text << "'";
    }
    EXPECT_EQ(changesAfterDispatch(), 0);

    juce::ComboBox empty;
    selectComboItemByText(empty, "Virus TI Synth");
    EXPECT_EQ(empty.getSelectedItemIndex(), -1);
}

}  // namespace
}  // namespace virus_test
