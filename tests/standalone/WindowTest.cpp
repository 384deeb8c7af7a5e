#include "StandaloneTestHelpers.h"
#include "modules/QV_core/standalone/TessikStandaloneFilterWindow.h"
#include "product/ToneDialEditor.h"
#include "common/WaitFor.h"
#include "common/Screen.h"
#include "devices/ScreenGrab.h"

using namespace standalonetest;
using tessiktest::FakeDevice;
using tessiktest::ScopedFakeAudioDevices;
using Window = juce::TessikStandaloneFilterWindow;

namespace
{
// As the application makes it; `constructed` sees the window before the native title bar replaces its own.
std::unique_ptr<Window> makeWindow (juce::PropertySet* settings, std::function<void (Window&)> constructed = {})
{
    auto window = std::make_unique<Window> ("Tonedial - RZT 450 Gnarler", juce::Colours::darkgrey, settings, false, juce::String(),
                                            nullptr, juce::Array<Window::PluginInOuts>(), false);
    if (constructed)
        constructed (*window);
    window->setUsingNativeTitleBar (true);
    window->setVisible (true);
    return window;
}

void expectCentred (Window& window)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // Centred, then made resizable like its editor, which widens the frame a little on every side.
    EXPECT_NEAR (window.getBounds().getCentreX(), screen.getCentreX(), 4);
    EXPECT_NEAR (window.getBounds().getCentreY(), screen.getCentreY(), 4);
}

Window::MainContentComponent& contentOf (Window& window)
{
    auto* content = dynamic_cast<Window::MainContentComponent*> (window.getContentComponent());
    if (content == nullptr)
        throw std::runtime_error ("no content");
    return *content;
}

int bannerFor (const juce::Component& editor)
{
    return (int) (editor.getHeight() * 0.04);
}

void saveImage (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (TESSIK_BINARY_DIR).getChildFile ("test-snapshots").getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

void saveSnapshot (juce::Component& component, const juce::String& name)
{
    saveImage (component.createComponentSnapshot (component.getLocalBounds()), name);
}
} // namespace

TEST (StandaloneWindow, CentredFirstThenAtTheStoredPosition)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ScopedFakeAudioDevices devices;
    TempProperties props;

    {
        auto window = makeWindow (props.properties.get(), expectCentred);
        window->setTopLeftPosition (123, 77);
    }

    // In the X server's pixels, which are the app's at this scale.
    EXPECT_EQ (props.properties->getIntValue ("windowScreenX"), 123);
    EXPECT_EQ (props.properties->getIntValue ("windowScreenY"), 77);

    props.reopen();
    auto window = makeWindow (props.properties.get());
    EXPECT_EQ (window->getPosition(), juce::Point<int> (123, 77));

    // A position on a screen that is gone brings the whole window back onto the screen.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    for (const auto& stored : { juce::Point<int> (100000, -100000), juce::Point<int> (-5000, 300), juce::Point<int> (300, 99999) })
    {
        window = nullptr;
        props.properties->setValue ("windowScreenX", stored.x);
        props.properties->setValue ("windowScreenY", stored.y);
        window = makeWindow (props.properties.get());
        EXPECT_TRUE (screen.contains (window->getScreenBounds())) << stored.toString() << " -> " << window->getScreenBounds().toString();
    }

    // One coordinate alone is as good as none.
    window = nullptr;
    props.properties->removeValue ("windowScreenY");
    window = makeWindow (props.properties.get(), expectCentred);

    // So is one that is no whole number, where JUCE's reader wrapped "4294967419" round to 123 or read "--123" as 0;
    // a whole one written with a fraction of nothing is a coordinate.
    // Each window stores its place as it goes, so each case writes its own over it.
    const auto storeScreenPlace = [&] (const char* x)
    {
        window = nullptr;
        props.properties->setValue ("windowScreenX", x);
        props.properties->setValue ("windowScreenY", 77);
    };

    for (const auto* text : { "4294967419", "--123", "123.5" })
    {
        SCOPED_TRACE (text);
        storeScreenPlace (text);
        window = makeWindow (props.properties.get(), expectCentred);
    }

    storeScreenPlace ("123.0");
    window = makeWindow (props.properties.get());
    EXPECT_EQ (window->getPosition(), juce::Point<int> (123, 77));
}

TEST (StandaloneWindow, BannerWhileMutedGrowsTheWindow)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ScopedFakeAudioDevices devices;
    TempProperties props;
    auto window = makeWindow (props.properties.get());
    auto& content = contentOf (*window);
    ASSERT_NE (content.editor, nullptr);
    auto& editor = *content.editor;
    const auto banner = bannerFor (editor);
    ASSERT_GT (banner, 0);

    // Muted at start: the banner sits above the editor with its message.
    runMessageLoop();
    EXPECT_TRUE (content.notificationArea.isVisible());
    EXPECT_TRUE (content.notificationArea.showsWarning);
    EXPECT_EQ (content.notificationArea.getBounds(), juce::Rectangle<int> (0, 0, content.getWidth(), banner));
    EXPECT_EQ (content.notificationArea.label.getText(), "Input muted to avoid feedback");
    EXPECT_EQ (editor.getY(), banner);
    EXPECT_EQ (content.getHeight(), editor.getHeight() + banner);
    saveSnapshot (*window, "standalone-window-muted");
    const auto mutedWindowHeight = window->getHeight();

    // Protection off: the banner collapses and the window shrinks by its height.
    window->holder->shouldMuteInput = false;
    runMessageLoop();
    EXPECT_FALSE (content.notificationArea.showsWarning);
    EXPECT_EQ (content.notificationArea.getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
    EXPECT_EQ (content.notificationArea.label.getText(), "");
    EXPECT_EQ (editor.getY(), 0);
    EXPECT_EQ (content.getHeight(), editor.getHeight());
    EXPECT_EQ (window->getHeight(), mutedWindowHeight - banner);

    // And back on.
    window->holder->shouldMuteInput = true;
    runMessageLoop();
    EXPECT_EQ (window->getHeight(), mutedWindowHeight);
    EXPECT_EQ (content.notificationArea.getHeight(), banner);
}

// A window manager sets the window's size itself; the banner then follows the editor's new height, also when
// the size it set is exactly the one the editor settles on (so that nothing changes size a second time).
TEST (StandaloneWindow, AResizeFromOutsideLaysTheBannerOutForTheNewEditor)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ScopedFakeAudioDevices devices;
    TempProperties props;
    auto window = makeWindow (props.properties.get());
    auto& content = contentOf (*window);
    auto& editor = *content.editor;
    runMessageLoop();
    ASSERT_TRUE (content.notificationArea.showsWarning);

    const auto border = window->getContentComponentBorder();
    for (const auto editorWidth : { 1701, 972, 1215, 810, 2025, 972 })
    {
        const auto editorHeight = editorWidth * 58 / 81;
        const auto banner = (int) (editorHeight * 0.04);
        window->setSize (editorWidth + border.getLeftAndRight(), editorHeight + banner + border.getTopAndBottom());

        ASSERT_EQ (editor.getWidth(), editorWidth);
        EXPECT_EQ (editor.getHeight(), editorHeight) << editorWidth;
        EXPECT_EQ (content.notificationArea.getBounds(), juce::Rectangle<int> (0, 0, editorWidth, banner)) << editorWidth;
        EXPECT_EQ (editor.getY(), banner) << editorWidth;
        EXPECT_EQ (editor.getBottom(), content.getHeight()) << "the editor's bottom is cut off at " << editorWidth;
    }
}

// Maximised, a window manager keeps the window at the screen's size however often the content asks it to
// shrink to the editor's largest size: the editor is then centred below the banner on the face's black, and
// stays so (no new size is offered to it, so nothing asks the window to shrink again).
TEST (StandaloneWindow, AWindowKeptLargerThanTheEditorCentresItOnBlack)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ScopedFakeAudioDevices devices;
    TempProperties props;
    auto window = makeWindow (props.properties.get());
    auto& content = contentOf (*window);
    auto& editor = *content.editor;
    runMessageLoop();
    ASSERT_TRUE (content.notificationArea.showsWarning);

    // Larger than the largest editor the 2560 x 2048 screen holds (0.9 of its height).
    const juce::Rectangle<int> maximised (0, 0, 2550, 2040);
    const auto border = window->getContentComponentBorder();
    for (int answer = 0; answer < 2; ++answer) // the window's size set, then set again as the window manager's answer
    {
        window->setSize (maximised.getWidth() + border.getLeftAndRight(), maximised.getHeight() + border.getTopAndBottom());
        runMessageLoop();
    }
    ASSERT_EQ (content.getLocalBounds(), maximised);
    const auto banner = bannerFor (editor);
    const auto settled = editor.getBounds();
    ASSERT_LT (settled.getHeight(), maximised.getHeight() - banner) << "the editor did not stay smaller";
    EXPECT_EQ (content.notificationArea.getBounds(), juce::Rectangle<int> (0, 0, maximised.getWidth(), banner));
    EXPECT_NEAR (settled.getCentreX(), maximised.getCentreX(), 1);
    EXPECT_NEAR (settled.getCentreY(), banner + (maximised.getHeight() - banner) / 2, 1);

    runMessageLoop (200);
    EXPECT_EQ (editor.getBounds(), settled) << "the editor keeps its size and place";
    EXPECT_EQ (content.getLocalBounds(), maximised);

    const auto picture = content.createComponentSnapshot (content.getLocalBounds());
    for (const auto& p : { juce::Point<int> (2, maximised.getBottom() - 3), juce::Point<int> (maximised.getRight() - 3, banner + 3),
                           juce::Point<int> (settled.getX() - 2, settled.getCentreY()), juce::Point<int> (settled.getRight() + 1, settled.getCentreY()),
                           juce::Point<int> (settled.getCentreX(), settled.getBottom() + 1) })
        EXPECT_EQ (picture.getPixelAt (p.x, p.y), juce::Colours::black) << p.toString() << ": not the face's black round the editor";
    saveSnapshot (content, "standalone-window-larger-than-editor");

    // Back to a size the editor fills: the window follows the editor again.
    window->setSize (1215 + border.getLeftAndRight(), 870 + bannerFor (editor) + border.getTopAndBottom());
    runMessageLoop();
    EXPECT_EQ (editor.getWidth(), 1215);
    EXPECT_EQ (editor.getPosition(), juce::Point<int> (0, bannerFor (editor)));
    EXPECT_EQ (content.getHeight(), editor.getBottom());
}

TEST (StandaloneWindow, APositionIsBroughtWhollyOntoAScreen)
{
    const juce::Array<juce::Rectangle<int>> screens { juce::Rectangle<int> (0, 0, 1280, 1024), juce::Rectangle<int> (1280, 0, 1920, 1080) };
    struct Case
    {
        juce::Rectangle<int> frame;
        juce::Point<int> expected;
    };
    const Case cases[] = {
        { { 100, 50, 974, 748 }, { 100, 50 } },        // fits: unchanged
        { { 1000, 50, 974, 748 }, { 1280, 50 } },      // mostly on the second screen: wholly onto it
        { { 600, 50, 974, 748 }, { 306, 50 } },        // mostly on the first: pulled back to its right edge
        { { 300, 600, 974, 748 }, { 300, 276 } },      // off the bottom
        { { -400, -30, 974, 748 }, { 0, 0 } },         // off the top-left
        { { 9000, 200, 974, 748 }, { 2226, 200 } },    // off every screen: the nearest one
        { { -9000, 5000, 974, 748 }, { 0, 276 } },
        { { 500, 100, 2000, 1200 }, { 1280, 0 } },     // larger than its screen: the top-left corner stays on it
    };

    for (const auto& c : cases)
        EXPECT_EQ (Window::positionOnScreen (c.frame, screens), c.expected) << c.frame.toString();

    EXPECT_EQ (Window::positionOnScreen ({ 5, 6, 7, 8 }, {}), juce::Point<int> (5, 6)) << "no screen known";
}

TEST (StandaloneWindow, StoredUnmutedChoiceCollapsesTheBannerAfterOneLoopTurn)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ScopedFakeAudioDevices devices;
    TempProperties props;
    props.properties->setValue ("shouldMuteInput", false);
    auto window = makeWindow (props.properties.get());
    auto& content = contentOf (*window);

    EXPECT_TRUE (content.notificationArea.showsWarning) << "the holder starts muted";
    runMessageLoop();
    EXPECT_FALSE (content.notificationArea.showsWarning);
    EXPECT_EQ (content.getHeight(), content.editor->getHeight());
}

TEST (StandaloneWindow, SettingsButtonsCallTheEditorsAudioSettings)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ScopedFakeAudioDevices devices;
    TempProperties props;
    auto window = makeWindow (props.properties.get());
    auto& content = contentOf (*window);

    // Nothing installed yet: nothing happens.
    content.notificationArea.settingsButton.triggerClick();
    window->handleMenuResult (1);
    runMessageLoop();

    int calls = 0;
    window->getPluginHolder()->audioSettingsClicked = [&calls] { ++calls; };
    content.notificationArea.settingsButton.triggerClick();
    runMessageLoop();
    EXPECT_EQ (calls, 1);
    window->handleMenuResult (1);
    EXPECT_EQ (calls, 2);
    window->handleMenuResult (0);
    window->handleMenuResult (99);
    EXPECT_EQ (calls, 2);
}

TEST (StandaloneWindow, MenuSavesLoadsAndResets)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ScopedFakeAudioDevices devices;
    TempProperties props;
    auto window = makeWindow (props.properties.get());
    auto* holder = window->getPluginHolder();
    FileChooserStub chooser (*holder);
    chooser.answer = props.folder.getChildFile ("menu.state");

    setParameterValue (*holder->processor, "Amp-Gain", 8.5f);
    window->handleMenuResult (2);
    ASSERT_TRUE (chooser.answer.existsAsFile());

    setParameterValue (*holder->processor, "Amp-Gain", 1.0f);
    window->handleMenuResult (3);
    EXPECT_FLOAT_EQ (parameterValue (*holder->processor, "Amp-Gain"), 8.5f);

    // Reset: a fresh processor and editor; device, mute choice and position stay; the stored state goes.
    holder->savePluginState();
    ASSERT_TRUE (props.properties->containsKey ("filterState"));
    window->setTopLeftPosition (200, 150);
    auto* deviceBefore = holder->deviceManager.getCurrentAudioDevice();
    const auto defaultGain = [] {
        ScopedFakeAudioDevices moreDevices;
        return parameterValue (*makeHolder (nullptr)->processor, "Amp-Gain");
    }();

    window->handleMenuResult (4);

    ASSERT_NE (defaultGain, 8.5f);
    EXPECT_FLOAT_EQ (parameterValue (*holder->processor, "Amp-Gain"), defaultGain) << "a fresh processor";
    EXPECT_EQ (holder->player.getCurrentProcessor(), holder->processor.get());
    EXPECT_EQ (holder->deviceManager.getCurrentAudioDevice(), deviceBefore);
    EXPECT_TRUE (deviceBefore->isPlaying());
    EXPECT_EQ (window->getPosition(), juce::Point<int> (200, 150));
    EXPECT_FALSE (props.properties->containsKey ("filterState"));
    EXPECT_EQ (contentOf (*window).editor.get(), holder->processor->getActiveEditor());
    EXPECT_TRUE (contentOf (*window).notificationArea.showsWarning) << "still muted";

    FakeDevice::current (holder->deviceManager).pump (512); // the new processor plays

    holder->savePluginState();
    EXPECT_TRUE (props.properties->containsKey ("filterState")) << "back with the next save";
}

TEST (StandaloneWindow, EditorFindsTheHolderThroughTheDesktop)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ScopedFakeAudioDevices devices;
    TempProperties props;
    auto window = makeWindow (props.properties.get());

    juce::TessikStandalonePluginHolder* found = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<Window*> (desktop.getComponent (i)))
            found = w->getPluginHolder();

    EXPECT_EQ (found, window->holder.get());
    EXPECT_EQ (window->optionsButton.getHeight(), 0) << "under the native title bar the options button has no height";
}

namespace
{
// What the X server shows of the window, as an image, and which of its pixels the window itself shows there
// (tests beside this one share the screen, and their windows may lie above it). Null without a display.
struct Shown
{
    juce::Image image;
    std::vector<bool> own;
};

Shown shownOnScreen (const Window& window)
{
    const auto area = window.getScreenBounds();
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return {};

    const auto grab = devicetest::grabWindowPixels ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), area.getX(),
                                                    area.getY(), area.getWidth(), area.getHeight());
    if (grab.pixels.size() != (size_t) (area.getWidth() * area.getHeight()))
        return {};

    Shown shown { juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false), grab.own };
    const juce::Image::BitmapData data (shown.image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            data.setPixelColour (x, y, juce::Colour (0xff000000 | grab.pixels[(size_t) (y * area.getWidth() + x)]));
    return shown;
}

struct Comparison
{
    int rowsThatDiffer = -1; // -1 for pictures of different sizes
    int ownPixels = 0;
};

// Rows in which what the window shows itself differs from `drawn`. Where another window lies above it, the
// screen says nothing about this one; and once that window goes, the server has this one repaint the part it
// uncovered. A part painted on its own is not always the whole window painted at once: JUCE's rasteriser lays an
// antialiased edge a fraction of a pixel apart depending on where the repainted area starts (the editor's
// resize grip, repainted with the strip the window grew by, has single edge pixels 21 levels apart). Such an
// edge keeps the light it spreads over its neighbours, so the pictures are compared by the mean of each pixel's
// 3 x 3 neighbourhood: an edge moved within its pixel changes it by under 4 levels, while anything stale (a part
// left unpainted, a line or a caret where there is none now) changes it by far more.
Comparison compare (const Shown& shown, const juce::Image& drawn)
{
    Comparison result;
    const auto width = drawn.getWidth(), height = drawn.getHeight();
    if (shown.image.getBounds() != drawn.getBounds() || shown.own.size() != (size_t) (width * height))
        return result;

    // Each own pixel's difference, channel by channel; pixels another window covers count for nothing.
    struct Difference
    {
        int red = 0, green = 0, blue = 0, own = 0;
    };
    std::vector<Difference> differences ((size_t) (width * height));
    {
        const juce::Image::BitmapData a (shown.image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (drawn, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto i = (size_t) (y * width + x);
                if (! shown.own[i])
                    continue;
                const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
                differences[i] = { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(), 1 };
            }
    }

    const auto apart = [&] (int x, int y) {
        Difference sum;
        for (int v = std::max (y - 1, 0); v <= std::min (y + 1, height - 1); ++v)
            for (int u = std::max (x - 1, 0); u <= std::min (x + 1, width - 1); ++u)
            {
                const auto& d = differences[(size_t) (v * width + u)];
                sum = { sum.red + d.red, sum.green + d.green, sum.blue + d.blue, sum.own + d.own };
            }
        const auto limit = 6 * sum.own;
        return std::abs (sum.red) > limit || std::abs (sum.green) > limit || std::abs (sum.blue) > limit;
    };

    result.rowsThatDiffer = 0;
    for (int y = 0; y < height; ++y)
    {
        bool differs = false;
        for (int x = 0; x < width; ++x)
        {
            if (! shown.own[(size_t) (y * width + x)])
                continue;
            ++result.ownPixels;
            differs = differs || apart (x, y);
        }
        result.rowsThatDiffer += differs ? 1 : 0;
    }
    return result;
}
} // namespace

// The banner comes and goes with the input mute, which a player switches in the settings window, so under an
// open popup. What the screen then shows must be what a fresh draw of the window gives: nothing stale, nothing
// cut. When the window grew for the banner, its new part stayed the window's grey and the editor's bottom bar
// was cut off until the popup closed. Each popup of the app is tried, and none.
TEST (StandaloneWindow, TheBannerComingOrGoingUnderAnyPopupLeavesNothingStale)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    ScopedFakeAudioDevices devices;
    TempProperties props;
    auto window = makeWindow (props.properties.get());
    auto& content = contentOf (*window);
    auto* editor = dynamic_cast<ToneDialEditor*> (content.editor.get());
    ASSERT_NE (editor, nullptr);
    editor->setSize (972, 696);
    editor->setUpStandaloneSettingsOnce();
    // Tests beside this one share the screen, their windows centred or at its top left, and under many of them
    // this one was hidden whole for a minute: it keeps near the top right, and comes to the front before each
    // popup opens (not after, which would have the server repaint all of it and hide what is stale).
    const auto screenArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    window->setTopLeftPosition (screenArea.getRight() - window->getWidth() - 40, screenArea.getY() + 40);
    runMessageLoop();

    struct Popup
    {
        const char* name;
        std::function<void()> open, close;
    };
    const auto shown = [editor] (QVPopupWindow& popup) {
        return Popup { nullptr,
                       [editor, &popup] {
                           TessikEditorBase::openPopupWindow (popup);
                           editor->resized();
                       },
                       [&popup] { TessikEditorBase::closePopupWindow (popup); } };
    };
    const auto named = [] (const char* name, Popup popup) {
        popup.name = name;
        return popup;
    };
    const std::vector<Popup> popups {
        { "none", [] {}, [] {} },
        { "settings", [editor] { editor->openStandaloneSettingsWindow(); },
          [editor] { TessikEditorBase::closePopupWindow (editor->standaloneSettingsWindow); } },
        { "menu", [editor] { editor->showBurgerDropDownMenu(); }, [editor] { editor->hideBurgerDropDownMenu(); } },
        named ("about", shown (editor->aboutWindow)),
        named ("gate", shown (editor->gateSettingsWindow)),
        named ("tuner", shown (editor->tunerPopup)),
        named ("metronome", shown (editor->metronomePopup)),
        named ("trainer", shown (editor->metronomeTrainerPopup)),
        named ("save recording", shown (editor->recordingPopup)),
        named ("delete recording", shown (editor->confirmDeletePopup)),
        named ("recording not started", shown (editor->recordingNotStartedPopup)),
        named ("file too large", shown (editor->fileTooLargePopup)),
        { "menu message", [editor] { editor->showMenuMessage ("No user manual installed at", "/nowhere/manual.pdf"); },
          [editor] { TessikEditorBase::closePopupWindow (editor->menuMessagePopup); } },
    };

    for (const auto& popup : popups)
    {
        window->toFront (false);
        runMessageLoop();
        popup.open();
        for (const bool muted : { false, true })
        {
            window->holder->shouldMuteInput = muted;
            ASSERT_TRUE (testwait::pumpUntil ([&] { return content.notificationArea.showsWarning == muted; }));

            // Painting follows on the message loop, when a busy machine lets it run; a stale part stays so.
            Shown screen;
            juce::Image drawn;
            Comparison comparison;
            const auto same = testwait::pumpUntil ([&] {
                screen = shownOnScreen (*window);
                drawn = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
                comparison = compare (screen, drawn);
                return comparison.rowsThatDiffer == 0 && comparison.ownPixels > 0;
            });
            if (! same)
            {
                saveImage (screen.image, juce::String ("banner-under-") + popup.name + "-shown");
                saveImage (drawn, juce::String ("banner-under-") + popup.name + "-drawn");
            }
            EXPECT_TRUE (same) << popup.name << (muted ? ", banner shown: " : ", banner gone: ") << comparison.rowsThatDiffer
                               << " rows differ from a fresh draw, of " << comparison.ownPixels
                               << " pixels not covered by other windows (build/test-snapshots/banner-under-*.png)";
        }
        popup.close();
    }
}
