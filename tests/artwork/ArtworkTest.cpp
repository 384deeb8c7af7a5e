// Checks the drawn interface art in the artwork cache against the resource manifest, as JUCE reads it.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <vector>

namespace
{
struct Row
{
    juce::String identifier, format, alpha, bundle;
    double width = 0, height = 0;
    bool hasPlace = false;
    int x = 0, y = 0;
};

std::vector<Row> presentPictures()
{
    std::vector<Row> rows;
    juce::StringArray lines;
    juce::File (TONEDIAL_ART_MANIFEST).readLines (lines);
    for (int i = 1; i < lines.size(); ++i)
    {
        auto cols = juce::StringArray::fromTokens (lines[i], ",", "");
        if (cols.size() < 9 || cols[8] != "yes" || cols[1] == "ttf")
            continue;
        Row r;
        r.identifier = cols[0];
        r.format = cols[1];
        r.width = cols[2].getDoubleValue();
        r.height = cols[3].getDoubleValue();
        r.alpha = cols[4];
        r.bundle = cols[5];
        r.hasPlace = cols[6].isNotEmpty();
        r.x = cols[6].getIntValue();
        r.y = cols[7].getIntValue();
        rows.push_back (r);
    }
    return rows;
}

juce::File fileOf (const juce::String& identifier)
{
    auto cut = identifier.lastIndexOfChar ('_');
    return juce::File (TONEDIAL_ARTWORK_DIR).getChildFile (identifier.substring (0, cut) + "." + identifier.substring (cut + 1));
}

juce::Image load (const juce::String& identifier)
{
    return juce::ImageFileFormat::loadFrom (fileOf (identifier));
}

// Mean and 99th percentile of the per-channel difference between two images over the pixels where use() holds.
struct Difference
{
    double mean = 0, p99 = 0;
};

template <typename Use>
Difference compare (const juce::Image& a, int ax, int ay, const juce::Image& b, int bx, int by, int w, int h, Use use)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    std::vector<int> d;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (! use (x, y))
                continue;
            auto p = da.getPixelColour (ax + x, ay + y);
            auto q = db.getPixelColour (bx + x, by + y);
            d.push_back (std::abs (p.getRed() - q.getRed()));
            d.push_back (std::abs (p.getGreen() - q.getGreen()));
            d.push_back (std::abs (p.getBlue() - q.getBlue()));
        }
    Difference r;
    if (d.empty())
        return r;
    r.mean = std::accumulate (d.begin(), d.end(), 0.0) / (double) d.size();
    std::sort (d.begin(), d.end());
    r.p99 = d[(size_t) ((double) (d.size() - 1) * 0.99)];
    return r;
}

bool isBackPanelPicture (const juce::String& id)
{
    return id.startsWith ("Sync") || id.startsWith ("PingPong") || id.startsWith ("dial") || id.startsWith ("LED_Reverb")
           || id.startsWith ("LED_Delay") || id.startsWith ("Sticker_front") || id.contains ("label_hover")
           || id == "backpanel_jpg";
}

// Every place a film strip is drawn on the design canvas (the back panel uses two strips twice).
const std::map<juce::String, std::vector<juce::Point<int>>> stripPlaces {
    { "DialWithRef0", { { 1658, 664 } } },
    { "dial1_0", { { 379, 587 }, { 379, 1023 } } },
    { "dial2_0", { { 996, 587 } } },
    { "dial3_0", { { 1499, 587 }, { 1990, 587 } } },
};

juce::String frameName (const juce::String& prefix, int frame)
{
    return prefix + juce::String (frame).paddedLeft ('0', 3) + "_png";
}
} // namespace

TEST (Artwork, EveryPictureDecodesAtItsManifestSizeAndAlpha)
{
    auto rows = presentPictures();
    ASSERT_GT (rows.size(), 500u);
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.identifier.toStdString());
        ASSERT_TRUE (fileOf (r.identifier).existsAsFile());
        if (r.format == "svg")
            continue;
        auto image = load (r.identifier);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), (int) r.width);
        EXPECT_EQ (image.getHeight(), (int) r.height);
        EXPECT_EQ (image.hasAlphaChannel(), r.alpha == "yes");
        // knob frames decode as 3-byte RGB, which is what keeps the strips small in memory
        if (r.bundle == "knob")
            EXPECT_EQ (image.getFormat(), juce::Image::RGB);
    }
}

TEST (Artwork, DrawingsParseWithTheirBoxAspectAndOnlyWhatJuceDraws)
{
    for (const auto& r : presentPictures())
    {
        if (r.format != "svg")
            continue;
        SCOPED_TRACE (r.identifier.toStdString());
        auto text = fileOf (r.identifier).loadFileAsString();
        for (auto* banned : { "<text", "<filter", "<mask", "class=", "style=", "<style", "<image" })
            EXPECT_FALSE (text.contains (banned)) << banned;
        auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("svg"));
        auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr);
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr);
        auto box = composite->getContentArea();
        ASSERT_GT (box.getHeight(), 0.0f);
        const double want = r.width / r.height;
        EXPECT_NEAR (box.getWidth() / box.getHeight(), want, want * 0.01);
        // widgets stretch what is drawn (not the view box) into their bounds: the two must agree
        auto bounds = drawable->getDrawableBounds();
        EXPECT_NEAR (bounds.getWidth() / bounds.getHeight(), want, want * 0.01);
        EXPECT_NEAR (bounds.getX(), box.getX(), box.getWidth() * 0.01);
        EXPECT_NEAR (bounds.getBottom(), box.getBottom(), box.getHeight() * 0.01);
    }
}

TEST (Artwork, OpaqueCropsMeetThePanelAtTheirBorders)
{
    auto front = load ("background_jpg");
    auto back = load ("backpanel_jpg");
    ASSERT_TRUE (front.isValid() && back.isValid());
    int checked = 0;
    for (const auto& r : presentPictures())
    {
        if (! r.hasPlace || r.format == "svg" || r.bundle == "knob" || r.identifier.endsWith ("panel_jpg")
            || r.identifier == "background_jpg")
            continue;
        auto image = load (r.identifier);
        ASSERT_TRUE (image.isValid()) << r.identifier;
        // only pictures that cover their rectangle: alpha pictures count when their border is solid
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        bool solidBorder = true;
        for (int x = 0; x < image.getWidth() && solidBorder; ++x)
            solidBorder = data.getPixelColour (x, 0).getAlpha() == 255 && data.getPixelColour (x, image.getHeight() - 1).getAlpha() == 255;
        if (! solidBorder)
            continue;
        SCOPED_TRACE (r.identifier.toStdString());
        const auto& panel = isBackPanelPicture (r.identifier) ? back : front;
        const int w = image.getWidth(), h = image.getHeight();
        auto border = [w, h] (int x, int y) { return x < 3 || y < 3 || x >= w - 3 || y >= h - 3; };
        auto d = compare (image, 0, 0, panel, r.x, r.y, w, h, border);
        EXPECT_LT (d.mean, 2.5);
        EXPECT_LT (d.p99, 14.0);
        ++checked;
    }
    // power switch (4), switches (4), reflections (2), sync and ping-pong (5)
    EXPECT_GE (checked, 15);
}

TEST (Artwork, KnobFramesMatchThePanelWhereverTheirStripIsUsed)
{
    auto front = load ("background_jpg");
    auto back = load ("backpanel_jpg");
    for (const auto& [prefix, places] : stripPlaces)
    {
        const auto& panel = prefix.startsWith ("DialWithRef") ? front : back;
        for (int frame : { 0, 63, 126 })
        {
            auto image = load (frameName (prefix, frame));
            ASSERT_TRUE (image.isValid()) << prefix;
            const int w = image.getWidth(), h = image.getHeight();
            for (auto place : places)
            {
                SCOPED_TRACE ((prefix + " frame " + juce::String (frame) + " at " + place.toString()).toStdString());
                auto border = [w, h] (int x, int y) { return x < 3 || y < 3 || x >= w - 3 || y >= h - 3; };
                auto d = compare (image, 0, 0, panel, place.x, place.y, w, h, border);
                EXPECT_LT (d.mean, 2.5);
                EXPECT_LT (d.p99, 14.0);
                // the panels show the knobs at rest (frame 63): there the whole frame is the panel
                if (frame == 63)
                {
                    auto all = compare (image, 0, 0, panel, place.x, place.y, w, h, [] (int, int) { return true; });
                    EXPECT_LT (all.mean, 2.5);
                }
            }
        }
    }
}

namespace
{
// The pointer's direction in a frame, clockwise from 12 o'clock in degrees: on a ring round the knob's
// centre, the narrow line that stands out most from the ring's brightness on either side of it (brighter
// only, or either way). Broad highlights of the fixed light do not count: they are wider than the window.
double pointerAngle (const juce::Image& image, double radius, bool brighterOnly)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const double cx = image.getWidth() / 2.0, cy = image.getHeight() / 2.0;
    const int n = 720;
    std::vector<double> ring ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        double a = juce::degreesToRadians ((double) i * 0.5);
        auto c = data.getPixelColour ((int) std::lround (cx + radius * std::sin (a)), (int) std::lround (cy - radius * std::cos (a)));
        ring[(size_t) i] = c.getPerceivedBrightness();
    }
    auto at = [&] (int i) { return ring[(size_t) (((i % n) + n) % n)]; };
    const int core = 3, side = 30; // in half degrees
    int best = 0;
    double bestScore = -1;
    for (int i = 0; i < n; ++i)
    {
        double inner = 0, outer = 0;
        for (int k = -core; k <= core; ++k)
            inner += at (i + k);
        for (int k = core + 4; k <= side; ++k)
            outer += at (i + k) + at (i - k);
        double score = inner / (2 * core + 1) - outer / (2 * (side - core - 3));
        if (! brighterOnly)
            score = std::abs (score);
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    double a = best * 0.5;
    return a > 180.0 ? a - 360.0 : a;
}
} // namespace

TEST (Artwork, PointerAngleRisesOverTheStrip)
{
    // the main knob's white index on its black skirt; the chicken heads' pointer lines (dark on the cream one)
    const std::map<juce::String, double> ringRadius { { "DialWithRef0", 182.0 }, { "dial1_0", 72.0 }, { "dial2_0", 72.0 }, { "dial3_0", 72.0 } };
    for (const auto& [prefix, radius] : ringRadius)
    {
        SCOPED_TRACE (prefix.toStdString());
        double previous = -1000.0, first = 0, last = 0;
        for (int frame = 0; frame <= 126; ++frame)
        {
            auto image = load (frameName (prefix, frame));
            ASSERT_TRUE (image.isValid());
            double a = pointerAngle (image, radius, prefix != "dial1_0");
            if (frame == 0)
                first = a;
            else
            {
                EXPECT_GE (a, previous - 0.6) << "frame " << frame;
                EXPECT_LE (a - previous, 8.0) << "frame " << frame;
            }
            previous = last = a;
        }
        // about 7 o'clock to 5 o'clock
        EXPECT_NEAR (first, -150.0, 6.0);
        EXPECT_NEAR (last, 150.0, 6.0);
    }
}

TEST (Artwork, FramesCarryNoPixelNoise)
{
    // the panel round a knob is smooth paint: a corner patch of every tenth frame is nearly flat
    for (const auto& [prefix, places] : stripPlaces)
        for (int frame = 0; frame <= 126; frame += 10)
        {
            auto image = load (frameName (prefix, frame));
            ASSERT_TRUE (image.isValid()) << prefix << " frame " << frame;
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            double sum = 0, sumSq = 0;
            int n = 0;
            for (int y = 6; y < 22; ++y)
                for (int x = 6; x < 22; ++x)
                {
                    double v = data.getPixelColour (x, y).getPerceivedBrightness() * 255.0;
                    sum += v;
                    sumSq += v * v;
                    ++n;
                }
            const double mean = sum / n;
            EXPECT_LT (std::sqrt (std::max (0.0, sumSq / n - mean * mean)), 1.5) << prefix << " frame " << frame;
        }
}

namespace
{
/** Mean of the brightest colour channel, weighted by alpha, over a rectangle of the picture. */
double meanLight (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            sum += p.getFloatAlpha() * std::max ({ p.getRed(), p.getGreen(), p.getBlue() });
        }
    return sum / (double) area.getWidth() / (double) area.getHeight();
}
} // namespace

// The display cross-fades a lamp's frames by its level: each frame must be brighter than the one above it,
// and the mute key's lower frame (on) brighter than its upper one (off).
TEST (Artwork, TunerLampFramesBrightenDownTheStripAndTheMuteKeyLights)
{
    int strips = 0;
    for (const auto& r : presentPictures())
    {
        if (! r.identifier.startsWith ("Led_") || r.bundle != "tuner")
            continue;
        SCOPED_TRACE (r.identifier.toStdString());
        const auto image = load (r.identifier);
        ASSERT_TRUE (image.isValid());
        const auto frameHeight = image.getHeight() / 4;
        double previous = -1.0;
        for (int k = 0; k < 4; ++k)
        {
            const auto light = meanLight (image, { 0, k * frameHeight, image.getWidth(), frameHeight });
            EXPECT_GT (light, previous + 3.0) << "frame " << k;
            previous = light;
        }
        ++strips;
    }
    EXPECT_EQ (strips, 21);

    const auto mute = load ("Mute_button_198x77px_png");
    ASSERT_TRUE (mute.isValid());
    EXPECT_GT (meanLight (mute, { 0, 77, 198, 77 }), meanLight (mute, { 0, 0, 198, 77 }) + 2.0);
}

// The recorder strip's drawings: flat colours on fixed boxes, which the toolbar's placements assume.
TEST (Artwork, RecorderDrawingsHaveTheirBoxesAndColours)
{
    struct Case
    {
        const char* identifier;
        const char* viewBox;
        const char* colour;
    };
    for (const auto& c : { Case { "folder_svg", "0 0 99 76", "#aeaeae" }, Case { "folder_hover_svg", "0 0 99 76", "#eeeeee" },
                           Case { "rec_circle_svg", "0 0 35 35", "#cd3720" } })
    {
        SCOPED_TRACE (c.identifier);
        auto xml = juce::parseXML (fileOf (c.identifier).loadFileAsString());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), c.viewBox);
        juce::StringArray paints;
        for (auto* path : xml->getChildWithTagNameIterator ("path"))
            for (auto* attribute : { "fill", "stroke" })
                if (const auto value = path->getStringAttribute (attribute).toLowerCase(); value.startsWithChar ('#')
                                                                                          && path->getStringAttribute ("fill-opacity") != "0")
                    paints.addIfNotAlreadyThere (value);
        EXPECT_EQ (paints, juce::StringArray (c.colour));
    }
}
