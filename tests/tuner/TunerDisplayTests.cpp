/*
 * Checks how the tuner display turns a frequency into a note name, a lit lamp with a faint
 * neighbour, and an arrow, and how it paints them. Tests feed pitches through setNote and read the
 * result from the display's own fields. The reference pitch has to be set before setNote, because
 * the note is worked out against it. Polls without a pitch are counted until the note goes blank,
 * and a real pitch restarts that count. The last test works from pixels instead: it snapshots the
 * display and measures each lamp in the image.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "modules/QV_core/practice/ui/TunerComponent.h"
#include "ui/UiTestHelpers.h"

namespace
{
// The processor comes before the parameters and the parameters before the display, because members
// are built in this order and each needs the one above it.
struct TunerDisplay : testing::Test
{
    uitest::NullProcessor processor;
    juce::AudioProcessorValueTreeState parameters { processor, nullptr };
    TunerComponent display { parameters };

    // The size the popup gives the display on an editor 2430 wide: 0.957 * 2430 is about 2325.5,
    // and 0.301693 times that is about 701.6.
    void SetUp() override { display.setBoundsFloat (0.0f, 0.0f, 2325.5f, 701.6f); }

    /** Frames of lamp j that paint draws: 3 is full, 0 unlit. */
    float brightness (int lamp) const { return std::min (6.0f * display.lampLevel (lamp), 3.0f); }
};

/** A frequency this many semitones from the reference. */
float offset (float reference, float semitones)
{
    // Twelve semitones double the frequency; two above 880 Hz is about 987.8 Hz.
    return reference * std::pow (2.0f, semitones / 12.0f);
}

// litDiode counts from the centre lamp and may be negative, while neighbour is a plain lamp index
// from 0.
struct NoteCase
{
    float reference, frequency;
    const char* note;
    int litDiode;
    int neighbour;
    float neighbourLevel;
    bool arrow;
};

class TunerDisplayCases : public TunerDisplay, public testing::WithParamInterface<NoteCase> {};
} // namespace

TEST_P (TunerDisplayCases, NameLampsAndArrow)
{
    const auto c = GetParam();
    display.referencePitch = c.reference;
    display.setNote (c.frequency);

    EXPECT_EQ (display.currentNote, c.note);
    EXPECT_EQ (display.litDiode, c.litDiode);
    EXPECT_EQ (display.showsArrow(), c.arrow);

    // Lamp 10 is the centre, so a litDiode of -4 means lamp 6.
    const auto lit = 10 + c.litDiode;
    // A level of 0.5 is enough to pass, since 6 * 0.5 already reaches the cap of 3.
    EXPECT_FLOAT_EQ (brightness (lit), 3.0f);
    // Walks over all the lamps, so a stray light anywhere fails, not just a wrong level beside the
    // lit one.
    for (int j = 0; j < qv::tuner::numLamps; ++j)
    {
        if (j == c.neighbour)
            EXPECT_NEAR (display.lampLevel (j), c.neighbourLevel, 0.0005f);
        else if (j != lit)
            EXPECT_EQ (display.lampLevel (j), 0.0f) << j;
    }
}

// The expected values follow from 0.05 semitone per lamp. With a reference of 432 the nearest A to
// 880 Hz is 864 Hz, 0.3177 semitone below: six lamps, and 0.0177 / 0.05 = 0.353 for the seventh,
// lamp 17. 440 Hz has the same ratio to 432 Hz, so its row expects the same.
INSTANTIATE_TEST_SUITE_P (
    Tuner, TunerDisplayCases,
    testing::Values (NoteCase { 440.0f, 880.0f, "A", 0, 11, 0.0f, true },
                     // 0.198 semitone flat: four steps down, a little of the fifth step's neighbour on the sharp side.
                     NoteCase { 440.0f, 870.0f, "A", -4, 7, 0.043f, false },
                     NoteCase { 440.0f, 82.41f, "E", 0, 11, 0.013f, true },
                     NoteCase { 432.0f, 880.0f, "A", 6, 17, 0.353f, false },
                     NoteCase { 432.0f, 440.0f, "A", 6, 17, 0.353f, false },
                     NoteCase { 440.0f, 466.16f, "Asharp", 0, 9, 0.0028f, true },
                     NoteCase { 440.0f, 311.13f, "Dsharp", 0, 11, 0.0033f, true }));

TEST_F (TunerDisplay, TheArrowNeedsThreeQuartersOfACent)
{
    // 0.006 semitone is 0.6 cent, inside the limit of 0.75; the 0.008 below is 0.8 cent, just
    // outside.
    display.setNote (offset (880.0f, 0.006f));
    EXPECT_TRUE (display.showsArrow());

    display.setNote (offset (880.0f, 0.008f));
    EXPECT_FALSE (display.showsArrow());
    // The arrow is stricter than the lamp: 0.8 cent is far less than half of a 5-cent lamp step,
    // so the centre lamp stays lit.
    EXPECT_EQ (display.litDiode, 0);

    display.setNote (offset (880.0f, -0.006f));
    EXPECT_TRUE (display.showsArrow());
}

TEST_F (TunerDisplay, FifteenPollsWithoutAPitchBlankTheNote)
{
    display.setNote (880.0f);
    // A negative frequency counts as a poll without a pitch. Fourteen of them are one short of the
    // limit, so the name must still stand.
    for (int i = 0; i < 14; ++i)
        display.setNote (-1.0f);
    EXPECT_EQ (display.currentNote, "A");
    EXPECT_FALSE (display.noSignal);

    // A pitch in between starts the count again.
    display.setNote (880.0f);
    for (int i = 0; i < 14; ++i)
        display.noPitch();
    EXPECT_EQ (display.currentNote, "A");

    // The fifteenth miss in a row: the name becomes "-", every lamp goes dark and the counter
    // returns to 0.
    display.noPitch();
    EXPECT_EQ (display.currentNote, "-");
    EXPECT_TRUE (display.noSignal);
    EXPECT_EQ (display.missCount, 0);
    EXPECT_FALSE (display.showsArrow());
    for (int j = 0; j < qv::tuner::numLamps; ++j)
        EXPECT_EQ (display.lampLevel (j), 0.0f);

    // Nothing counts while blank.
    display.setNote (0.0f);
    EXPECT_EQ (display.missCount, 0);
}

TEST_F (TunerDisplay, ANewNameTakesItsPicture)
{
    display.setNote (880.0f);
    // Compares the shared pixel storage, not the colours, so it shows that the very picture from
    // the array is in use. A and B are two semitones apart, and so are indexes 5 and 7.
    EXPECT_EQ (display.currentNoteImage.getPixelData(), display.noteImages[5].getPixelData());
    display.setNote (offset (880.0f, 2.0f));
    EXPECT_EQ (display.currentNote, "B");
    EXPECT_EQ (display.currentNoteImage.getPixelData(), display.noteImages[7].getPixelData());
}

TEST_F (TunerDisplay, ANoteBelowTheLowestNameChangesNothing)
{
    display.referencePitch = 480.0f;
    // Puts a note on the display first, so that there is something for the low pitch to leave
    // unchanged.
    display.setNote (880.0f);
    const auto shown = display.currentNote;
    const auto lit = display.litDiode;
    // 43 Hz is 41.5 semitones below 480 Hz: no name that far down.
    display.setNote (43.0f);
    EXPECT_EQ (display.currentNote, shown);
    EXPECT_EQ (display.litDiode, lit);
    EXPECT_FALSE (display.noSignal);
}

TEST_F (TunerDisplay, TheControlSetsTheReferenceAndTellsTheOwner)
{
    float told = 0.0f;
    display.onFineTuneValueChange = [&told] (float hz) { told = hz; };
    // The notification is synchronous, so the reference and the callback can be checked right away
    // without pumping messages.
    display.fineTuneSlider.setValue (452.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (display.referencePitch, 452.0f);
    EXPECT_FLOAT_EQ (told, 452.0f);
    EXPECT_EQ (display.fineTuneSlider.getMinimum(), 400.0);
    EXPECT_EQ (display.fineTuneSlider.getMaximum(), 480.0);
    EXPECT_EQ (display.fineTuneSlider.getInterval(), 1.0);
}

TEST_F (TunerDisplay, TheMuteButtonReportsItsNewStateAndShowsItsFrame)
{
    // Collects each report instead of keeping the last, so a second call for one click would fail
    // the comparison below.
    std::vector<bool> told;
    display.muteButtonClicked = [&told] (bool muted) { told.push_back (muted); };
    auto& mute = display.muteButton;
    EXPECT_EQ (mute.getTitle(), "Mute");
    EXPECT_EQ (mute.getDescription(), "Mutes audio");
    EXPECT_EQ (display.fineTuneSlider.getHelpText(), "Set referefence pitch for the tuner.");

    // Has to be painted before the toggle, because the button draws the frame of its current
    // state.
    const auto off = uitest::paintToImage (mute);
    mute.setToggleState (true, juce::sendNotificationSync); // as a click does: the new state, then onClick
    const auto on = uitest::paintToImage (mute);
    EXPECT_EQ (told, std::vector<bool> { true });

    // The off frame is the top half of the picture, the on frame the bottom half.
    const auto strip = getTunerImageFromAssets ("TunerMuteButton");
    const auto centre = [] (const juce::Image& image) { return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2); };
    EXPECT_EQ (centre (off), strip.getPixelAt (99, 38));
    EXPECT_EQ (centre (on), strip.getPixelAt (99, 115));
}

TEST_F (TunerDisplay, TheValueEditorHasNoBoxOtherFieldsABlackOne)
{
    // The two editors differ only in name, so the name decides whether a background is filled. The
    // first carries the name that the slider gives its value editor.
    juce::TextEditor pitch ("pitchValueEditor"), other ("other");
    const auto painted = [this] (juce::TextEditor& editor) {
        return uitest::draw (40, 20, [&] (juce::Graphics& g) { display.tunerLookAndFeel.fillTextEditorBackground (g, 40, 20, editor); });
    };
    EXPECT_EQ (painted (pitch).getPixelAt (20, 10).getAlpha(), 0);
    EXPECT_EQ (painted (other).getPixelAt (20, 10), juce::Colours::black);
}

// The lamps are found where the table puts them: each lamp's flat colour, blended over the body's, is looked
// for in a snapshot of the display, at two sizes.
TEST (TunerDisplayPicture, LampsSitWhereTheTablePutsThem)
{
    uitest::NullProcessor processor;
    juce::AudioProcessorValueTreeState parameters { processor, nullptr };
    TunerComponent display { parameters };

    for (const auto width : { 2325.0f, 930.0f })
    {
        // Keeps the display's own proportions at both widths, so the lamps scale evenly.
        display.setBoundsFloat (0.0f, 0.0f, width, 0.301693f * width);
        const auto shot = display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f)
                              .convertedToFormat (juce::Image::ARGB);
        uitest::keepPicture (shot, "tuner_display_" + juce::String ((int) width));

        const auto body = getTunerImageFromAssets ("TunerBackground").getPixelAt (0, 0);
        // Confirms that the body is drawn in this flat colour before the lamp colours are worked
        // out from it.
        EXPECT_EQ (shot.getPixelAt ((int) display.backgroundArea.getCentreX(), (int) display.backgroundArea.getBottom() - 3), body);

        for (int j = 0; j < qv::tuner::numLamps; ++j)
        {
            const auto lamp = getTunerDiodeImageFromAssets (j).getPixelAt (0, 0);
            // The lamp's opaque colour is mixed into the body's by the lamp's own alpha: an alpha
            // of 0.25 would move a quarter of the way from body to lamp.
            const auto expected = body.interpolatedWith (lamp.withAlpha ((juce::uint8) 255), lamp.getFloatAlpha());
            const auto matches = [&] (int x, int y) {
                // Two levels of leeway per channel absorb the rounding in blending.
                const auto p = shot.getPixelAt (x, y);
                return std::abs (p.getRed() - expected.getRed()) <= 2 && std::abs (p.getGreen() - expected.getGreen()) <= 2
                       && std::abs (p.getBlue() - expected.getBlue()) <= 2;
            };

            // Lamps overlap their neighbours' sides (translucent, so an overlap has a colour of its own): the
            // colour's extent along the vertical centre line gives top and bottom, the outer lamps' outer sides
            // the arc's ends.
            const auto r = display.diodeRects[(size_t) j];
            const int cx = (int) r.getCentreX(), cy = (int) r.getCentreY();
            // The walks below start at the centre and go on while the colour matches, so their
            // result means something only if the centre itself matches.
            ASSERT_TRUE (matches (cx, cy)) << "lamp " << j << " at width " << width;
            int left = cx, right = cx, top = cy, bottom = cy;
            while (matches (left - 1, cy)) --left;
            while (matches (right + 1, cy)) ++right;
            while (matches (cx, top - 1)) --top;
            while (matches (cx, bottom + 1)) ++bottom;

            EXPECT_NEAR (top, r.getY(), 1.5) << j;
            // bottom is the last matching row, while getBottom lies one past the end, hence the
            // added 1; the right side below is treated the same way.
            EXPECT_NEAR (bottom + 1, r.getBottom(), 1.5) << j;
            if (j == 0)
                EXPECT_NEAR (left, r.getX(), 1.5);
            if (j == qv::tuner::numLamps - 1)
                EXPECT_NEAR (right + 1, r.getRight(), 1.5);
        }
    }
}
