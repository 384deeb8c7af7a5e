#include "TessikStandaloneFilterWindow.h"

namespace juce
{
namespace
{
const char* const windowXKey = "windowX";
const char* const windowYKey = "windowY";
constexpr float bannerShareOfEditorHeight = 0.04f;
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

    auto x = unsetPosition, y = unsetPosition;

    if (auto* props = holder->settings.get())
    {
        x = props->getIntValue (windowXKey, unsetPosition);
        y = props->getIntValue (windowYKey, unsetPosition);
    }

    if (x == unsetPosition || y == unsetPosition)
        centreWithSize (getWidth(), getHeight());
    else
        setBoundsConstrained ({ x, y, getWidth(), getHeight() });

    if (holder->processor != nullptr)
        if (auto* editor = holder->processor->getActiveEditor())
            setResizable (editor->isResizable(), false);
}

TessikStandaloneFilterWindow::~TessikStandaloneFilterWindow()
{
    if (auto* props = holder->settings.get())
    {
        props->setValue (windowXKey, getX());
        props->setValue (windowYKey, getY());
    }

    holder->player.setProcessor (nullptr);
    clearContentComponent();
    holder = nullptr;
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
}

void TessikStandaloneFilterWindow::closeButtonPressed()
{
    holder->savePluginState();
    JUCEApplicationBase::quit();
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

void MainContent::componentMovedOrResized (Component&, bool, bool)
{
    if (editor == nullptr)
        return;

    // Until the banner is placed (notificationReady) resized() gives the editor the whole area, so adding
    // the banner's height here would grow the editor, and with it the banner, without end.
    const auto size = getLocalArea (editor.get(), editor->getLocalBounds());
    setSize (size.getWidth(), size.getHeight() + bannerHeight (notificationReady && notificationArea.showsWarning));
}

void MainContent::resized()
{
    auto r = getLocalBounds();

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

    // Through the editor's own transform and constrainer, so that a scaled editor keeps its scale.
    const auto position = r.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());
    editor->setBoundsConstrained (editor->getLocalArea (this, r.toFloat()).withPosition (position).toNearestInt());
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
