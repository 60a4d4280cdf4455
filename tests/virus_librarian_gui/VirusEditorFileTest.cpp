// Export, Import and the bank export of the window, with a scripted file chooser: which file
// kind each chosen name gives, what a failure shows, and a window deleted while the dialog ran.
#include "tests/virus_librarian_gui/VirusEditorTestSupport.h"

#include "virus/tools/ToolFileDialog.h"

namespace virus_librarian_gui_test {
namespace {

// Drives the window through handleCommand instead of button clicks, so each command and its
// scripted dialog have finished when the call returns. Export ids are 1301 plus the slot and
// import ids 1401 plus the slot, so 1401 + 5 imports into slot 5.
class FileTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        addPorts();
        openPluginPorts();
        makeWindow();
        // The first paint selects the stored port names, and those selections are reported only
        // when messages are drained; each report reopens the ports and sends sequencer mode.
        // Paint, drain and clear must stay in this order, or those messages would break the tests'
        // checks that nothing was sent.
        paintWindow();
        drainMessages();
        bus.clearSentMessages(outPort);
    }

    // Puts the dump straight into the plug-in, past the window, so a row's name field still shows
    // the old name until the next paint.
    void storeDump(int slot, const Bytes& dump)
    {
        VirusPatch patch;
        patch.setSysex(dump.data(), static_cast<unsigned>(dump.size()));
        plugin->setPatch(slot, patch);
    }
};

TEST_F(FileTest, ExportWritesAMidiFileOnlyForALowerCaseMidExtension)
{
    const Bytes dump = makeDump(0, 524, "Export Me");
    storeDump(0, dump);
    struct Case {
        const char* name;
        bool midiFile;
    };
    // Only the last extension counts, and its case matters: "a.b.mid" becomes a MIDI file, while
    // "x.mid.txt" and "x.MID" get the raw dump.
    const Case cases[] = {{"x.mid", true}, {"x.MID", false},     {"x.Mid", false}, {"x.viruspatch", false},
                          {"x", false},    {"x.mid.txt", false}, {"a.b.mid", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const juce::File file = folder.getChildFile(c.name);
        dialogs->choose(file);
        window->handleCommand(1301);
        const Bytes written = readFile(file);
        if (c.midiFile) {
            // 14 bytes of file header, 8 of track header, 4 before the data, 523 of data and 4 for
            // the end of track make 553.
            ASSERT_EQ(written.size(), 553u);
            EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "MThd");
            EXPECT_EQ(std::string(written.begin() + 14, written.begin() + 18), "MTrk");
            // A delta time of 0x78, the F0 event, then the length as a variable-length number:
            // 0x84 0x0B is 4 * 128 + 11 = 523. That is one less than the dump's 524 bytes, because
            // its leading F0 already stands as the event's status byte.
            EXPECT_EQ(Bytes(written.begin() + 22, written.begin() + 26), (Bytes{0x78, 0xF0, 0x84, 0x0B}));
            EXPECT_EQ(Bytes(written.begin() + 26, written.begin() + 549), Bytes(dump.begin() + 1, dump.end()));
        } else {
            EXPECT_EQ(written, dump);
        }
    }
    EXPECT_TRUE(pluginAlerts().empty());
    ASSERT_FALSE(dialogs->requests.empty());
    EXPECT_EQ(dialogs->requests[0].pattern, "*.viruspatch");
    EXPECT_TRUE(dialogs->requests[0].saveMode);
    EXPECT_TRUE(sent().empty()) << "exporting sends nothing";
}

TEST_F(FileTest, ExportOfAnEmptyRowWritesAnEmptyRawFile)
{
    const juce::File file = folder.getChildFile("empty.viruspatch");
    dialogs->choose(file);
    window->handleCommand(1301 + 15);
    // Checked apart from the size, since JUCE's getSize() also answers 0 for a file that does not
    // exist.
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.getSize(), 0);
    EXPECT_TRUE(pluginAlerts().empty());
}

TEST_F(FileTest, ExportThatCannotWriteShowsFailedSaving)
{
    storeDump(1, makeDump(1, 524, "Nowhere"));
    // The targets fail at different moments: a path in a missing folder cannot be opened at all,
    // while /dev/full opens and then refuses the data as if the disk were full.
    const juce::File targets[] = {folder.getChildFile("missing/x.viruspatch"), folder.getChildFile("missing/x.mid"),
                                  juce::File("/dev/full"), juce::File("/dev/full.mid")};
    int expectedErrors = 0;
    for (const juce::File& target : targets) {
        SCOPED_TRACE(target.getFullPathName().toStdString());
        if (target.getFullPathName() == "/dev/full.mid")
            continue;  // no such device; only /dev/full itself fills up
        dialogs->choose(target);
        window->handleCommand(1302);
        // Alerts pile up over the loop, so the expected count grows by one with each target tried;
        // a second alert for the same failure would break it.
        ASSERT_EQ(pluginAlerts().size(), static_cast<size_t>(++expectedErrors));
        EXPECT_EQ(pluginAlerts().back(), "Failed saving file.");
    }
    // Export must not create the missing parent folder on its way to failing.
    EXPECT_FALSE(folder.getChildFile("missing").exists());
}

TEST_F(FileTest, CancelledDialogsDoNothing)
{
    storeDump(0, makeDump(0, 524, "Keep"));
    // Without an answer the scripted chooser counts as cancelled, but it still records the
    // request, which is how the test knows that all three dialogs were opened.
    dialogs->answer = nullptr;
    for (int id : {1301, 1401, VirusEditor::kBankExportId})
        window->handleCommand(id);
    EXPECT_EQ(dialogs->requests.size(), 3u);
    EXPECT_TRUE(pluginAlerts().empty());
    EXPECT_EQ(plugin->getPatch(0).getName(), "Keep");
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(FileTest, ImportReplacesTheSlotWholeAndSendsNothing)
{
    // The part byte 0x0C differs from the target slot 2 on purpose: import keeps the file's own
    // number and does not rewrite it to the slot.
    const Bytes full = makeDump(0x0C, 524, "Imported");
    // Too short to reach the name at offset 249, so the name is empty; the number is -1 even
    // though a byte exists at the part's position.
    const Bytes shortFile(100, 0x42);
    struct Case {
        const char* label;
        Bytes content;
        const char* shownName;
        int number;
        Bytes slotBytes;  // what the slot holds afterwards
    };
    const Bytes before = makeDump(2, 524, "Before");
    const Case cases[] = {
        {"524-byte dump", full, "Imported", 0x0C, full},
        {"100 bytes", shortFile, "", -1, shortFile},
        // An empty file: the new record keeps no bytes and is named "<none>".
        {"empty file", {}, "<none>", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Refilling the slot before each case makes anything left over from the old patch show up.
        // The paint brings "Before" into the name field, so the check after the import proves that
        // the command itself refreshed the row, with no paint in between.
        storeDump(2, before);
        paintWindow();
        ASSERT_EQ(nameField(2).getText(), "Before");
        const juce::File file = folder.getChildFile("in.viruspatch");
        writeFile(file, c.content);
        dialogs->choose(file);
        window->handleCommand(1401 + 2);
        const VirusPatch slot = plugin->getPatch(2);
        EXPECT_EQ(slot.sysex, c.slotBytes);
        EXPECT_EQ(slot.getName(), c.shownName);
        EXPECT_EQ(slot.number, c.number);
        EXPECT_EQ(nameField(2).getText(), c.shownName) << "the window shows the import at once";
    }
    EXPECT_TRUE(pluginAlerts().empty());
    ASSERT_FALSE(dialogs->requests.empty());
    EXPECT_EQ(dialogs->requests[0].pattern, "*.viruspatch");
    EXPECT_FALSE(dialogs->requests[0].saveMode);
    drainMessages();
    EXPECT_TRUE(sent().empty()) << "importing never sends";
}

TEST_F(FileTest, ImportOfAMidFileReadsItsRawBytes)
{
    const juce::File file = folder.getChildFile("patch.mid");
    // The content begins with "MThd" like a MIDI file, yet all five bytes land in the slot
    // unchanged: import does not look at the extension or unpack the file.
    const Bytes content = {0x4D, 0x54, 0x68, 0x64, 0x00};
    writeFile(file, content);
    dialogs->choose(file);
    window->handleCommand(1401);
    EXPECT_EQ(plugin->getPatch(0).sysex, content);
}

TEST_F(FileTest, ImportOfAMissingFileShowsFailedImportingAndKeepsTheSlot)
{
    const Bytes before = makeDump(5, 524, "Stays");
    storeDump(5, before);
    dialogs->choose(folder.getChildFile("not-there.viruspatch"));
    window->handleCommand(1401 + 5);
    ASSERT_EQ(pluginAlerts().size(), 1u);
    EXPECT_EQ(pluginAlerts()[0], "Failed importing file.");
    EXPECT_EQ(plugin->getPatch(5).sysex, before);
    EXPECT_EQ(plugin->getPatch(5).getName(), "Stays");
}

TEST_F(FileTest, BankExportWritesAllSixteenSlotsIntoOneMidiFile)
{
    storeDump(0, makeDump(0, 524, "First"));
    storeDump(5, makeDump(5, 524, "Sixth"));
    const juce::File file = folder.getChildFile("bank.MID");  // no extension check for the bank
    dialogs->choose(file);
    window->handleCommand(VirusEditor::kBankExportId);
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].pattern, "*.mid");
    EXPECT_TRUE(dialogs->requests[0].saveMode);
    const Bytes written = readFile(file);
    // The track holds two events of 4 + 523 = 527 bytes and 4 bytes for the end of track, 1058 in
    // all. The fourteen empty slots therefore add no events.
    ASSERT_EQ(written.size(), 14u + 8u + 1058u);
    // The track length is big-endian: 0x0422 is 1058.
    EXPECT_EQ(Bytes(written.begin() + 18, written.begin() + 22), (Bytes{0x00, 0x00, 0x04, 0x22}));
    // Skips the 22 header bytes, the first event of 527 and the second event's 4 leading bytes.
    // The dump's F0 is not among the data, so its part byte, at index 8, is found 7 further on.
    EXPECT_EQ(written[22 + 527 + 4 + 7], 5) << "the second event is slot 5's dump";

    // A failing bank export shows nothing.
    dialogs->choose(folder.getChildFile("missing/bank.mid"));
    window->handleCommand(VirusEditor::kBankExportId);
    EXPECT_TRUE(pluginAlerts().empty());
}

TEST_F(FileTest, AWindowDeletedWhileTheDialogRunsChangesNothing)
{
    const Bytes before = makeDump(3, 524, "Untouched");
    storeDump(3, before);
    const juce::File exported = folder.getChildFile("gone.mid");
    const juce::File imported = folder.getChildFile("in.viruspatch");
    writeFile(imported, makeDump(3, 524, "Other"));
    struct Case {
        const char* label;
        int id;
        juce::File file;
    };
    // The last case would raise "Failed importing file." if the import went on after its window
    // had gone.
    const Case cases[] = {{"export", 1301 + 3, exported},
                          {"import", 1401 + 3, imported},
                          {"bank export", VirusEditor::kBankExportId, exported},
                          {"import of a missing file", 1401 + 3, folder.getChildFile("missing.viruspatch")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (window == nullptr)
            makeWindow();
        // The host closes the editor while the modal loop runs: the dialog still confirms.
        const juce::File file = c.file;
        // The file is captured by value because this answer stays installed in the chooser after
        // the loop pass that made it has ended.
        dialogs->answer = [this, file](juce::File& chosen) {
            window.reset();
            chosen = file;
            return true;
        };
        // The window is deleted while its own handleCommand is still running, so that method may
        // not touch the object once the dialog returns. The raw pointer dangles after the call and
        // is not used again.
        VirusEditor* raw = window.get();
        const int cancelsBefore = dialogs->cancels;
        raw->handleCommand(c.id);
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(dialogs->cancels, cancelsBefore + 1) << "the window's going ends its dialog";
        EXPECT_FALSE(exported.exists());
        EXPECT_EQ(plugin->getPatch(3).sysex, before);
        EXPECT_TRUE(pluginAlerts().empty());
    }
    // Runs whatever was posted during the cases, so that an alert or a send that was merely
    // delayed would be caught too.
    drainMessages();
    EXPECT_TRUE(pluginAlerts().empty());
    EXPECT_TRUE(sent().empty());
}

TEST(SlotFileDialogTest, TitleInstructionsColourModeAndFilter)
{
    for (const bool saveMode : {true, false}) {
        SCOPED_TRACE(saveMode ? "save" : "open");
        juce::Component parent;  // keeps the dialog off the desktop: no display here
        virus::FileRequest request;
        request.pattern = "*.viruspatch";
        request.saveMode = saveMode;
        virus::ToolFileDialog box(VirusEditor::slotDialogStyle(), request, &parent);
        // The title is the same in both modes, so an import dialog is also named "Export patch".
        EXPECT_EQ(box.dialog.getName(), "Export patch");
        EXPECT_EQ(box.dialog.getBackgroundColour(), juce::Colour(0xffb8b8b8));
        EXPECT_EQ(box.browser.isSaveMode(), saveMode);
        EXPECT_TRUE(box.filter.isFileSuitable(juce::File("/any/folder/a.viruspatch")));
        // The filter turns .mid files away, although export writes a MIDI file when the chosen
        // name ends in .mid.
        EXPECT_FALSE(box.filter.isFileSuitable(juce::File("/any/folder/a.mid")));
        EXPECT_TRUE(box.filter.isDirectorySuitable(juce::File("/any/folder/any")));
    }
}

}  // namespace
}  // namespace virus_librarian_gui_test
