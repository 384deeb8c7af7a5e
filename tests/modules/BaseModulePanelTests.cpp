/*
 * Opens the editors of three modules (amp, ostrel, cab) and compares their sliders with a table of
 * expected labels, state properties, ranges and values. The column tests make a module, open its
 * panel through openPanel() and look controls up by their label text. Changes are followed both
 * ways: from slider to module at once, and from module to slider after a turn of the message loop.
 * The last part needs no panel: drawKnob() paints a GenericKnobLookAndFeel knob into an image, and
 * the dot and the ring are measured in its pixels. A module is declared before its panel, so the
 * panel is destroyed first.
 */
#include <gtest/gtest.h>

#include "PanelTestHelpers.h"
#include "amp/AmpTestModels.h"
#include "dsp/amp/AmpProcessor.h"
#include "dsp/base/GenericKnobLookAndFeel.h"
#include "dsp/cab/CabProcessor.h"
#include "dsp/ostrel/Ostrel1Processor.h"

using namespace paneltest;

namespace
{
std::unique_ptr<TessikProcessorModuleBase> makeAmp() { return std::make_unique<AmpProcessor> (amptest::randomDocuments (3)); }
std::unique_ptr<TessikProcessorModuleBase> makeOstrel() { return std::make_unique<Ostrel1Processor>(); }
std::unique_ptr<TessikProcessorModuleBase> makeCab() { return CabProcessor::createWithBuiltInCabinets(); }

// createEditor() returns a raw pointer that the caller owns, so it goes straight into a
// unique_ptr. The editor check is an EXPECT because a fatal ASSERT cannot be used in a function
// that returns a value.
std::unique_ptr<juce::AudioProcessorEditor> openPanel (TessikProcessorModuleBase& module)
{
    EXPECT_TRUE (module.hasEditor());
    return std::unique_ptr<juce::AudioProcessorEditor> (module.createEditor());
}

// The value on a fresh module and the one a double-click returns to are separate fields because
// they can differ, as for "Out Boost" (3 and 0). The property is held by reference, so it must
// name an identifier that lives as long as the static table.
struct Row
{
    const char* label;
    const juce::Identifier& property;
    double shownOnAFreshModule;
    double minimum, maximum, step, doubleClickValue;
};

// The module is made through a function pointer, so a test gets a new module with untouched values
// and nothing carries over from one case to the next.
struct ColumnPanelCase
{
    const char* name;
    std::unique_ptr<TessikProcessorModuleBase> (*make)();
    std::vector<Row> rows;
};

const std::vector<ColumnPanelCase>& columnPanels()
{
    static const std::vector<ColumnPanelCase> cases {
        { "amp", makeAmp, { { "Clipper Input", AmpProcessor::ampClipperInId, -3.0, -6.0, 6.0, 0.1, -3.0 },
                            { "Clipper Output", AmpProcessor::ampClipperOutId, 3.0, -6.0, 6.0, 0.1, 3.0 },
                            { "Amp Output", AmpProcessor::ampDspOutId, 0.0, -6.0, 6.0, 0.1, 0.0 } } },
        // "Out Boost" returns to 0, not to the module's own 3.
        { "ostrel", makeOstrel, { { "Drive", Ostrel1Processor::ostrelDriveId, 20.0, 0.0, 30.0, 0.01, 20.0 },
                                  { "Amount", Ostrel1Processor::ostrelAmountId, 0.4, 0.0, 1.0, 0.01, 0.4 },
                                  { "Out Boost", Ostrel1Processor::ostrelOutBoostId, 3.0, -6.0, 6.0, 0.1, 0.0 } } },
        { "cab", makeCab, { { "Convolution Out", CabProcessor::convolutionOutId, 5.0, -12.0, 12.0, 0.1, 5.0 } } },
    };
    return cases;
}
} // namespace

TEST (ColumnModulePanels, ShowTheFreshModuleValuesWithTheirRangesAndDoubleClickValues)
{
    for (const auto& panelCase : columnPanels())
    {
        SCOPED_TRACE (panelCase.name);
        auto module = panelCase.make();
        auto panel = openPanel (*module);
        ASSERT_NE (panel, nullptr);

        for (const auto& row : panelCase.rows)
        {
            SCOPED_TRACE (row.label);
            auto& s = slider (*panel, row.label);
            EXPECT_NEAR (s.getValue(), row.shownOnAFreshModule, 1.0e-6);
            EXPECT_EQ (s.getMinimum(), row.minimum);
            EXPECT_EQ (s.getMaximum(), row.maximum);
            EXPECT_EQ (s.getInterval(), row.step);
            EXPECT_EQ (s.getSkewFactor(), 1.0);
            EXPECT_EQ (s.getSliderStyle(), juce::Slider::LinearHorizontal);
            EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::TextBoxRight);
            EXPECT_TRUE (s.isTextBoxEditable());
            EXPECT_TRUE (s.getTextValueSuffix().isEmpty());

            // A double-click returns the slider and, through it, the module to the row's value.
            s.setValue (row.maximum, juce::sendNotificationSync);
            // The slider stands at its maximum here, which differs from the double-click value in
            // every row (Drive: 30 against 20). The check reads the module's state rather than the
            // slider, so it covers the double-click and the write to the module together.
            doubleClick (s);
            EXPECT_NEAR ((double) module->getModuleState()[row.property], row.doubleClickValue, 1.0e-6);
        }
    }
}

TEST (ColumnModulePanels, FormOneCentredColumnThatIsClippedRatherThanRearranged)
{
    struct Size
    {
        int width, height;
    };

    for (const auto& panelCase : columnPanels())
    {
        SCOPED_TRACE (panelCase.name);
        auto module = panelCase.make();
        auto panel = openPanel (*module);
        EXPECT_EQ (panel->getWidth(), 400);
        EXPECT_EQ (panel->getHeight(), 300);
        EXPECT_TRUE (panel->isResizable());

        // A row puts two controls into the column, a label and the slider under it, so the amp has
        // 6 and the cab 2.
        const int numControls = 2 * (int) panelCase.rows.size();

        for (auto size : { Size { 400, 300 }, Size { 150, 60 }, Size { 801, 999 } })
        {
            panel->setSize (size.width, size.height);
            // The column is centred as one block of 40 pixel cells, and the offset may go
            // negative. With the amp's six controls a height of 300 gives 30, 999 gives 379 (759 /
            // 2 cut to an integer) and 60 gives -90, which puts the upper cells outside the panel
            // instead of squeezing them.
            const int top = (size.height - 40 * numControls) / 2;

            // Counts cells across the rows, so the label of row n is cell 2n and its slider cell
            // 2n + 1.
            int i = 0;
            for (const auto& row : panelCase.rows)
            {
                auto* label = findLabel (*panel, row.label);
                // The casts bring both pointers to one type, without which the braced list could
                // not be deduced.
                for (juce::Component* control : { (juce::Component*) label, (juce::Component*) &slider (*panel, row.label) })
                {
                    EXPECT_EQ (control->getBounds(), juce::Rectangle<int> ((size.width - 200) / 2, top + 40 * i, 200, 40))
                        << row.label << " control " << i << " at " << size.width << " x " << size.height;
                    ++i;
                }
            }
        }
    }

    // The figures the layout gives at the default size.
    auto amp = makeAmp();
    auto ampPanel = openPanel (*amp);
    std::vector<int> tops;
    for (const auto* name : { "Clipper Input", "Clipper Output", "Amp Output" })
    {
        tops.push_back (findLabel (*ampPanel, name)->getY());
        tops.push_back (slider (*ampPanel, name).getY());
        EXPECT_EQ (slider (*ampPanel, name).getX(), 100);
    }
    // The same positions as literal numbers, 30 + 40 * i, so that they do not rest on the formula
    // used in the loop above.
    EXPECT_EQ (tops, (std::vector<int> { 30, 70, 110, 150, 190, 230 }));

    auto cab = makeCab();
    auto cabPanel = openPanel (*cab);
    // Two controls take 80 of the 300 pixels, which leaves 110 above them.
    EXPECT_EQ (findLabel (*cabPanel, "Convolution Out")->getY(), 110);
    EXPECT_EQ (slider (*cabPanel, "Convolution Out").getY(), 150);
}

// The clipper gains are set by one call that takes both, so moving one slider has to carry the
// other's current value along. The output starts at 1.5 and not at the default of 3, which would
// make a partner falling back to its default visible.
TEST (ColumnModulePanels, MovingASliderAppliesItTogetherWithItsPartner)
{
    AmpProcessor amp (amptest::randomDocuments (5));
    amp.setClipperIOParams (-3.0f, 1.5f);
    auto ampPanel = openPanel (amp);

    slider (*ampPanel, "Clipper Input").setValue (2.2, juce::sendNotificationSync);
    for (int ch : { 0, 1 })
    {
        EXPECT_FLOAT_EQ (amp.getDsp (ch).getClipperInputGainDb(), 2.2f);
        EXPECT_FLOAT_EQ (amp.getDsp (ch).getClipperOutputGainDb(), 1.5f);
    }

    slider (*ampPanel, "Amp Output").setValue (-1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (amp.getDsp (1).getOutputGainDb(), -1.0f);

    Ostrel1Processor ostrel;
    ostrel.setTrimDB (20.0f, 5.0f);
    auto ostrelPanel = openPanel (ostrel);
    slider (*ostrelPanel, "Drive").setValue (10.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (ostrel.getInputGain(), juce::Decibels::decibelsToGain (10.0f));
    // The drive is taken off the boost again, so moving Drive alone changes the output gain too.
    // With a drive of 10 dB and a boost of 5 dB that leaves -5 dB, a gain of about 0.56.
    EXPECT_FLOAT_EQ (ostrel.getOutputGain(), juce::Decibels::decibelsToGain (5.0f - 10.0f));
}

TEST (ColumnModulePanels, FollowAValueSetOnTheModuleAfterAMessageLoopTurn)
{
    AmpProcessor amp (amptest::randomDocuments (7));
    auto ampPanel = openPanel (amp);
    auto& ampOut = slider (*ampPanel, "Amp Output");
    EXPECT_EQ (shownText (ampOut), "0.0");

    amp.setGainParameters (0.0f, 2.5f); // as the processor's GUI-state forwarding does
    EXPECT_EQ (shownText (ampOut), "0.0") << "the news arrives asynchronously";
    turnMessageLoop();
    EXPECT_EQ (shownText (ampOut), "2.5");

    auto cab = CabProcessor::createWithBuiltInCabinets();
    auto cabPanel = openPanel (*cab);
    cab->setTrimDB (-4.0f);
    turnMessageLoop();
    EXPECT_EQ (shownText (slider (*cabPanel, "Convolution Out")), "-4.0");
}

TEST (ColumnModulePanels, OpeningSnapsStoredValuesIntoTheRangeAndOntoTheStepsAndWritesThemBack)
{
    Ostrel1Processor ostrel;
    // 45 lies above Drive's maximum of 30 and is pulled down to it. 1.234 lies between two 0.1
    // steps of Out Boost, and the nearer one is 1.2.
    ostrel.setTrimDB (45.0f, 1.234f);
    // Opening alone does the correction: the state is read below with no slider moved and no
    // message loop turned.
    auto panel = openPanel (ostrel);

    EXPECT_DOUBLE_EQ ((double) ostrel.getModuleState()[Ostrel1Processor::ostrelDriveId], 30.0);
    // The module keeps its settings as floats and writes them back so.
    EXPECT_NEAR ((double) ostrel.getModuleState()[Ostrel1Processor::ostrelOutBoostId], 1.2, 1.0e-6);
    auto& outBoost = slider (*panel, "Out Boost");
    EXPECT_EQ (outBoost.getTextFromValue (outBoost.getValue()), "1.2");
    EXPECT_FLOAT_EQ (ostrel.getInputGain(), juce::Decibels::decibelsToGain (30.0f)) << "the module applies the snapped value";
}

TEST (ColumnModulePanels, ClosingAPanelLeavesTheModuleWorking)
{
    Ostrel1Processor ostrel;
    // The editor is destroyed at once, while the module lives on. The property change and the loop
    // turn that follow would reach any listener the panel had left behind.
    openPanel (ostrel).reset();
    ostrel.getModuleState().setProperty (Ostrel1Processor::ostrelAmountId, 0.7, nullptr);
    turnMessageLoop();
    EXPECT_NEAR ((double) ostrel.getModuleState()[Ostrel1Processor::ostrelAmountId], 0.7, 1.0e-6);
}

TEST (ColumnModulePanels, Pictures)
{
    for (const auto& panelCase : columnPanels())
    {
        auto module = panelCase.make();
        auto panel = openPanel (*module);
        const auto image = picture (*panel, juce::String (panelCase.name) + "_panel");
        // A low threshold that tells a drawn panel from a blank one; it does not judge the layout.
        EXPECT_GT (countColours (image), 3) << panelCase.name;
    }
}

//==============================================================================
namespace
{
// Image pixels per knob unit in each direction, so one image pixel is a quarter of a unit.
constexpr int oversampling = 4;

/** Draws a knob of the given size with its value at the start of the travel, magnified so that
    positions can be read to a fraction of a pixel, with room around it: on large knobs the dot
    reaches past the knob's own box. */
juce::Image drawKnob (GenericKnobLookAndFeel& lookAndFeel, int size, float startAngle)
{
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lookAndFeel);
    // For a size of 50 the margin is 12 and the image is (50 + 24) * 4 = 296 pixels wide and high,
    // with the knob in the middle.
    const int margin = size / 4;
    const int side = (size + 2 * margin) * oversampling;
    juce::Image image (juce::Image::ARGB, side, side, true);
    {
        // The graphics context ends with this scope, so the drawing is finished before the image
        // is returned.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) oversampling));
        // The position is 0, so the dot belongs at startAngle itself; the travel covers 4 radians
        // from there.
        lookAndFeel.drawRotarySlider (g, margin, margin, size, size, 0.0f, startAngle, startAngle + 4.0f, knob);
    }
    knob.setLookAndFeel (nullptr);
    return image;
}

/** Along the ray from the centre at `angle` (clockwise from twelve o'clock): the middle of the first
    run of solid pixels, which is the value dot together with whatever it covers. */
float firstSolidRunMiddle (const juce::Image& image, float angle)
{
    const float centre = 0.5f * (float) image.getWidth();
    float runStart = -1.0f, runEnd = -1.0f;

    // The radius is counted in image pixels, and steps of a quarter keep the ray from skipping a
    // pixel.
    for (float r = 0.0f; r < centre; r += 0.25f)
    {
        // Sine goes with x and negative cosine with y because the angle starts at twelve o'clock
        // and y grows downwards. At -2 radians the ray points left and slightly down.
        const auto x = (int) std::floor (centre + r * std::sin (angle));
        const auto y = (int) std::floor (centre - r * std::cos (angle));
        const bool solid = image.getPixelAt (x, y).getAlpha() > 128;

        if (solid && runStart < 0.0f)
            runStart = r;
        if (solid)
            runEnd = r;
        // The first gap after the run ends the search, so a ring further out counts only where it
        // touches the dot.
        if (! solid && runStart >= 0.0f)
            break;
    }

    // Converted back to knob units. If no solid pixel was met, both ends are still -1 and the
    // result is -0.25, which cannot match an expected share.
    return 0.5f * (runStart + runEnd) / (float) oversampling;
}
} // namespace

TEST (GenericKnobLookAndFeel, DrawsWithTheTableColoursAndMovesTheDotOutwardOnLargerKnobs)
{
    Colors colours;
    // Pure red and pure green share no channel, so a green value above 0 gives away the use of
    // entry 19.
    colours[18] = juce::Colour (0xFFFF0000);
    colours[19] = juce::Colour (0xFF00FF00);
    GenericKnobLookAndFeel lookAndFeel (colours);

    const struct
    {
        int size;
        float dotShareOfRing;
    } knobs[] = { { 50, 0.5f }, { 90, 0.7f }, { 130, 0.9f }, { 210, 0.9f } };

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.size);
        // The travel runs from -2 to 2 radians by way of twelve o'clock, which leaves six o'clock
        // free for measuring the bare ring.
        const float startAngle = -2.0f;
        const auto image = drawKnob (lookAndFeel, k.size, startAngle);
        // A size of 50 gives a radius of 20 and a ring at 21.5, so at a share of 0.5 the dot's
        // middle is expected 10.75 from the centre. At 210 it is 0.9 * 101.5 = 91.35.
        const float radius = (float) (k.size / 2 - 5);
        const float ringRadius = radius + 1.5f;

        EXPECT_NEAR (firstSolidRunMiddle (image, startAngle) / ringRadius, k.dotShareOfRing, 0.01f);

        // Away from the mouse everything is in the ring colour, entry 18: nothing of entry 19 shows.
        int ringPixels = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() > 0)
                {
                    EXPECT_EQ (pixel.getGreen(), 0);
                    ringPixels += pixel.getAlpha() > 128 ? 1 : 0;
                }
        EXPECT_GT (ringPixels, 0);

        // The ring: a thin circle at R + 1.5, here at six o'clock where no arc runs.
        const auto centre = image.getWidth() / 2;
        int ringTop = -1, ringBottom = -1;
        // The scan starts three units inside the radius, to pass over whatever lies nearer the
        // centre. For size 50 that is row 148 + 4 * 17 = 216, and the ring is expected around row
        // 148 + 4 * 21.5 = 234.
        for (int y = centre + oversampling * ((int) radius - 3); y < image.getHeight(); ++y)
        {
            if (image.getPixelAt (centre, y).getAlpha() > 128)
            {
                ringTop = ringTop < 0 ? y : ringTop;
                ringBottom = y;
            }
        }
        // ringBottom is the index of the last solid row and its lower edge is one further, hence
        // the + 1 here and in the thickness.
        const float ringMiddle = 0.5f * (float) (ringTop + ringBottom + 1) / (float) oversampling;
        EXPECT_NEAR (ringMiddle, 0.5f * (float) (image.getWidth() / oversampling) + ringRadius, 0.15f);
        EXPECT_NEAR ((float) (ringBottom + 1 - ringTop) / (float) oversampling, 1.2f, 0.3f) << "ring line thickness";
    }

    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xFF00FF00));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId), juce::Colour (0xFF00FF00));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0xFFFF0000));

    // Braces are needed: with parentheses this line would declare a function.
    GenericKnobLookAndFeel withDefaults { Colors() };
    EXPECT_EQ (withDefaults.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (180, 180, 180));
    EXPECT_EQ (withDefaults.findColour (juce::Slider::thumbColourId), juce::Colour (238, 238, 238));
}
