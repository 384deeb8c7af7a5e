#include <gtest/gtest.h>

#include <sys/stat.h>

#include "CabinetTestHelpers.h"
#include "common/CraftedWavs.h"
#include "state/StateTestHelpers.h"

using namespace producteditortest;

namespace
{
/** An editor on a processor whose custom impulse response is one file of a folder of WAV files. */
struct CustomIrSetup
{
    explicit CustomIrSetup (std::initializer_list<const char*> names, const char* loaded = nullptr)
        : files (temp.folder, names)
    {
        if (loaded != nullptr)
            EXPECT_TRUE (plugin.processor->setCustomIRPath (files[loaded].getFullPathName()));
        editor = std::make_unique<ProductFaceEditor> (*plugin);
        editor->stopTimer();
        chooser = &useFakeChooser (*editor);
    }

    juce::String loadedName() const { return juce::File (plugin.processor->getCustomIRPath()).getFileName(); }

    scratch::Folder temp;
    IrFolder files;
    ProcessorUnderTest plugin;
    std::unique_ptr<ProductFaceEditor> editor;
    FakeIrFileChooser* chooser = nullptr;
};

bool anyErrorRaised (ToneDialProcessorBase& processor)
{
    return processor.customIrLoadError || processor.customIrReadError || processor.customIrTooLongError || processor.customIrSilentError
        || processor.customIrFloat64Error || processor.customIrUnusableError;
}
} // namespace

TEST (CabinetFlows, ACancelledChooserChangesOnlyTheMenu)
{
    CustomIrSetup setup ({ "a.wav" });
    auto& editor = *setup.editor;
    auto& processor = *setup.plugin.processor;
    processor.setCabIrValue (tonedial::thirdCabinet);
    editor.updateIrButtonIcon();

    editor.cabMenu.loadIrButton.triggerClick();
    pumpMessages (20);
    ASSERT_EQ (setup.chooser->starts.size(), 1u);
    EXPECT_EQ (setup.chooser->starts[0], juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_TRUE (editor.cabMenu.loadIrButton.getToggleState());
    EXPECT_FALSE (editor.cabMenu.cab3Button->getToggleState());
    EXPECT_EQ (editor.cabMenu.cabValue, 2);
    EXPECT_EQ (processor.cabIrValue.load(), 4);
    EXPECT_EQ (editor.cabMenuButton.cabValue, 4);
    EXPECT_TRUE (processor.getCustomIRPath().isEmpty());

    // With a custom file the chooser opens at it.
    ASSERT_TRUE (processor.setCustomIRPath (setup.files["a.wav"].getFullPathName()));
    editor.cabMenu.loadIrButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (setup.chooser->starts.back(), setup.files["a.wav"]);
}

TEST (CabinetFlows, APickedFileLoadsOrShowsWhyNot)
{
    CustomIrSetup setup ({ "a.wav", "b.wav" }, "a.wav");
    auto& editor = *setup.editor;
    auto& processor = *setup.plugin.processor;

    // A FLAC file has a reader among JUCE's formats, but the processor reads WAV only.
    const auto flac = setup.temp.folder.getChildFile ("room.flac");
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::FlacAudioFormat().createWriterFor (flac.createOutputStream().release(), 8000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> samples (1, 800);
        samples.clear();
        writer->writeFromAudioSampleBuffer (samples, 0, 800);
    }
    struct Case
    {
        juce::File pick;
        bool unsupported;
        const char* message; // shown on the next tick, or null
    };
    const auto tooLong = setup.temp.folder.getChildFile ("long.wav");
    statetest::writeWav (tooLong, 8000.0, 1, 16 * 8000);
    const auto notAudio = setup.temp.folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("not audio");
    // Looking into a FIFO would block the interface until someone wrote to it.
    const auto fifo = setup.temp.folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto silent = setup.temp.folder.getChildFile ("silent.wav");
    statetest::writeWav (silent, 48000.0, 1, 4800);
    {
        juce::AudioBuffer<float> zeros (1, 4800);
        zeros.clear();
        silent.deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (silent.createOutputStream().release(), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (zeros, 0, 4800);
    }

    // No format of JUCE's reads 64-bit float WAV files; the popup says which files are read.
    const auto float64 = statetest::writeWav64Bit (setup.temp.folder.getChildFile ("f64.wav"), 3, false);

    for (const auto& c : { Case { flac, true, nullptr }, Case { notAudio, true, nullptr }, Case { fifo, true, nullptr },
                           Case { tooLong, false, "File too long: long.wav" }, Case { silent, false, "File holds no sound: silent.wav" },
                           Case { float64, false, "64-bit float WAV not supported, use 16/24/32-bit WAV" } })
    {
        SCOPED_TRACE (c.pick.getFileName().toStdString());
        setup.chooser->pick = c.pick;
        editor.cabMenu.loadIrButton.triggerClick();
        pumpMessages (20);
        EXPECT_EQ (editor.unsupportedFileTypePopup.isVisible(), c.unsupported);
        EXPECT_EQ (setup.loadedName(), "a.wav") << "the processor keeps its file";

        // A refusal wakes the window's tick, which shows it; the tick by hand in case it has not come yet.
        editor.timerCallback();
        EXPECT_EQ (editor.couldNotReadFilePopup.isVisible(), c.message != nullptr);
        if (c.message != nullptr)
            EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(), c.message);
        EXPECT_FALSE (anyErrorRaised (processor));
        EXPECT_TRUE (editor.veil.isVisible());
        editor.onVeilClicked();
    }

    // A readable file in the same folder loads and shows.
    setup.chooser->pick = setup.files["b.wav"];
    processor.setCabIrValue (tonedial::firstCabinet);
    editor.cabMenu.loadIrButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (setup.loadedName(), "b.wav");
    EXPECT_EQ (processor.cabIrValue.load(), 2);
    EXPECT_EQ (editor.cabMenuButton.cabValue, 2);
    EXPECT_EQ (editor.customIrItem.customIrButton.getButtonText(), "b.wav");
    EXPECT_TRUE (editor.customIrItem.customIrButton.getToggleState());
    EXPECT_EQ (editor.irComboBox.getSelectedId(), 5);
    EXPECT_FALSE (editor.irListNeedsRebuild);
}

TEST (CabinetFlows, ErrorPopupsShowTheFirstFlagAndNameTheRefusedFile)
{
    CustomIrSetup setup ({ "a.wav", "b.wav" }, "a.wav");
    auto& editor = *setup.editor;
    auto& processor = *setup.plugin.processor;

    struct Case
    {
        bool load, read, tooLong, silent;
        juce::String message;
    };
    for (const auto& c : { Case { false, true, true, true, "Couldn't read file" }, Case { true, true, false, false, "Unable to load external IR: a.wav" },
                           Case { false, false, true, true, "File too long" }, Case { false, false, false, true, "File holds no sound" } })
    {
        processor.customIrLoadError = c.load;
        processor.customIrReadError = c.read;
        processor.customIrTooLongError = c.tooLong;
        processor.customIrSilentError = c.silent;
        editor.timerCallback();
        EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(), c.message);
        EXPECT_FALSE (anyErrorRaised (processor));
        editor.onVeilClicked();
    }
    editor.timerCallback();
    EXPECT_FALSE (editor.couldNotReadFilePopup.isVisible()) << "nothing raised, nothing shown";

    // The processor refuses a file that has gone: the popup names that file, not the one still loaded.
    const auto gone = setup.temp.folder.getChildFile ("gone.wav");
    editor.loadExternalIR (gone.getFullPathName(), false);
    EXPECT_EQ (setup.loadedName(), "a.wav");
    EXPECT_EQ (editor.customIrItem.customIrButton.getButtonText(), "a.wav");
    editor.loadExternalIR (setup.files["b.wav"].getFullPathName(), false); // a good file before the next tick
    editor.timerCallback();
    EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(), "Unable to load external IR: gone.wav");
    editor.onVeilClicked();

    // Once shown, a later refusal from elsewhere (a restored state) names the processor's file.
    processor.customIrLoadError = true;
    editor.timerCallback();
    EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(), "Unable to load external IR: b.wav");
}

TEST (CabinetFlows, ARestoredResponseThatIsRefusedIsReportedWithoutAPath)
{
    // The refused response takes its path along, so there is no file to name.
    CustomIrSetup setup ({ "a.wav" }, "a.wav");
    auto& processor = *setup.plugin.processor;
    auto document = statetest::documentOf (statetest::saveState (processor));
    ASSERT_NE (document, nullptr);
    document->setAttribute ("customIrWavData", juce::MemoryBlock ("RIFFnonsense", 12).toBase64Encoding());
    const auto blob = statetest::wrap (*document);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    pumpMessages (20);

    EXPECT_TRUE (processor.getCustomIRPath().isEmpty());
    setup.editor->timerCallback();
    EXPECT_TRUE (setup.editor->couldNotReadFilePopup.isVisible());
    EXPECT_EQ (setup.editor->couldNotReadFilePopup.messageLabel.getText(), "Unable to load external IR");
}

TEST (CabinetFlows, ArrowsStepThroughTheFolderAndWrap)
{
    CustomIrSetup setup ({ "a.wav", "b.wav", "c.wav" }, "c.wav");
    auto& editor = *setup.editor;
    auto& row = editor.customIrItem;

    struct Case
    {
        const char* shown; // the row's name before the press
        bool next;
        const char* loaded;
    };
    for (const auto& c : { Case { "c.wav", true, "a.wav" }, Case { "a.wav", false, "c.wav" }, Case { "gone.wav", true, "a.wav" },
                           Case { "gone.wav", false, "b.wav" } })
    {
        row.customIrButton.setButtonText (c.shown);
        (c.next ? row.nextButton : row.previousButton).triggerClick();
        pumpMessages (20);
        EXPECT_EQ (setup.loadedName(), c.loaded) << c.shown << (c.next ? " next" : " previous");
        EXPECT_EQ (row.customIrButton.getButtonText(), c.loaded);
        EXPECT_TRUE (editor.cabMenu.loadIrButton.getToggleState());
    }
}

TEST (CabinetFlows, ArrowsStepPastFilesThatFailAndNameThem)
{
    // b.wav is no audio and d.wav is too long; the arrows go round a, c and e and never stop on a bad file.
    CustomIrSetup setup ({ "a.wav", "c.wav", "e.wav" }, "a.wav");
    auto& editor = *setup.editor;
    auto& processor = *setup.plugin.processor;
    auto& row = editor.customIrItem;
    setup.files["b.wav"].replaceWithText ("not audio");
    statetest::writeWav (setup.files["d.wav"], 8000.0, 1, 16 * 8000);
    editor.fetchIRNamesInDirectory();
    ASSERT_EQ (editor.irFileNames, juce::StringArray ({ "a.wav", "b.wav", "c.wav", "d.wav", "e.wav" }));

    struct Case
    {
        bool next;
        const char* loaded;
        const char* message; // the popup on the next tick, or null
    };
    for (const auto& c : { Case { true, "c.wav", "Unable to load external IR: b.wav" }, Case { true, "e.wav", "File too long: d.wav" },
                           Case { true, "a.wav", nullptr }, Case { false, "e.wav", nullptr },
                           Case { false, "c.wav", "File too long: d.wav" }, Case { false, "a.wav", "Unable to load external IR: b.wav" },
                           // the same press again: the arrow does not stick
                           Case { false, "e.wav", nullptr } })
    {
        const auto before = row.customIrButton.getButtonText();
        SCOPED_TRACE ((before + (c.next ? " next" : " previous")).toStdString());
        (c.next ? row.nextButton : row.previousButton).triggerClick();
        pumpMessages (20);
        EXPECT_EQ (setup.loadedName(), c.loaded);
        EXPECT_EQ (row.customIrButton.getButtonText(), c.loaded);
        EXPECT_EQ (processor.cabIrValue.load(), 2);

        editor.timerCallback();
        EXPECT_EQ (editor.couldNotReadFilePopup.isVisible(), c.message != nullptr);
        if (c.message != nullptr)
            EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(), c.message);
        EXPECT_FALSE (anyErrorRaised (processor));
        editor.onVeilClicked();
    }

    // Every other file bad: the arrow goes round the folder, names them all and keeps the file it had.
    statetest::writeWav (setup.files["c.wav"], 8000.0, 1, 16 * 8000);
    setup.files["e.wav"].replaceWithText ("not audio either");
    setup.files["a.wav"].deleteFile();
    for (auto* arrow : { &row.nextButton, &row.previousButton })
    {
        arrow->triggerClick();
        pumpMessages (20);
        EXPECT_EQ (setup.loadedName(), "e.wav") << "still the last good one";
        EXPECT_EQ (row.customIrButton.getButtonText(), "e.wav");
        editor.timerCallback();
        EXPECT_TRUE (editor.couldNotReadFilePopup.isVisible());
        const auto text = editor.couldNotReadFilePopup.messageLabel.getText();
        for (const char* name : { "a.wav", "b.wav", "c.wav", "d.wav" })
            EXPECT_TRUE (text.contains (name)) << text;
        EXPECT_FALSE (text.contains ("e.wav")) << text;
        editor.onVeilClicked();
    }
}

TEST (CabinetFlows, ArrowsInAOneFileFolderKeepTheFileAndSelectIt)
{
    CustomIrSetup setup ({ "only.wav" }, "only.wav");
    auto& editor = *setup.editor;
    auto& processor = *setup.plugin.processor;
    editor.cabMenu.cab1Button->triggerClick();
    pumpMessages (20);
    ASSERT_EQ (processor.cabIrValue.load(), 0);

    for (auto* arrow : { &editor.customIrItem.nextButton, &editor.customIrItem.previousButton })
    {
        processor.setCabIrValue (tonedial::firstCabinet);
        arrow->triggerClick();
        pumpMessages (20);
        EXPECT_EQ (setup.loadedName(), "only.wav");
        EXPECT_EQ (processor.cabIrValue.load(), 2);
        EXPECT_EQ (editor.cabMenuButton.cabValue, 2);
        EXPECT_FALSE (anyErrorRaised (processor));
    }

    // With no files listed the arrows do nothing.
    editor.irFileNames.clear();
    processor.setCabIrValue (tonedial::firstCabinet);
    editor.customIrItem.nextButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (processor.cabIrValue.load(), 0);
}

TEST (CabinetFlows, BuiltInChoicesAndNoCab)
{
    CustomIrSetup setup ({ "a.wav" }, "a.wav");
    auto& editor = *setup.editor;
    auto& processor = *setup.plugin.processor;
    ASSERT_TRUE (editor.customIrItem.customIrButton.getToggleState());

    struct Case
    {
        CabIrMenuTextButton<TonedialColors>* entry;
        int value, comboId;
        const char* icon;
    };
    for (const auto& c : { Case { &editor.cabMenu.noCabButton, 1, 3, "CAB_off_svg" }, Case { editor.cabMenu.cab1Button.get(), 0, 1, "CAB_1_svg" },
                           Case { editor.cabMenu.cab2Button.get(), 3, 1, "CAB_2_svg" }, Case { editor.cabMenu.cab3Button.get(), 4, 1, "CAB_3_svg" } })
    {
        SCOPED_TRACE (c.icon);
        c.entry->triggerClick();
        pumpMessages (20);
        EXPECT_EQ (processor.cabIrValue.load(), c.value);
        EXPECT_EQ (editor.irComboBox.getSelectedId(), c.comboId);
        EXPECT_EQ (editor.cabMenuButton.cabValue, c.value);
        editor.cabMenuButton.setBoundsFloat (0.0f, 0.0f, 88.0f, 82.0f);
        EXPECT_EQ (editor.cabMenuButton.createComponentSnapshot ({ 0, 0, 88, 82 }, false).getPixelAt (44, 41), colourOfDrawing (c.icon));
        EXPECT_FLOAT_EQ (editor.cabMenu.logoOpacity(), c.value == 1 ? 0.1f : 1.0f);
        for (auto* entry : editor.cabMenu.entries())
            EXPECT_EQ (entry->getToggleState(), entry == c.entry) << entry->getName();
        EXPECT_FALSE (editor.customIrItem.customIrButton.getToggleState());
        EXPECT_FALSE (editor.micSelectorLookAndFeel.isCustomIrActive());
        EXPECT_EQ (setup.loadedName(), "a.wav") << "the custom file stays known";
    }

    // The row brings the custom file back without reading it again.
    editor.irComboBoxChanged (2);
    EXPECT_EQ (processor.cabIrValue.load(), 2);
    EXPECT_TRUE (editor.cabMenu.loadIrButton.getToggleState());
    EXPECT_TRUE (editor.customIrItem.customIrButton.getToggleState());
    EXPECT_EQ (editor.irComboBox.getSelectedId(), 4);
    EXPECT_FLOAT_EQ (editor.cabMenu.logoOpacity(), 1.0f);
}

TEST (CabinetFlows, FolderChoicesAndRebuilds)
{
    CustomIrSetup setup ({ "a.wav", "b.wav" }, "a.wav");
    auto& editor = *setup.editor;
    auto& processor = *setup.plugin.processor;
    editor.setTopLeftPosition (40, 40);
    editor.addToDesktop (0);
    editor.setVisible (true);
    ASSERT_TRUE (editor.irComboBox.isShowing());

    // A folder entry loads its file; on screen, the items stay as they were built.
    editor.irComboBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (setup.loadedName(), "b.wav");
    EXPECT_EQ (editor.customIrItem.customIrButton.getButtonText(), "b.wav");
    EXPECT_TRUE (editor.cabMenu.loadIrButton.getToggleState());
    EXPECT_EQ (menuItems (*editor.irComboBox.getRootMenu())[2].subItems, juce::StringArray ({ "4 a.wav*", "5 b.wav" }));
    editor.irComboBoxChanged (9); // beyond the list: nothing
    EXPECT_EQ (setup.loadedName(), "b.wav");

    // A file picked in another folder rescans and rebuilds even on screen.
    scratch::Folder other;
    IrFolder otherFiles (other.folder, { "z.wav", "x.WAV" });
    setup.chooser->pick = otherFiles["z.wav"];
    editor.cabMenu.loadIrButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (setup.loadedName(), "z.wav");
    EXPECT_EQ (editor.irFileNames, juce::StringArray ({ "x.WAV", "z.wav" }));
    EXPECT_EQ (editor.customIrFolder, other.folder.getFullPathName());
    const auto items = menuItems (*editor.irComboBox.getRootMenu());
    ASSERT_EQ (items.size(), 5u);
    EXPECT_EQ (items[2].text, other.folder.getFileName());
    EXPECT_EQ (items[2].subItems, juce::StringArray ({ "4 x.WAV", "5 z.wav*" }));
    EXPECT_EQ (editor.irComboBox.getSelectedId(), 5);

    editor.removeFromDesktop();
}

TEST (CabinetFlows, ARestoredStateRefreshesTheDropDown)
{
    CustomIrSetup setup ({ "a.wav", "b.wav" }, "b.wav");
    auto& processor = *setup.plugin.processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    ProcessorUnderTest fresh;
    ProductFaceEditor editor (*fresh);
    ASSERT_TRUE (editor.irFileNames.isEmpty());
    fresh.processor->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (50);
    EXPECT_EQ (editor.cabMenuButton.cabValue, 2);
    EXPECT_EQ (editor.irFileNames, juce::StringArray ({ "a.wav", "b.wav" }));
    EXPECT_EQ (editor.customIrItem.customIrButton.getButtonText(), "b.wav");
    EXPECT_EQ (menuItems (*editor.irComboBox.getRootMenu()).size(), 5u);
}

namespace
{
// What the popup says when a crafted file named `name` is refused.
juce::String refusalMessage (const craftedwav::Case& c, const juce::String& name)
{
    return (c.reason.empty() ? juce::String ("Couldn't read file") : juce::String (c.reason)) + ": " + name;
}
} // namespace

TEST (CabinetFlows, CraftedFilesPickedWithLoadIrLoadOrAreRefusedSayingWhy)
{
    CustomIrSetup setup ({ "a.wav" }, "a.wav");
    auto& editor = *setup.editor;
    auto& processor = *setup.plugin.processor;

    for (const auto& c : craftedwav::cases())
    {
        SCOPED_TRACE (c.name);
        const auto file = setup.temp.folder.getChildFile (juce::String (c.name) + ".wav");
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        setup.chooser->pick = file;
        editor.cabMenu.loadIrButton.triggerClick();
        pumpMessages (20);
        EXPECT_FALSE (editor.unsupportedFileTypePopup.isVisible()) << "a WAV file goes to the processor, which says why";
        EXPECT_EQ (processor.cabIrValue.load(), 2);

        editor.timerCallback();
        if (c.loads)
        {
            EXPECT_EQ (setup.loadedName(), file.getFileName());
            EXPECT_FALSE (editor.couldNotReadFilePopup.isVisible());
            ASSERT_TRUE (editor.loadExternalIR (setup.files["a.wav"].getFullPathName(), false));
            continue;
        }

        EXPECT_EQ (setup.loadedName(), "a.wav") << "the processor keeps its file";
        EXPECT_TRUE (editor.couldNotReadFilePopup.isVisible());
        EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(), refusalMessage (c, file.getFileName()));
        EXPECT_FALSE (anyErrorRaised (processor));
        editor.onVeilClicked();
    }
}

TEST (CabinetFlows, ArrowsStepPastCraftedFilesSayingWhy)
{
    // b.wav lies between two good files; a refused one is stepped past to c.wav.
    CustomIrSetup setup ({ "a.wav", "c.wav" }, "a.wav");
    auto& editor = *setup.editor;
    auto& processor = *setup.plugin.processor;
    auto& row = editor.customIrItem;
    const auto crafted = setup.files["b.wav"];

    for (const auto& c : craftedwav::cases())
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (crafted.replaceWithData (c.bytes.data(), c.bytes.size()));
        editor.fetchIRNamesInDirectory();
        ASSERT_EQ (editor.irFileNames, juce::StringArray ({ "a.wav", "b.wav", "c.wav" }));

        row.nextButton.triggerClick();
        pumpMessages (20);
        EXPECT_EQ (setup.loadedName(), c.loads ? "b.wav" : "c.wav");
        EXPECT_EQ (row.customIrButton.getButtonText(), setup.loadedName());
        EXPECT_EQ (processor.cabIrValue.load(), 2);

        editor.timerCallback();
        EXPECT_EQ (editor.couldNotReadFilePopup.isVisible(), ! c.loads);
        if (! c.loads)
            EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(), refusalMessage (c, "b.wav"));
        editor.onVeilClicked();

        ASSERT_TRUE (editor.loadExternalIR (setup.files["a.wav"].getFullPathName(), true));
    }
}
