// The tools' shared display rule for outside text, and the port chooser that shows names by that
// rule but selects and reports the ports' original bytes (headless: this thread is JUCE's message
// thread, no window opens).
#include <gtest/gtest.h>

#include "framework/juce/JuceHeader.h"
#include "tests/support/PortNameCases.h"
#include "virus/tools/DisplayText.h"
#include "virus/tools/PortComboBox.h"

namespace virus_test {
namespace {

TEST(VirusDisplayText, Utf8IsDecodedAndAnythingElseIsLatin1)
{
    struct Case {
        const char* label;
        std::string bytes;
        const char* utf8;  // the expected string, as UTF-8
    };
    // In the Latin-1 rows each byte becomes the code point of the same number, which UTF-8 then
    // writes as two bytes when it is 0x80 or above. In "cut sequence", E2 announces three bytes
    // but only 82 follows, so E2 becomes C3 A2 and 82 becomes C2 82. The NUL rows pass an explicit
    // length because a string built from the literal alone would already stop at the NUL, and the
    // rule would go untested.
    const Case cases[] = {
        {"empty", "", ""},
        {"valid four-byte", "\xF0\x9F\x8E\xB9", "\xF0\x9F\x8E\xB9"},
        {"cut sequence", "a\xE2\x82", "a\xC3\xA2\xC2\x82"},
        {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"NUL ends the text", std::string("ab\0cd", 5), "ab"},
        {"NUL first", std::string("\0cd", 3), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(virus::displayText(c.bytes).toStdString(), c.utf8);
    }
    for (const auto& c : support_test::portNameCases()) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(virus::displayText(c.bytes).toStdString(), c.shown);
    }
}

TEST(VirusDisplayText, ValidUtf8RoundTrips)
{
    // The dash is the three bytes E2 80 93. Read as Latin-1 it would come back as six bytes, so
    // equality shows that it was decoded as UTF-8.
    const std::string name = "Virus TI \xE2\x80\x93 Synth";
    EXPECT_EQ(virus::utf8Bytes(virus::displayText(name)), name);
}

struct ChangeCounter : juce::ComboBox::Listener {
    void comboBoxChanged(juce::ComboBox*) override { ++changes; }
    int changes = 0;
};

// Reads and clears the count after 50 ms of dispatching, so successive calls on one counter don't
// add up.
int changesAfterDispatch(ChangeCounter& counter)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    const int n = counter.changes;
    counter.changes = 0;
    return n;
}

TEST(VirusPortComboBox, ShowsDecodedNamesAndSelectsAndReportsTheOriginalBytes)
{
    // Cases and names stay parallel: index i means the same port in both and in the box. That
    // holds only if each name gets an item, which the count check below asserts before the loop
    // relies on it.
    const std::vector<support_test::PortNameCase> cases = support_test::portNameCases();
    std::vector<std::string> names;
    for (const auto& c : cases)
        names.push_back(c.bytes);
    virus::PortComboBox box;
    ChangeCounter counter;
    box.addListener(&counter);
    box.setPortNames(names);
    ASSERT_EQ(box.getNumItems(), static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(box.getItemText(static_cast<int>(i)).toStdString(), c.shown);
        box.selectPortName(c.bytes);
        EXPECT_EQ(box.getSelectedItemIndex(), static_cast<int>(i));
        EXPECT_EQ(box.selectedPortName(), c.bytes) << "the bytes, not the display text re-encoded";
        // Each pass moves to an item not selected before, hence exactly one notification; the
        // first pass starts from no selection.
        EXPECT_EQ(changesAfterDispatch(counter), 1);
        // What the display text would give back names no port, so it selects nothing new.
        if (c.shown != c.bytes) {
            box.selectPortName(c.shown);
            EXPECT_EQ(box.getSelectedItemIndex(), static_cast<int>(i));
            EXPECT_EQ(changesAfterDispatch(counter), 0);
        }
    }
    box.removeListener(&counter);
}

TEST(VirusPortComboBox, NamesThatShowAsNothingGetNoItemAndKeepTheOthersIds)
{
    virus::PortComboBox box;
    // Ids are the position in this list plus 1, and skipped names still use theirs up. The empty
    // name (1) and the one starting with NUL (3) get no item, which leaves ids 2, 4 and 5 at
    // indexes 0, 1 and 2.
    box.setPortNames({"", "Virus TI Synth", std::string("\0x", 2), "Midi Through", "Virus TI Synth"});
    ASSERT_EQ(box.getNumItems(), 3);
    EXPECT_EQ(box.getItemId(0), 2);
    EXPECT_EQ(box.getItemId(1), 4);
    EXPECT_EQ(box.getItemId(2), 5);
    EXPECT_EQ(box.selectedPortName(), "") << "no selection";

    box.selectPortName("Virus TI Synth");
    EXPECT_EQ(box.getSelectedId(), 2) << "the first of two equal names";
    box.selectPortName("Midi Through");
    EXPECT_EQ(box.selectedPortName(), "Midi Through");
    // The empty name and the NUL name were in the list given to setPortNames, yet they count as
    // unknown here because they have no item to select.
    for (const std::string& unknown :
         {std::string(), std::string("midi through"), std::string("Midi Through "), std::string("\0x", 2)}) {
        box.selectPortName(unknown);
        EXPECT_EQ(box.selectedPortName(), "Midi Through") << "'" << unknown << "' leaves the box alone";
    }

    // "Midi Through" is still selected at this point, so the empty answer below shows that the old
    // choice is not carried over.
    box.setPortNames({"Other"});
    EXPECT_EQ(box.getNumItems(), 1);
    EXPECT_EQ(box.selectedPortName(), "") << "new names, no selection";
}

}  // namespace
}  // namespace virus_test
