#include "TessikStandaloneFilterWindow.h"

#include "NativeWindow.h"

#include "modules/QV_core/processor/DocumentValues.h"

namespace juce
{
namespace
{
// The frame's top-left corner in the X server's own pixels.
const char* const windowScreenXKey = "windowScreenX";
const char* const windowScreenYKey = "windowScreenY";
// Where earlier versions kept it: in the app's own pixels at the scale of that session, which a start at
// another scale read as its own (a place stored at a scale of 2 came back at half its distance from the corner).
const char* const legacyWindowXKey = "windowX";
const char* const legacyWindowYKey = "windowY";
// Written at quit: whether the window was maximised and, when it was, the editor's width before that.
const char* const windowMaximisedKey = "windowMaximised";
const char* const windowNormalWidthKey = "windowNormalWidth";
constexpr float bannerShareOfEditorHeight = 0.04f;
// What shows round the editor in a window larger than the editor's largest size: the face's own black, not
// the window's grey.
const Colour surroundColour { 0xff000000 };

// A stored coordinate further off than this is taken as this far: the window's frame is worked out in ints from
// it, and a million pixels is beyond any screen.
constexpr int farthestStoredCoordinate = 1 << 20;

// A whole number of the properties file, read as every number from outside is read (JUCE's reader wraps
// "4294967396" round to 100, by an overflow at that); the fallback when it is missing or is none.
int storedInteger (const PropertySet& props, const char* key, int fallback)
{
    return qv::documentInteger (props.getValue (key)).value_or (fallback);
}


// The window manager's frame around a native window: nothing while none is known.
BorderSize<int> frameOf (const ComponentPeer* peer)
{
    if (peer != nullptr)
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;
    return {};
}

Array<Rectangle<int>> userAreas()
{
    Array<Rectangle<int>> areas;
    for (const auto& display : Desktop::getInstance().getDisplays().displays)
        areas.add (display.userArea);
    return areas;
}

// The same in the X server's pixels.
Array<Rectangle<int>> physicalUserAreas()
{
    const auto& displays = Desktop::getInstance().getDisplays();
    Array<Rectangle<int>> areas;
    for (const auto& display : displays.displays)
        areas.add (displays.logicalToPhysical (display.userArea, &display));
    return areas;
}

// The frame's place stored, in the X server's pixels; nothing where none is.
std::optional<Point<int>> storedFramePosition (const PropertySet& props)
{
    // A pair only where both are whole numbers, as every number from outside is read.
    const auto read = [&] (const char* xKey, const char* yKey) -> std::optional<Point<int>>
    {
        const auto x = qv::documentInteger (props.getValue (xKey));
        const auto y = qv::documentInteger (props.getValue (yKey));

        if (! x.has_value() || ! y.has_value())
            return {};

        return Point<int> (jlimit (-farthestStoredCoordinate, farthestStoredCoordinate, *x),
                           jlimit (-farthestStoredCoordinate, farthestStoredCoordinate, *y));
    };

    if (const auto screen = read (windowScreenXKey, windowScreenYKey))
        return screen;

    if (const auto legacy = read (legacyWindowXKey, legacyWindowYKey))
        return Desktop::getInstance().getDisplays().logicalToPhysical (*legacy);

    return {};
}
} // namespace

TessikStandaloneFilterWindow::TessikStandaloneFilterWindow (const String& title,
                                                            Colour backgroundColour,
                                                            PropertySet* settingsToUse,
                                                            bool takeOwnershipOfSettings,
                                                            const String& preferredDefaultDeviceName,
                                                            const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                            const Array<PluginInOuts>& allowedLayouts,
                                                            bool autoOpenMidiInputs)
    : DocumentWindow (title, backgroundColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton, true)
{
    setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);

    Component::addAndMakeVisible (optionsButton);
    optionsButton.addListener (this);
    optionsButton.setTriggeredOnMouseDown (true);

    holder = std::make_unique<TessikStandalonePluginHolder> (settingsToUse, takeOwnershipOfSettings, preferredDefaultDeviceName,
                                                             preferredSetupOptions, allowedLayouts, autoOpenMidiInputs);
    showNewContent();

    std::optional<Point<int>> stored;

    if (auto* props = holder->settings.get())
    {
        stored = storedFramePosition (*props);

        // Quit maximised: the editor comes back at the width it had before, the window manager's restore
        // size, and the window is maximised as it shows.
        maximiseWhenShown = qv::documentFlag (props->getValue (windowMaximisedKey)).value_or (false);
        const auto width = jmin (storedInteger (*props, windowNormalWidthKey, 0), farthestStoredCoordinate);
        auto* content = dynamic_cast<MainContentComponent*> (getContentComponent());
        if (maximiseWhenShown && width > 0 && content != nullptr && content->editor != nullptr && content->editor->getWidth() > 0)
        {
            auto& editor = *content->editor;
            editor.setSize (width, roundToInt ((double) width * editor.getHeight() / editor.getWidth()));
        }
    }

    const auto& displays = Desktop::getInstance().getDisplays();

    if (! stored)
    {
        centreWithSize (getWidth(), getHeight());
        requestedFramePosition = displays.logicalToPhysical (getPosition());
    }
    else
    {
        // The stored position is the frame's. Until the window manager has framed the window its frame size is
        // unknown: JUCE then asks for the position as it is (the window's size hints say it is the program's
        // choice), which the window manager takes as the frame's, so the window shows where it was. The frame
        // is counted in once the window shows.
        requestedFramePosition = *stored;
        const auto position = displays.physicalToLogical (stored->toFloat()).roundToInt();
        setTopLeftPosition (positionOnScreen ({ position.x, position.y, getWidth(), getHeight() }, userAreas()));
    }

    if (holder->processor != nullptr)
        if (auto* editor = holder->processor->getActiveEditor())
            setResizable (editor->isResizable(), false);

    rememberNormalBounds();

    frameWatch.onTick = [this] { keepFrameOnScreen(); };
    frameWatch.startTimer (50);
}

void TessikStandaloneFilterWindow::FrameWatch::timerCallback()
{
    onTick();
}

TessikStandaloneFilterWindow::~TessikStandaloneFilterWindow()
{
    if (auto* props = holder->settings.get())
        storeWindowState (*props);

    holder->player.setProcessor (nullptr);
    clearContentComponent();
    holder = nullptr;
}

void TessikStandaloneFilterWindow::storeWindowState (PropertySet& props)
{
    // The frame's position, which is what the next start places: the window's own (inside the frame) would
    // move it down by the title bar's height at every start. Maximised, the place and size it had before.
    const auto maximised = isMaximised();
    if (! maximised)
        rememberNormalBounds();

    props.setValue (windowScreenXKey, normalFramePosition.x);
    props.setValue (windowScreenYKey, normalFramePosition.y);
    props.removeValue (legacyWindowXKey);
    props.removeValue (legacyWindowYKey);
    props.setValue (windowMaximisedKey, maximised);

    if (maximised && normalEditorWidth > 0)
        props.setValue (windowNormalWidthKey, normalEditorWidth);
    else
        props.removeValue (windowNormalWidthKey);
}

bool TessikStandaloneFilterWindow::isMaximised() const
{
    const auto* peer = getPeer();
    return peer != nullptr && qv::isNativeWindowMaximised (peer->getNativeHandle());
}

void TessikStandaloneFilterWindow::rememberNormalBounds()
{
    if (isMaximised())
        return;

    // A window manager may give the window its maximised size before it marks it maximised (openbox does, and
    // clears the mark after giving back the restored size): a frame that fills the work area of its display
    // is not taken for the window's own size. The editor never makes the window that large.
    const auto frame = frameOf (getPeer()).addedTo (getBounds());
    if (const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (frame))
        if (frame.getWidth() >= display->userArea.getWidth() && frame.getHeight() >= display->userArea.getHeight())
            return;

    normalFramePosition = getPhysicalFramePosition();
    if (auto* content = dynamic_cast<MainContentComponent*> (getContentComponent()); content != nullptr && content->editor != nullptr)
        normalEditorWidth = content->editor->getWidth();
}

void TessikStandaloneFilterWindow::showNewContent()
{
    setContentOwned (new MainContentComponent (*this), true);
}

void TessikStandaloneFilterWindow::resized()
{
    DocumentWindow::resized();
    // With the native title bar this height is 0: the button is then out of sight (and out of reach).
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);

    // When the window grows at its own request (the banner appearing), JUCE asks for its repaint before the
    // native window has the new size, so the part added stayed unpainted (the window's grey, the editor's
    // bottom cut off) until something else repainted it. Here the native window has its size.
    repaint();

    keepFrameOnScreen();
    rememberNormalBounds();
}

void TessikStandaloneFilterWindow::moved()
{
    DocumentWindow::moved();
    keepFrameOnScreen();
    rememberNormalBounds();
}

void TessikStandaloneFilterWindow::visibilityChanged()
{
    DocumentWindow::visibilityChanged();
    if (isVisible())
        maximiseWhenShown = false;
}

void TessikStandaloneFilterWindow::parentHierarchyChanged()
{
    DocumentWindow::parentHierarchyChanged();

    // A new native window (the native title bar replaces JUCE's own one after construction): the area a window
    // manager adds while the window grows shows the window's colour until the editor has drawn it.
    if (auto* peer = getPeer())
    {
        const auto colour = getBackgroundColour();
        qv::setNativeWindowBackground (peer->getNativeHandle(), colour.getRed(), colour.getGreen(), colour.getBlue());

        if (maximiseWhenShown)
            qv::maximiseNativeWindow (peer->getNativeHandle());
    }
}

Point<int> TessikStandaloneFilterWindow::getPhysicalFramePosition() const
{
    // Read from the X server itself: the frame's extents JUCE knows are announced after a change (right after
    // the window manager gives back the restored size they may still be the maximised frame's), and on a scaled
    // display JUCE knows them rounded to its own pixels, as it knows the window's place: a frame at an odd
    // server pixel at a scale of 2 lies between two of JUCE's.
    // While a window manager takes the window on (or the native title bar replaces JUCE's own), the server may
    // have the window somewhere else for a moment, at the origin: that is no place to remember.
    const auto& displays = Desktop::getInstance().getDisplays();
    qv::NativeFrame native;
    if (const auto* peer = getPeer(); peer != nullptr && qv::findNativeFrame (peer->getNativeHandle(), native))
        if (displays.physicalToLogical (Point<float> ((float) native.windowX, (float) native.windowY)).roundToInt() == getScreenPosition())
            return { native.frameX, native.frameY };

    const auto border = frameOf (getPeer());
    return displays.logicalToPhysical (getPosition() - Point<int> (border.getLeft(), border.getTop()));
}

Point<int> TessikStandaloneFilterWindow::positionOnScreen (Rectangle<int> frame, const Array<Rectangle<int>>& areas)
{
    if (areas.isEmpty())
        return frame.getPosition();

    const Rectangle<int>* best = nullptr;
    auto bestOverlap = 0;

    for (const auto& area : areas)
    {
        const auto overlap = area.getIntersection (frame);
        if (overlap.getWidth() * overlap.getHeight() > bestOverlap)
        {
            bestOverlap = overlap.getWidth() * overlap.getHeight();
            best = &area;
        }
    }

    if (best == nullptr)
    {
        auto nearest = std::numeric_limits<int>::max();
        for (const auto& area : areas)
        {
            const auto distance = area.getCentre().getDistanceFrom (frame.getCentre());
            if (distance < nearest)
            {
                nearest = distance;
                best = &area;
            }
        }
    }

    const auto x = jlimit (best->getX(), jmax (best->getX(), best->getRight() - frame.getWidth()), frame.getX());
    const auto y = jlimit (best->getY(), jmax (best->getY(), best->getBottom() - frame.getHeight()), frame.getY());
    return { x, y };
}

String TessikStandaloneFilterWindow::describePlacement (Rectangle<int> frame, Point<int> current, Point<int> wanted,
                                                       const Array<Rectangle<int>>& areas) const
{
    StringArray areaTexts;
    for (const auto& area : areas)
        areaTexts.add (area.toString());

    const auto* primary = Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return "frame " + String (frame.getWidth()) + " x " + String (frame.getHeight()) + " at " + current.toString() + ", wanted at "
           + wanted.toString() + " for the position " + requestedFramePosition.toString() + " (the window itself "
           + getBounds().toString() + " in the app's pixels) within " + areaTexts.joinIntoString ("; ")
           + " (the displays' scale " + String (primary != nullptr ? primary->scale : 0.0) + "), after " + String (frameMoveRequests)
           + " move requests";
}

void TessikStandaloneFilterWindow::keepFrameOnScreen()
{
    if (! frameCheckPending)
    {
        frameWatch.stopTimer();
        return;
    }

    if (! isOnDesktop() || ! isShowing())
        return;

    const auto checked = [this]
    {
        frameCheckPending = false;
        frameWatch.stopTimer();
    };

    // A maximised frame is where the window manager wants it; the stored place is the one it restores to.
    if (isMaximised())
        return checked();

    // Until the window shows, the window manager may still be placing it by rules of its own (openbox takes the
    // window on, announces its frame and only then places it), and a check made meanwhile is overtaken; once it
    // shows, the window manager moves it only when asked. Without a window manager it shows as soon as JUCE
    // maps it, unframed.
    const auto* peer = getPeer();
    qv::NativeFrame native;
    if (peer == nullptr || ! qv::findNativeFrame (peer->getNativeHandle(), native))
        return checked();

    if (! native.viewable)
        return;

    // Where the frame belongs follows from the position asked for alone, never from the bounds seen meanwhile.
    // Where the frame is, the window manager decides; whatever it chose, the frame is moved to where it belongs,
    // so the same stored position gives the same place at every start. All in the X server's pixels, which name
    // places JUCE's do not on a scaled display (JUCE would not move a window to where it believes it is already).
    const Rectangle<int> frame (requestedFramePosition.x, requestedFramePosition.y, native.frameWidth, native.frameHeight);
    const auto areas = physicalUserAreas();
    const auto wanted = positionOnScreen (frame, areas);

    // Done once the frame is there and JUCE knows the window's new place (or would have had time to hear of it):
    // until JUCE has heard of the move, a change of the window's size sends the window back to where JUCE
    // believes it is.
    const auto& displays = Desktop::getInstance().getDisplays();
    const auto known = displays.physicalToLogical (Point<float> ((float) native.windowX, (float) native.windowY)).roundToInt() == getScreenPosition();
    const Point<int> current (native.frameX, native.frameY);

    if (wanted == current)
    {
        if (known || ++checksSinceMoveRequest >= checksToAwaitAMove)
        {
            if (frameMoveRequests > 0 || wanted != requestedFramePosition)
                Logger::outputDebugString ("Window: the frame is where it belongs, " + describePlacement (frame, current, wanted, areas));
            checked();
        }
        return;
    }

    // Asked for already and not moved since: the window manager may not have got to it yet.
    if (frameMoveRequests > 0 && current == frameBeforeMoveRequest && ++checksSinceMoveRequest < checksToAwaitAMove)
        return;

    // Asked again when the frame was sent elsewhere meanwhile; a window manager that keeps it elsewhere has the
    // last word.
    if (frameMoveRequests == maxFrameMoveRequests)
    {
        Logger::outputDebugString ("Window: the window manager keeps the frame elsewhere, " + describePlacement (frame, current, wanted, areas));
        return checked();
    }

    Logger::outputDebugString ("Window: the frame is moved, " + describePlacement (frame, current, wanted, areas));
    ++frameMoveRequests;
    checksSinceMoveRequest = 0;
    frameBeforeMoveRequest = current;

    // Requests JUCE has made and not yet sent (its connection sends them when a call waits for the server's
    // answer, as this one does) reach the window manager before the move, and cannot undo it.
    peer->isMinimised();
    qv::moveNativeFrameTo (peer->getNativeHandle(), wanted.x, wanted.y);
}

void TessikStandaloneFilterWindow::closeButtonPressed()
{
    holder->savePluginState();
    holder->requestQuit();
}

void TessikStandaloneFilterWindow::buttonClicked (Button*)
{
    PopupMenu menu;
    menu.addItem (1, TRANS ("Audio Settings..."));
    menu.addSeparator();
    menu.addItem (2, TRANS ("Save current state..."));
    menu.addItem (3, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (4, TRANS ("Reset to default state"));

    // Bound to this window: a result that arrives after the window is gone is dropped.
    menu.showMenuAsync (PopupMenu::Options(), ModalCallbackFunction::forComponent (menuCallback, this));
}

void TessikStandaloneFilterWindow::menuCallback (int result, TessikStandaloneFilterWindow* window)
{
    if (window != nullptr && result != 0)
        window->handleMenuResult (result);
}

void TessikStandaloneFilterWindow::handleMenuResult (int result)
{
    switch (result)
    {
        case 1:
            if (holder->audioSettingsClicked)
                holder->audioSettingsClicked();
            break;
        case 2: holder->askUserToSaveState ({}); break;
        case 3: holder->askUserToLoadState ({}); break;
        case 4: resetToDefaultState(); break;
        default: break;
    }
}

void TessikStandaloneFilterWindow::resetToDefaultState()
{
    holder->player.setProcessor (nullptr);
    clearContentComponent();
    holder->deletePlugin();

    if (auto* props = holder->settings.get())
        props->removeValue ("filterState");

    holder->createPlugin();
    showNewContent();
    holder->player.setProcessor (holder->processor.get());
}

//==============================================================================
using MainContent = TessikStandaloneFilterWindow::MainContentComponent;

MainContent::MainContentComponent (TessikStandaloneFilterWindow& owner) : window (owner)
{
    setOpaque (true);
    auto& processor = *window.holder->processor;
    editor.reset (processor.hasEditor() ? processor.createEditorIfNeeded() : new GenericAudioProcessorEditor (processor));

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        componentMovedOrResized (*editor, false, true);
        addAndMakeVisible (editor.get());
    }

    addChildComponent (notificationArea);

    if (window.holder->hasFeedbackRisk)
    {
        // The holder starts muted; the stored choice arrives with the value's pending change notification,
        // which reaches the holder and this component in the same message-loop turn.
        window.holder->shouldMuteInput.addListener (this);
        notificationReady = true;
        inputMutedChanged (true);
    }
    else
    {
        inputMutedChanged (false);
    }
}

MainContent::~MainContentComponent()
{
    window.holder->shouldMuteInput.removeListener (this);

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);

        if (auto* processor = window.holder->processor.get())
            processor->editorBeingDeleted (editor.get());

        editor = nullptr;
    }
}

int MainContent::bannerHeight (bool shown) const
{
    return shown && editor != nullptr ? (int) ((float) editor->getHeight() * bannerShareOfEditorHeight) : 0;
}

void MainContent::applyResizeLimits (int banner)
{
    auto* constrainer = editor->getConstrainer();

    if (constrainer == nullptr)
        return;

    const auto border = window.getContentComponentBorder();
    const auto bar = getLookAndFeel().getDefaultMenuBarHeight();
    const auto sides = border.getLeft() + border.getRight();

    window.setResizeLimits (jmax (10, constrainer->getMinimumWidth() + sides),
                            jmax (10, constrainer->getMinimumHeight() + banner + bar + 4),
                            constrainer->getMaximumWidth() + sides,
                            constrainer->getMaximumHeight() + banner + bar + 4);
}

void MainContent::inputMutedChanged (bool muted)
{
    notificationReady = true;
    notificationArea.setVisible (true);
    notificationArea.showsWarning = muted;
    notificationArea.label.setText (muted ? "Input muted to avoid feedback" : "", dontSendNotification);
    notificationArea.repaint();

    if (editor == nullptr)
        return;

    const auto banner = bannerHeight (muted);
    const auto size = getLocalArea (editor.get(), editor->getLocalBounds());

    applyResizeLimits (banner);
    setSize (size.getWidth(), size.getHeight() + banner);
    resized();
    notificationArea.resized();
}

void MainContent::valueChanged (Value& value)
{
    inputMutedChanged ((bool) value.getValue());
}

void MainContent::buttonClicked (Button*)
{
    if (auto& openSettings = window.holder->audioSettingsClicked)
        openSettings();
}

void MainContent::componentMovedOrResized (Component&, bool, bool wasResized)
{
    // A move alone is this component centring the editor in a window larger than it.
    if (editor == nullptr || ! wasResized)
        return;

    // Until the banner is placed (notificationReady) resized() gives the editor the whole area, so adding
    // the banner's height here would grow the editor, and with it the banner, without end.
    const auto size = getLocalArea (editor.get(), editor->getLocalBounds());
    const auto shown = notificationReady && notificationArea.showsWarning;
    const auto banner = bannerHeight (shown);

    if (getWidth() != size.getWidth() || getHeight() != size.getHeight() + banner)
    {
        setSize (size.getWidth(), size.getHeight() + banner);
    }
    else if (shown && (notificationArea.getHeight() != banner || editor->getY() != banner))
    {
        // A resize from outside (the window manager) can leave this component at exactly the size the editor
        // settled on, so no layout follows by itself: the banner would keep the height it had for the old
        // editor and push the editor's bottom out of the window.
        resized();
        notificationArea.resized();
    }
}

void MainContent::resized()
{
    const auto whole = getLocalBounds();
    auto r = whole;

    if (editor == nullptr)
        return;

    applyResizeLimits (bannerHeight (notificationReady && notificationArea.showsWarning));

    if (notificationReady)
    {
        if (! notificationArea.showsWarning)
            notificationArea.setBounds (0, 0, 1, 1);
        else
            notificationArea.setBounds (r.removeFromTop (jmin (r.getHeight(), bannerHeight (true))));
    }

    if (whole != areaTheEditorDeclined)
    {
        // Through the editor's own transform and constrainer, so that a scaled editor keeps its scale.
        const auto position = r.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());
        const auto pass = ++layoutPasses;
        editor->setBoundsConstrained (editor->getLocalArea (this, r.toFloat()).withPosition (position).toNearestInt());

        const auto taken = getLocalArea (editor.get(), editor->getLocalBounds());
        areaTheEditorDeclined = taken.getWidth() < r.getWidth() || taken.getHeight() < r.getHeight() ? whole : Rectangle<int>();

        // The editor's answer laid this component out again (it shrank it to the editor's size, or gave the
        // banner another height), and that layout placed everything: this one's area is out of date.
        if (pass != layoutPasses)
            return;
    }

    centreEditorIn (r);
}

void MainContent::centreEditorIn (Rectangle<int> area)
{
    const auto current = getLocalArea (editor.get(), editor->getLocalBounds());
    const auto wanted = Point<int> (area.getX() + jmax (0, (area.getWidth() - current.getWidth()) / 2),
                                    area.getY() + jmax (0, (area.getHeight() - current.getHeight()) / 2));

    if (wanted != current.getPosition())
        editor->setTopLeftPosition (wanted.toFloat().transformedBy (editor->getTransform().inverted()).roundToInt());
}

void MainContent::paint (Graphics& g)
{
    g.fillAll (surroundColour);
}

//==============================================================================
MainContent::NotificationArea::NotificationArea (Button::Listener* settingsListener)
{
    setOpaque (false);
    label.setColour (Label::textColourId, Colours::black);
    settingsButton.addListener (settingsListener);
    addAndMakeVisible (label);
    addAndMakeVisible (settingsButton);
}

void MainContent::NotificationArea::paint (Graphics& g)
{
    if (showsWarning)
        g.fillAll (Colour (250, 250, 210));
}

void MainContent::NotificationArea::resized()
{
    const auto inset = (int) ((float) getHeight() * 0.1f);
    auto inner = getLocalBounds().reduced (inset);

    if (showsWarning)
    {
        const auto buttonWidth = jmin (inner.getWidth(), (int) (3.3f * (float) inner.getHeight()));
        settingsButton.setBounds (inner.removeFromRight (buttonWidth));
    }

    label.setBounds (inner);
    label.setFont (Font (0.7f * (float) inner.getHeight()));
}
} // namespace juce
