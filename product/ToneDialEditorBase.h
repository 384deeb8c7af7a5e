#pragma once

#include <JuceHeader.h>

#include <cmath>
#include <map>
#include <memory>

#include "dsp/cab/CustomImpulseResponse.h"
#include "modules/QV_core/editor/TessikEditorBase.h"
#include "modules/QV_core/platform/RegularFile.h"
#include "modules/QV_core/processor/QVIdentifiers.h"
#include "modules/QV_core/settings/SettingsManager.h"
#include "modules/QV_core/ui/Buttons.h"
#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/GuiStateListener.h"
#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/Indicators.h"
#include "modules/QV_core/ui/Knobs.h"
#include "modules/QV_core/ui/ListenerHelpers.h"
#include "modules/QV_core/ui/LookAndFeels.h"
#include "modules/QV_core/ui/PopupWindows.h"
#include "modules/QV_core/ui/ResamplingThread.h"
#include "modules/QV_core/ui/Sliders.h"
#include "modules/QV_core/ui/SvgWidgets.h"
#include "modules/QV_core/ui/ValuePopup.h"
#include "product/CabIRDropDownMenu.h"
#include "product/CabMenuButton.h"
#include "product/CustomIrDropdownItem.h"
#include "product/ToneDialProcessorBase.h"
#include "product/WendrelComboBox.h"

namespace tonedial
{
/** A full-canvas (2430 x 1740) transparent picture with one asset drawn into a rectangle of it, so that a
    lamp can be laid over the whole face like the other lit pictures; kept as the piece of the canvas that
    the asset covers (qv::canvasPlacementOf). */
juce::Image fullCanvasLamp (const juce::String& assetName, juce::Rectangle<float> area);

/** The start width kept inside 90 % of the display's user-area height (at that ratio of height to width) and
    no wider than the user area. */
int clampStartWidth (int width, juce::Rectangle<int> userArea, float heightToWidthRatio);
} // namespace tonedial

/** The product family's amplifier face on the maker's editor: main knob, power switch, up to two switches
    with their pedal lamps, an optional background LED and power lamp, input and output faders with
    meters, menu and cabinet buttons, and the error popups, at any of the allowed sizes. A product decides
    through its Config which optional parts exist; every operation checks the same flag first.

    Names is the product's text table, Colours its colour scheme.
*/
template <typename Names, typename Colours>
class ToneDialEditorBase : public TessikEditorBase,
                           public juce::Timer,
                           public juce::ComponentListener,
                           public juce::ValueTree::Listener
{
public:
    using Switch = SilverSwitchButton<Colours>;
    using SwitchFactory = std::shared_ptr<IComponentFactory<Switch>>;

    struct Config
    {
        bool hasBackgroundLed = false;
        bool hasPowerLamp = false;
        bool powerLampShowsKnobRange = false;
        bool pedalLampsShowOffImage = false;
        bool hasSwitch1 = true;
        bool hasSwitch2 = true;
        bool hasPedalLamp1 = true;
        bool hasPedalLamp2 = true;
        bool pedalLamp1NeedsPower = true;
        bool fadeLampsOnPowerOff = false;
        bool pedalLampsClickable = false;
        juce::int32 backgroundLedFadeTicks = 47;
        juce::int32 powerLampFadeInTicks = 52;
        juce::int32 powerLampFadeOutTicks = 32;
        juce::int32 powerLampFadeInDelayTicks = 5;
        juce::int32 powerLampFadeOutDelayTicks = 0;
        juce::String pedalLamp1OnName, pedalLamp1OffName;
        juce::Image pedalLamp1OnImage, pedalLamp1OffImage;
        juce::String switch1UpName, switch1DownName;
        juce::String pedalLamp2OnName, pedalLamp2OffName;
        juce::Image pedalLamp2OnImage, pedalLamp2OffImage;
        juce::String switch2UpName, switch2DownName;
        SwitchFactory switch1Factory, switch2Factory;
        juce::int32 numCabs = 3;
        float valueLabelAlpha = 0.5f;
    };

    ToneDialEditorBase (ToneDialProcessorBase& processorToEdit, Config configToUse,
                        std::unique_ptr<BypassButton<Colours>> productPowerButton, std::unique_ptr<BypassLed> productPowerLamp)
        : TessikEditorBase (processorToEdit, processorToEdit.parameters, true, true),
          productProcessor (processorToEdit),
          cabMenu (configToUse.numCabs),
          knobValueLabel (valueLabel (configToUse.valueLabelAlpha)),
          powerButton (std::move (productPowerButton)),
          powerLamp (std::move (productPowerLamp)),
          inputValueLabel (valueLabel (configToUse.valueLabelAlpha)),
          outputValueLabel (valueLabel (configToUse.valueLabelAlpha)),
          config (std::move (configToUse)),
          productGuiStateListener (processorToEdit.guiState, productGuiStateFunctions, GuiStateListener::Delivery::onMessageThread)
    {
        juce::Logger::writeToLog ("ToneDialEditorBase constructor");
        auto width = productProcessor.uiWidth.load();

        baseWidth = 2430;
        baseHeight = 1740;
        supportedSizes = getProportionalSizes (486, 4860);
        supportedSizes.removeAllInstancesOf ({ 891, 638 });
        supportedSizes.removeAllInstancesOf ({ 1782, 1276 });
        heightToWidthRatio = 1740.0f / 2430.0f;

        // The look belongs to this window alone: a process-wide default would be taken from every other
        // open editor when this one closes.
        baseLookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::black);

        if (const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            width = tonedial::clampStartWidth (width, primary->userArea, heightToWidthRatio);

        aboutWindow.titleLabel.setText ("Tonedial - RZT 450 Gnarler", juce::dontSendNotification);

        addAndMakeVisible (background);
        background.toBack();

        if (config.hasSwitch1 && config.switch1Factory != nullptr)
            switch1 = config.switch1Factory->create();
        if (config.hasPedalLamp1)
            pedalLamp1 = std::make_unique<PedalLampIndicator> (config.pedalLamp1OnImage, config.pedalLampsShowOffImage,
                                                               config.pedalLampsClickable, config.pedalLamp1OffImage);
        if (config.hasSwitch2 && config.switch2Factory != nullptr)
        {
            switch2 = config.switch2Factory->create();
            if (config.hasPedalLamp2)
                pedalLamp2 = std::make_unique<PedalLampIndicator> (config.pedalLamp2OnImage, config.pedalLampsShowOffImage,
                                                                   config.pedalLampsClickable, config.pedalLamp2OffImage);
        }

        setLookAndFeel (&baseLookAndFeel);
        // The veil's own darkness: an opacity on the component would multiply it (0.85 x 0.8 = 68 %).
        veil.alpha = 0.85f;
        veil.repaint();

        initEditor();

        initLEDImageState();
        getDisplayDetailsUpdate();

        // A host restores state on a thread of its own, while this window may be closing: the refresh
        // rebuilds components, so it runs later on the message thread, and only while the window exists.
        productProcessor.onSetStateUpdate = [safeThis = juce::Component::SafePointer<ToneDialEditorBase> (this)] {
            juce::MessageManager::callAsync ([safeThis] {
                if (safeThis != nullptr)
                    safeThis->refreshAfterStateRestore();
            });
        };
        updateIrButtonIcon();
        startTimerHz (30);
        fetchIRNamesInDirectory();

        addAndMakeVisible (irComboBox);
        irComboBox.getParentWidth = [this] { return getWidth(); };
        irComboBox.getNumCabs = [this] { return (int) config.numCabs; };
        irComboBox.setLookAndFeel (&micSelectorLookAndFeel);
        irComboBox.setOpaque (false);
        micSelectorLookAndFeel.getReferenceHeight = [this] { return getHeight(); };
        micSelectorLookAndFeel.getReferenceWidth = [this] { return getWidth(); };
        micSelectorLookAndFeel.isCustomIrActive = [this] { return cabMenu.loadIrButton.getToggleState(); };

        followChannelCounts();
        placeComponents();

        setupCabIrComboBox();
        if (productProcessor.cabIrValue.load() == tonedial::customCabinet)
            loadExternalIR (productProcessor.getCustomIRPath(), false);

        WebsiteNewsManager::checkWebsiteNewsAsync (websiteNewsManager);

        // Channel counts change on the host's threads: the editor's followers run on the message thread.
        for (const auto* id : { &ToneDialProcessorBase::inputPeakLId, &ToneDialProcessorBase::inputPeakRId,
                                &ToneDialProcessorBase::postGatePeakLId, &ToneDialProcessorBase::outputPeakLId,
                                &ToneDialProcessorBase::outputPeakRId, &TessikProcessorBase::monoInputModeId,
                                &TessikProcessorBase::numInputChannelsId, &TessikProcessorBase::numOutputChannelsId })
            productGuiStateFunctions[*id] = [this, property = *id] (const juce::var&) {
                valueTreePropertyChanged (productProcessor.guiState, property);
            };
        productGuiStateFunctions[ToneDialProcessorBase::showReferenceImageId] = [this] (const juce::var& value) {
            if (! isRetina && (bool) value)
                setDisplayScaleForAllComponents();
            repaint();
        };
        addComponentListener (this);
        tunerPopup.addComponentListener (this);

        resampledComponents.add (powerButton.get());
        resampledComponents.add (&background);
        if (config.hasSwitch1 && switch1 != nullptr)
            resampledComponents.add (switch1.get());
        if (config.hasBackgroundLed)
            resampledComponents.add (&backgroundLed);
        if (config.hasSwitch2 && switch2 != nullptr)
            resampledComponents.add (switch2.get());
        if (config.hasPowerLamp && powerLamp != nullptr)
            resampledComponents.add (powerLamp.get());
        resamplingThread = std::make_unique<ResamplingThread> (resampledComponents, "Main Resampling Thread");

        setRetinaValueForAllComponents();
        setDisplayScaleForAllComponents();

        powerParameterListener = std::make_unique<ParameterListener> (
            valueTreeState.getParameter ("Bypass"),
            [safeThis = juce::Component::SafePointer<ToneDialEditorBase> (this)] (float) {
                juce::MessageManager::callAsync ([safeThis] {
                    if (safeThis == nullptr)
                        return;
                    safeThis->onPowerButtonClick();
                    safeThis->refreshPedalLedState();
                });
            },
            true);

        setSizeWithW ((float) width);
        setResizable (true, true);
        setResizeLimits (486, (int) (486.0f * heightToWidthRatio), 4860, (int) (4860.0f * heightToWidthRatio));

        restack();
    }

    ~ToneDialEditorBase() override
    {
        juce::Logger::writeToLog ("ToneDialEditorBase destructor");
        removeComponentListener (this);
        tunerPopup.removeComponentListener (this);
        irComboBox.hidePopup();
        irComboBox.setLookAndFeel (nullptr);
        productProcessor.onSetStateUpdate = [] {};
        stopTimer();
        setLookAndFeel (nullptr);
    }

    //==============================================================================
    // Accessibility (the product replaces the focus order and adds its own controls' texts).
    virtual void setAccessibilityTexts()
    {
        const auto& names = *productNames;
        if (config.hasSwitch1 && switch1 != nullptr)
            applyTexts (*switch1, names.pedal1Texts);
        if (config.hasSwitch2 && switch2 != nullptr)
            applyTexts (*switch2, names.pedal2Texts);
        applyTexts (menuButton, names.menuTexts);
        applyTexts (mainKnob, names.gainTexts);
        applyTexts (*powerButton, names.powerTexts);
        applyTexts (cabMenuButton, names.cabMenuTexts);
        applyTexts (irComboBox, names.cabMenuTexts);
        applyTexts (inputFader, names.inputLevelTexts);
        applyTexts (outputFader, names.outputLevelTexts);
    }

    virtual void setAccessibilityFocusOrder()
    {
        mainKnob.setExplicitFocusOrder (1);
        powerButton->setExplicitFocusOrder (2);
        if (config.hasSwitch1 && switch1 != nullptr)
            switch1->setExplicitFocusOrder (3);
        if (config.hasSwitch2 && switch2 != nullptr)
            switch2->setExplicitFocusOrder (4);
        inputFader.setExplicitFocusOrder (5);
        outputFader.setExplicitFocusOrder (6);
        startRecordingButton.setExplicitFocusOrder (7);
        recordingFolderButton.setExplicitFocusOrder (8);
        metronomeButton.setExplicitFocusOrder (9);
        tunerButton.setExplicitFocusOrder (10);
        irComboBox.setExplicitFocusOrder (11);
        menuButton.setExplicitFocusOrder (12);
    }

    int getControlParameterIndex (juce::Component& control) override
    {
        const char* id = nullptr;
        if (&control == &mainKnob)
            id = "Amp-Gain";
        else if (&control == &inputFader)
            id = "Input-Volume";
        else if (&control == &outputFader)
            id = "Output-Volume";
        else if (&control == &gateSettingsWindow.gateSettingsComponent->thresholdSlider)
            id = "Gate-Threshold";
        else if (&control == powerButton.get())
            id = "Bypass";
        if (id == nullptr)
            return -1;
        const auto* parameter = valueTreeState.getParameter (id);
        return parameter != nullptr ? parameter->getParameterIndex() : -1;
    }

    //==============================================================================
    // Layout.
    virtual void placeSkeuomorphicComponents()
    {
        const auto W = (float) getWidth(), H = (float) getHeight();
        const auto place = [W, H] (FloatPrecisionPositioner& c, float x, float y, float w, float h) {
            c.setBoundsFloat (x * W, y * H, w * W, h * H);
        };
        place (*powerButton, 0.2572016f, 0.4494253f, 0.1283951f, 0.2068966f);
        if (config.hasPowerLamp && powerLamp != nullptr)
            place (*powerLamp, 0.3185185f, 0.3758621f, 0.3082305f, 0.3873563f);
        if (config.hasPedalLamp1 && pedalLamp1 != nullptr)
            place (*pedalLamp1, 0.3275720f, 0.2913793f, 0.3032922f, 0.3770115f);
        if (config.hasSwitch1 && switch1 != nullptr)
            place (*switch1, 0.5654321f, 0.4258621f, 0.0683128f, 0.1344828f);
        if (config.hasSwitch2 && switch2 != nullptr)
            place (*switch2, 0.5654321f, 0.4258621f, 0.0683128f, 0.1344828f);
        if (config.hasSwitch2 && config.hasPedalLamp2 && pedalLamp2 != nullptr)
            place (*pedalLamp2, 0.3275720f, 0.2913793f, 0.3032922f, 0.3770115f);
        if (config.hasBackgroundLed)
            place (backgroundLed, 0.0f, 0.0f, 1.0f, 0.2568966f);
        place (mainKnob, 0.6802469f, 0.3649425f, 0.2469136f, 0.3448276f);
    }

    virtual void placeNonSkeuomorphicComponents()
    {
        const auto W = (float) getWidth(), H = (float) getHeight();
        const auto by = getButtonCenterY(), my = getMeterCenterY();
        const auto inX = getInputMeterX(), outX = getOutputMeterX();

        const auto hc = 0.0473f * H, wc = 1.076f * hc;
        cabMenuButton.setBoundsFloat (0.905f * W - wc / 2.0f, by - hc / 2.0f, wc, hc);
        irComboBox.setBoundsFloat (0.905f * W - wc / 2.0f, by - hc / 2.0f, wc, hc);

        const auto hm = 0.053f * H, wm = 1.0732f * hm;
        menuButton.setBoundsFloat (0.957f * W - wm / 2.0f, by - hm / 2.0f, wm, hm);

        // A meter bar is 0.6 % of the height (3.5 pixels at 810 x 580): a stereo pair fills the rail's meter
        // slot, a mono bar sits in its middle.
        const auto mw = 0.179f * W, mh = meterHeightShare * H, a = 0.365f * mh;
        const auto stereoLeftY = (float) ((double) my - 2.0 * (double) a - 0.465 * (double) mh);
        const auto rightY = (float) ((double) my + (double) a + 0.165 * (double) mh);
        inputMeterL.setBoundsFloat (inX, inputIsStereo ? stereoLeftY : my - a, mw, mh);
        inputMeterR.setBoundsFloat (inX, rightY, mw, mh);
        outputMeterL.setBoundsFloat (outX, outputIsStereo ? stereoLeftY : my - 0.5f * mh, mw, mh);
        outputMeterR.setBoundsFloat (outX, rightY, mw, mh);

        const auto X = 0.0285f * H;
        const auto labelFont = (*productFonts)[1].withHeight (X);
        for (auto [label, x] : { std::pair<UnidialLabel*, float> { &inputLabel, inX }, { &outputLabel, outX } })
        {
            label->setBoundsFloat (x - 0.25f * X - 3.0f * X, my - X / 2.0f, 3.0f * X, X);
            label->setFont (labelFont);
        }

        const auto fw0 = 0.92f * mw, fw = 1.08f * fw0, fh = 0.035f * H, fy = my - 0.36f * fh;
        inputFader.setBoundsFloat (inX - 0.04f * fw0, fy, fw, fh);
        outputFader.setBoundsFloat (outX - 0.04f * fw0, fy, fw, fh);

        const auto s = 1.3f * fh;
        for (auto* label : { &inputValueLabel, &outputValueLabel, &knobValueLabel })
        {
            label->labelWidth = 1.76f * s;
            label->labelHeight = s;
            label->labelLift = 0.2f * s;
        }

        const auto pw = 0.4f * W, ph = 0.48f * pw;
        for (auto* popup : { &fileTooLargePopup, &unsupportedFileTypePopup, &couldNotReadFilePopup })
            if (popup->isVisible())
                popup->setBoundsFloat (W / 2.0f - pw / 2.0f, H / 2.0f - ph / 2.0f, pw, ph);
    }

    float getButtonCenterY() const override { return getMeterCenterY() - 0.005f * (float) getHeight(); }
    virtual float getMeterCenterY() const { return 0.948f * (float) getHeight(); }
    /** The height of one meter bar as a share of the editor's height. */
    static constexpr float meterHeightShare = 0.006f;
    virtual float getInputMeterX() const { return 0.1097f * (float) getWidth(); }
    virtual float getOutputMeterX() const { return 0.362f * (float) getWidth(); }

    void placeComponents() override
    {
        burgerMenuWidthFactor = 0.3f;
        burgerMenuTopFactor = 0.57f;
        productProcessor.uiWidth.store (getWidth());

        const auto W = getWidth();
        background.setBoundsFloat (0.0f, 0.0f, (float) W, (float) getHeight());
        placeSkeuomorphicComponents();
        placeNonSkeuomorphicComponents();

        if (! isRetina)
        {
            setDisplayScaleForAllComponents();
            toggleResamplingFinishedFlag (false);
            if (resamplingThread != nullptr && (lastPlacedRetina != isRetina || lastPlacedWidth != W || firstPlacement))
            {
                resamplingThread->run();
                firstPlacement = false;
            }
            toggleResamplingFinishedFlag (true);
            repaint();
        }

        lastPlacedRetina = isRetina;
        lastPlacedWidth = W;
    }

    void setBitmapSizeAndOffset() override { bitmapWidth = 2430; }

    void setRetinaValueForAllComponents() override
    {
        for (auto* component : resampledComponents)
            if (component != nullptr)
                component->setIsRetina (isRetina);
    }

    void setDisplayScaleForAllComponents() override
    {
        const auto scale = (double) getWidth() / 2430.0;
        for (auto* component : resampledComponents)
            if (component != nullptr)
                component->setUIScale (scale);
        powerButton->setUIScale (scale * 1.005);
        toggleResamplingFinishedFlag (false);
    }

    void toggleResamplingFinishedFlag (bool finished)
    {
        for (auto* component : resampledComponents)
            if (component != nullptr)
                component->setResamplingFinished (finished);
    }

    //==============================================================================
    // Timer, lamps and meters.
    /** Ticks at 30 Hz only while something on the face moves (a lamp fades, a meter changed, the tuner is
        open, the standalone setup is due); otherwise it stops, and whatever starts such a change calls
        keepTicking(). */
    void timerCallback() override
    {
        getTunerPitch();
        if (powerLampFading)
            stepPowerLampFade();
        if (config.hasBackgroundLed && backgroundLedFading)
            stepBackgroundLedFade();
        checkCustomIRErrors();
        displayDetailsTimerCallback();

        // The standalone window is on the desktop by the first tick, so its host can be found now; a set-up made
        // before (the settings page asked for first) is not made again: that would pull the device page out from
        // under whoever holds its controls.
        if (isStandalone && ! standaloneSettingsSetUp)
        {
            setUpStandaloneSettingsOnce();
            grabKeyboardFocus();
        }

        const auto metersMoved = repaintChangedMeters() > 0;
        if (! metersMoved && ! needsTicks())
            stopTimer();
    }

    /** Starts the 30 Hz tick when it rests. */
    void keepTicking()
    {
        if (! isTimerRunning())
            startTimerHz (30);
    }

    /** Whether anything but the meters still needs the tick. */
    bool needsTicks() const
    {
        return tunerPopup.isVisible() || powerLampFading || (config.hasBackgroundLed && backgroundLedFading)
               || (isStandalone && ! standaloneSettingsSetUp);
    }

    /** The meters follow the processor's peaks on every change (several a tick of its meters), but are
        drawn here, once a tick and only where the bar, the clip light or the state moved: a window that
        plays costs the interface thread little, and a meter that did not move nothing. How many repainted. */
    int repaintChangedMeters()
    {
        int repainted = 0;
        for (auto* meter : { &inputMeterL, &inputMeterR, &outputMeterL, &outputMeterR })
            repainted += meter->repaintIfChanged() ? 1 : 0;
        repainted += gateSettingsWindow.gateSettingsComponent->levelMeter.repaintIfChanged() ? 1 : 0;
        return repainted;
    }

    void initLEDImageState()
    {
        setPowerLedColor (knobPosition());
        const bool lit = isPowerOn();
        const float alpha = lit ? 1.0f : 0.0f;
        setPowerLedAlpha (alpha);
        if (config.hasBackgroundLed)
            backgroundLed.setAlpha (alpha);
        refreshPedalLedState();
        backgroundLedFading = false;
        powerLampFading = false;
        powerLampStep = lit ? config.powerLampFadeOutTicks : 0;
        backgroundLedStep = lit ? config.backgroundLedFadeTicks : 0;
    }

    virtual void setPowerLedAlpha (float alpha)
    {
        if (config.hasPowerLamp && powerLamp != nullptr)
            powerLamp->setAlpha (alpha);
    }

    virtual void setPowerLedColor (float position)
    {
        if (! config.hasPowerLamp || ! config.powerLampShowsKnobRange || powerLamp == nullptr)
            return;
        const auto& state = productProcessor.guiState;
        const auto crossOver2 = (float) state.getProperty (ToneDialProcessorBase::crossOver2Id, 0.6f);
        const auto crossOver1 = (float) state.getProperty (ToneDialProcessorBase::crossOver1Id, 0.3f);
        powerLamp->currentFrame = position >= crossOver2 ? 2 : (position >= crossOver1 ? 1 : 0);
        powerLamp->repaint();
    }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (property == ToneDialProcessorBase::inputPeakLId || property == ToneDialProcessorBase::inputPeakRId
            || property == ToneDialProcessorBase::postGatePeakLId || property == ToneDialProcessorBase::outputPeakLId
            || property == ToneDialProcessorBase::outputPeakRId)
        {
            const auto peak = [&tree] (const juce::Identifier& id) { return (float) tree.getProperty (id); };
            setMeterLevels (peak (ToneDialProcessorBase::inputPeakLId), peak (ToneDialProcessorBase::inputPeakRId),
                            peak (ToneDialProcessorBase::outputPeakLId), peak (ToneDialProcessorBase::outputPeakRId),
                            peak (ToneDialProcessorBase::postGatePeakLId));
            // The meters are drawn on the tick; a tick that finds nothing moved stops it again.
            keepTicking();
        }
        else if (property == TessikProcessorBase::monoInputModeId || property == TessikProcessorBase::numInputChannelsId
                 || property == TessikProcessorBase::numOutputChannelsId)
        {
            followChannelCounts();
            placeComponents();
        }
    }

    virtual void setMeterLevels (float inL, float inR, float outL, float outR, float postGateL)
    {
        for (auto [meter, value] : { std::pair<LevelMeter<Colours>*, float> { &inputMeterL, inL }, { &inputMeterR, inR },
                                     { &outputMeterL, outL }, { &outputMeterR, outR } })
            applyMeterLevel (*meter, value);
        applyMeterLevel (gateSettingsWindow.gateSettingsComponent->levelMeter, postGateL);
    }

    /** One meter's rule: instant rise, 5 % decay per call, clip light held for 60 calls from 0 dBFS. The
        timer draws the result (repaintChangedMeters). */
    template <typename Meter>
    static void applyMeterLevel (Meter& meter, float value)
    {
        if (! meter.isActive || meter.meterLevel == value)
            return;
        meter.meterLevel = value > meter.meterLevel ? value : 0.95f * meter.meterLevel;
        if (value > 0.0f)
        {
            const auto decibels = 20.0f * std::log10 (value);
            if (decibels > -100.0f && decibels >= 0.0f)
            {
                meter.clipHoldCount = 60;
                meter.clipLit = true;
            }
        }
        if (meter.clipHoldCount > 0)
            --meter.clipHoldCount;
        else
        {
            meter.clipHoldCount = 0;
            meter.clipLit = false;
        }
    }

    void refreshPedalLedState()
    {
        const bool lit = isPowerOn();
        if (config.hasSwitch1 && config.hasPedalLamp1 && switch1 != nullptr && pedalLamp1 != nullptr)
        {
            pedalLamp1->isLampOn = switch1->getToggleState() && (lit || ! config.pedalLamp1NeedsPower);
            pedalLamp1->repaint();
        }
        if (config.hasSwitch2 && config.hasPedalLamp2 && switch2 != nullptr && pedalLamp2 != nullptr)
        {
            pedalLamp2->isLampOn = lit && switch2->getToggleState();
            pedalLamp2->repaint();
        }
    }

    //==============================================================================
    // Wiring.
    void connectComponents() override
    {
        connectButton (powerAttachment, powerButton.get(), { "Bypass", 2 });
        connectSlider (knobAttachment, &mainKnob, { "Amp-Gain", 1 });
        connectSlider (outputAttachment, &outputFader, { "Output-Volume", 1 });
        connectSlider (inputAttachment, &inputFader, { "Input-Volume", 1 });
    }

    void setLambdas() override
    {
        menuButton.onClick = [this] {
            if (burgerMenu.isVisible())
                hideBurgerDropDownMenu();
            else
                showBurgerDropDownMenu();
        };

        irComboBox.onShowPopup = [this] {
            if (burgerMenu.isVisible())
                burgerMenu.setVisible (false);
            updatePressListening();
        };
        irComboBox.onPopupClosed = [this] { updatePressListening(); };
        // The box lies invisibly over the cabinet button: the button lights as if the pointer were on it.
        irComboBox.onMouseEnter = [this] { cabMenuButton.setHovered (true); };
        irComboBox.onMouseExit = [this] { cabMenuButton.setHovered (false); };

        // Both settings windows offer "Show values"; the stored choice applies from the start.
        const auto showValuePopups = [] (bool show) {
            QVPopupLabelKnob::shouldDisplayPopupLabels = show;
            PopupLabelSlider::shouldDisplayPopupLabels = show;
        };
        const bool storedShow = ! SettingsManager::getInstance()->getBoolSettingFor (VALUE_POPUPS_OFF);
        if (isStandalone)
        {
            standaloneSettingsWindow.settingsComponent.setValuePopupsStatus = showValuePopups;
            standaloneSettingsWindow.settingsComponent.setValuePopupsStatus (storedShow);
        }
        preferencesWindow.preferencesComponent->settingsComponent.setValuePopupsStatus = showValuePopups;
        preferencesWindow.preferencesComponent->settingsComponent.setValuePopupsStatus (storedShow);

        for (auto* popup : { &fileTooLargePopup, &unsupportedFileTypePopup, &couldNotReadFilePopup })
        {
            popup->onWindowOpen = [this] { showVeil(); };
            popup->onWindowClose = [this] { hideVeil(); };
        }

        powerButton->onClick = [this] {
            onPowerButtonClick();
            refreshPedalLedState();
        };
        if (config.hasSwitch1 && switch1 != nullptr)
        {
            switch1->onClick = [this] { refreshPedalLedState(); };
            if (config.hasPedalLamp1 && config.pedalLampsClickable && pedalLamp1 != nullptr)
                pedalLamp1->onClick = [this] { switch1->triggerClick(); };
        }
        if (config.hasSwitch2 && switch2 != nullptr)
        {
            switch2->onClick = [this] { refreshPedalLedState(); };
            if (config.hasPedalLamp2 && config.pedalLampsClickable && pedalLamp2 != nullptr)
                pedalLamp2->onClick = [this] { switch2->triggerClick(); };
        }
        mainKnob.onValueChangeExtra = [this] { setPowerLedColor (knobPosition()); };
        setCabinetLambdas();
    }

    void onVeilClickedExtra() override
    {
        for (QVPopupWindow* popup : { static_cast<QVPopupWindow*> (&gateSettingsWindow), static_cast<QVPopupWindow*> (&fileTooLargePopup),
                                      static_cast<QVPopupWindow*> (&unsupportedFileTypePopup),
                                      static_cast<QVPopupWindow*> (&couldNotReadFilePopup) })
            closePopupWindow (*popup);
    }

    void setWebsiteNewsUpdateIndicator (bool visible) override
    {
        menuButton.showNotificationDot = visible;
        menuButton.repaint();
        burgerMenu.seeOurProductsButton.showNotificationDot = visible;
        burgerMenu.seeOurProductsButton.repaint();
    }

    void onPowerButtonClick()
    {
        const bool lit = isPowerOn();
        if (lit || config.fadeLampsOnPowerOff)
        {
            powerLampFadingIn = lit;
            powerLampFading = true;
            backgroundLedFadingIn = lit;
            backgroundLedFading = true;
            keepTicking();
            return;
        }
        powerLampFading = false;
        backgroundLedFading = false;
        powerLampStep = 0;
        backgroundLedStep = 0;
        setPowerLedAlpha (0.0f);
        if (config.hasBackgroundLed)
            backgroundLed.setAlpha (0.0f);
    }

    bool needsPressesOutside() const override { return burgerMenu.isVisible() || irComboBox.isPopupActive(); }

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (burgerMenu.isVisible() && event.eventComponent != nullptr
            && event.eventComponent->getParentComponent() != &burgerMenu && event.eventComponent != &menuButton)
            hideBurgerDropDownMenu();

        // The press that opens the popup reaches this listener after the box has marked its popup open.
        const auto onDropDown = event.eventComponent == &irComboBox || irComboBox.isParentOf (event.eventComponent);
        if (irComboBox.isPopupActive() && ! onDropDown && findParentComponentByName (event.eventComponent, "menu") == nullptr
            && irComboBox.isPopupActive())
            irComboBox.hidePopup();
    }

    static juce::Component* findParentComponentByName (juce::Component* start, const juce::String& name)
    {
        for (auto* c = start; c != nullptr; c = c->getParentComponent())
            if (c->getName() == name)
                return c;
        return nullptr;
    }

    void componentVisibilityChanged (juce::Component& component) override
    {
        // The tuner's display is read on the tick while its popup shows.
        if (&component == &tunerPopup && tunerPopup.isVisible())
            keepTicking();
    }

    void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
    {
        if (&component == this && wasResized && irComboBox.isPopupActive())
            irComboBox.hidePopup();
    }

    void addAlwaysVisibleComponents() override
    {
        setAccessibilityTexts();
        setAccessibilityFocusOrder();
        if (config.hasPowerLamp && powerLamp != nullptr)
            addAndMakeVisible (*powerLamp);
        if (config.hasBackgroundLed)
            addAndMakeVisible (backgroundLed);
        for (auto* label : { &inputLabel, &outputLabel })
        {
            addAndMakeVisible (*label);
            label->setColour (juce::Label::textColourId, (*productColours)[76]);
        }
        addAndMakeVisible (menuButton);
        addAndMakeVisible (*powerButton);
        addAndMakeVisible (cabMenuButton);
        addAndMakeVisible (mainKnob);
        addChildComponent (knobValueLabel);
        mainKnob.valueLabel = &knobValueLabel;
        mainKnob.setMouseDragSensitivity (600);
        // By the face's 0 to 10 scale: a tenth per arrow, a hundredth with shift, a numbered mark per page.
        mainKnob.keySteps = { 0.01, 0.1, 1.0 };
        for (auto* label : { &knobValueLabel, &inputValueLabel, &outputValueLabel })
        {
            label->numDecimals = 1;
            label->trimTrailingZero = false;
        }
        if (config.hasSwitch1 && switch1 != nullptr)
            addAndMakeVisible (*switch1);
        if (config.hasPedalLamp1 && pedalLamp1 != nullptr)
            addAndMakeVisible (*pedalLamp1);
        if (config.hasSwitch2 && switch2 != nullptr)
            addAndMakeVisible (*switch2);
        if (config.hasSwitch2 && config.hasPedalLamp2 && pedalLamp2 != nullptr)
            addAndMakeVisible (*pedalLamp2);
        for (juce::Component* c : { static_cast<juce::Component*> (&inputMeterL), static_cast<juce::Component*> (&inputMeterR),
                                    static_cast<juce::Component*> (&outputMeterL), static_cast<juce::Component*> (&outputMeterR),
                                    static_cast<juce::Component*> (&inputFader), static_cast<juce::Component*> (&outputFader) })
            addAndMakeVisible (*c);
        addChildComponent (inputValueLabel);
        addChildComponent (outputValueLabel);
        inputFader.valueLabel = &inputValueLabel;
        outputFader.valueLabel = &outputValueLabel;

        menuButton.onMouseDownExtra = [this] { hideIrPopup(); };
        const auto closeMenus = [this] {
            hideBurgerDropDownMenu();
            hideIrPopup();
        };
        powerButton->onMouseDownExtra = closeMenus;
        if (config.hasSwitch1 && switch1 != nullptr)
            switch1->onMouseDownExtra = closeMenus;
        if (config.hasSwitch2 && switch2 != nullptr)
            switch2->onMouseDownExtra = closeMenus;
        tunerButton.additionalOnMouseDown = closeMenus;
        inputFader.additionalOnMouseDown = closeMenus;
        outputFader.additionalOnMouseDown = closeMenus;
        mainKnob.additionalOnMouseDown = closeMenus;
    }

    void addPopupComponents() override
    {
        addChildComponent (gateSettingsWindow);
        addChildComponent (couldNotReadFilePopup);
        addChildComponent (fileTooLargePopup);
        addChildComponent (unsupportedFileTypePopup);
    }

    /** What a state restore changes on the face; runs on the message thread. */
    virtual void refreshAfterStateRestore()
    {
        // A restore may have refused the custom impulse response: the next tick shows the error.
        keepTicking();
        updateIrButtonIcon();
        fetchIRNamesInDirectory();
        setupCabIrComboBox();
    }

    //==============================================================================
    // Cabinet button, impulse-response drop-down and the user's impulse responses.
    using CabMenu = CabIRDropDownMenu<Names, Colours>;
    using CabEntry = typename CabMenu::Button;

    /** Shows the processor's cabinet on the button and turns its menu entry on. */
    void updateIrButtonIcon()
    {
        const auto value = productProcessor.cabIrValue.load();
        juce::Logger::writeToLog ("Updating IR button icon");
        juce::Logger::writeToLog ("Cab IR value: " + juce::String (value));
        cabMenuButton.cabValue = value;
        cabMenuButton.repaint();
        updateCabMenuComponents (cabMenu.entryForCabinet (value));
    }

    /** Turns exactly `selected` on among the menu's entries (none when null). */
    void updateCabMenuComponents (CabEntry* selected)
    {
        for (auto* entry : cabMenu.entries())
            entry->setToggleState (entry == selected, juce::dontSendNotification);
        customIrItem.repaint();
        customIrItem.previousButton.repaint();
        customIrItem.nextButton.repaint();
    }

    /** Lists the WAV files beside the user's impulse response, when that file exists. */
    void fetchIRNamesInDirectory()
    {
        const auto path = productProcessor.getCustomIRPath();
        if (path.isEmpty())
            return;
        const juce::File file (path);
        customIrItem.customIrButton.setButtonText (file.getFileName());
        customIrFileExists = file.existsAsFile();
        if (! customIrFileExists)
            return;
        customIrFolder = file.getParentDirectory().getFullPathName();
        irFileNames = tonedial::listImpulseResponseFiles (file.getParentDirectory());
    }

    /** Builds the drop-down's items; while the editor is on screen only when a chooser pick asked for it. */
    void setupCabIrComboBox()
    {
        if (! irListNeedsRebuild && irComboBox.isShowing())
            return;
        irListNeedsRebuild = false;
        irComboBox.clear (juce::dontSendNotification);
        irComboBox.addCustomItem (1, cabMenu, "Dropdown", false, 0.1f);
        addExternalDropdownSection();
        irComboBox.addSectionHeading ("SEPARATOR");
        irComboBox.addCustomItem (3, cabMenu.noCabButton, "No Cab", false, 0.1f);
    }

    void addExternalDropdownSection()
    {
        if (productProcessor.getCustomIRPath().isEmpty())
            return;
        customIrItem.setEnabled (customIrFileExists);
        irComboBox.addCustomItem (2, customIrItem, "Custom IR", false, 0.1f);
        if (! customIrFileExists)
            return;

        const auto folderName = customIrFolder.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, true);
        const auto loadedName = customIrItem.customIrButton.getButtonText();
        irFolderMenu.clear();
        for (int k = 0; k < irFileNames.size(); ++k)
            irFolderMenu.addItem (firstFolderItemId + k, irFileNames[k] + (irFileNames[k] == loadedName ? "*" : ""), true, false);
        irComboBox.getRootMenu()->addSubMenu (folderName, irFolderMenu, true, nullptr, false, 0);
    }

    /** The drop-down id of the loaded file's folder entry; 3 when the folder list lacks it, -1 without a list. */
    int getSubmenuIdForIR() const
    {
        if (irFileNames.isEmpty())
            return -1;
        return irFileNames.indexOf (juce::File (productProcessor.getCustomIRPath()).getFileName()) + firstFolderItemId;
    }

    void openCustomIrFileBrowser()
    {
        auto start = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        if (const auto path = productProcessor.getCustomIRPath(); path.isNotEmpty())
            start = juce::File (path);
        irFileChooser->choose (*this, start, [safeThis = juce::Component::SafePointer<ToneDialEditorBase> (this)] (const juce::File& picked) {
            if (safeThis != nullptr && picked != juce::File())
                safeThis->customIrFilePicked (picked);
        });
    }

    /** Asks the processor for the impulse response at `path` and mirrors the result; keepItemList leaves
        the drop-down's items as they are (the popup is open). True when `path` is the custom impulse response
        afterwards, false when the processor refused it. */
    bool loadExternalIR (const juce::String& path, bool keepItemList)
    {
        juce::Logger::writeToLog ("Loading external IR (base editor): " + path);
        keepTicking(); // a refusal is shown on the next tick
        const juce::File current (productProcessor.getCustomIRPath());
        const auto differs = current.getFullPathName() != path;
        auto folderChanged = true;
        if (current.existsAsFile())
            folderChanged = current.getParentDirectory().getFullPathName() != juce::File (path).getParentDirectory().getFullPathName();

        auto loaded = false;
        if (differs)
        {
            loaded = productProcessor.setCustomIRPath (path);
            if (! loaded)
                refusedIrNames.addIfNotAlreadyThere (juce::File (path).getFileName());
        }
        if (folderChanged)
            fetchIRNamesInDirectory();
        if (! keepItemList)
            setupCabIrComboBox();
        if (! loaded && differs)
            return false;

        showCabinetChoice (tonedial::customCabinet);
        productProcessor.setCabIrValue (tonedial::customCabinet);
        irComboBox.setSelectedId (getSubmenuIdForIR(), juce::dontSendNotification);
        customIrItem.customIrButton.setButtonText (juce::File (path).getFileName());
        customIrItem.customIrButton.setToggleState (true, juce::dontSendNotification);
        return true;
    }

    /** Shows the first error the processor raised while loading a user's impulse response, once. */
    void checkCustomIRErrors()
    {
        // The refused files are named (the processor itself still holds the previous one); a refusal the
        // editor did not ask for (a restored state) names the processor's file.
        const auto refused = refusedIrNames.joinIntoString (", ");
        juce::String message;
        if (productProcessor.customIrLoadError.load())
        {
            // A restored state whose response was refused no longer names a file.
            const auto name = refused.isNotEmpty() ? refused : juce::File (productProcessor.getCustomIRPath()).getFileName();
            message = name.isNotEmpty() ? "Unable to load external IR: " + name : juce::String ("Unable to load external IR");
        }
        else if (productProcessor.customIrReadError.load())
            message = "Couldn't read file";
        else if (productProcessor.customIrTooLongError.load())
            message = "File too long";
        else if (productProcessor.customIrSilentError.load())
            message = "File holds no sound";
        else if (productProcessor.customIrFloat64Error.load())
            message = float64WavMessage;
        else if (productProcessor.customIrUnusableError.load())
            message = productProcessor.getCustomIrRefusalReason();
        else
            return;
        // The popup shows one line: the formats that are read say more than the name of a file that is not.
        if (refused.isNotEmpty() && ! productProcessor.customIrLoadError.load() && message != float64WavMessage)
            message << ": " << refused;

        showCustomIrErrorPopup (message);
        productProcessor.resetNeedsToDisplayCustomIrError();
        refusedIrNames.clear();
    }

    static constexpr const char* float64WavMessage = "64-bit float WAV not supported, use 16/24/32-bit WAV";

    void showCustomIrErrorPopup (const juce::String& message)
    {
        // The drop-down may still be open (an arrow stepped onto a refused file): it is a window over the
        // face and would cover the message and its OK button. It closes first and does not come back by
        // itself when the pointer leaves the arrow.
        customIrItem.prevNextPressed = false;
        hideIrPopup();
        couldNotReadFilePopup.messageLabel.setText (message, juce::dontSendNotification);
        openPopupWindow (couldNotReadFilePopup);
        placeComponents();
    }

    /** The actions of the cabinet menu's entries, the custom-IR row and the drop-down's choices. */
    void setCabinetLambdas()
    {
        customIrItem.setLambdas ([this] { return cabMenu.loadIrButton.getToggleState(); });

        struct BuiltIn
        {
            CabEntry* entry;
            int value, comboId;
        };
        for (const auto& choice : { BuiltIn { cabMenu.cab1Button.get(), tonedial::firstCabinet, 1 },
                                    BuiltIn { cabMenu.cab2Button.get(), tonedial::secondCabinet, 1 },
                                    BuiltIn { cabMenu.cab3Button.get(), tonedial::thirdCabinet, 1 },
                                    BuiltIn { &cabMenu.noCabButton, tonedial::noCabinet, 3 } })
            if (choice.entry != nullptr)
                choice.entry->onClick = [this, choice] { chooseBuiltInCabinet (*choice.entry, choice.value, choice.comboId); };

        cabMenu.loadIrButton.onClick = [this] {
            hideIrPopup();
            openCustomIrFileBrowser();
            setMenuCabinetValue (tonedial::customCabinet);
            updateCabMenuComponents (&cabMenu.loadIrButton);
        };

        customIrItem.nextButton.onClick = [this] { stepThroughFolder (true); };
        customIrItem.previousButton.onClick = [this] { stepThroughFolder (false); };
        customIrItem.onLeaveAfterPrevNext = [this] {
            irComboBox.hidePopup();
            setupCabIrComboBox();
            irComboBox.setSelectedId (getSubmenuIdForIR(), juce::dontSendNotification);
            // Reopened with the new name in the row, unless the window has closed or an error popup has opened
            // meanwhile (the drop-down would cover it).
            juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ToneDialEditorBase> (this)] {
                if (safeThis != nullptr && ! safeThis->couldNotReadFilePopup.isVisible())
                    safeThis->irComboBox.openPopup();
            });
        };

        irComboBox.onChange = [this] { irComboBoxChanged (irComboBox.getSelectedId()); };
    }

    void chooseBuiltInCabinet (CabEntry& entry, int value, int comboId)
    {
        hideIrPopup();
        productProcessor.setCabIrValue (value);
        showCabinetChoice (value);
        irComboBox.setSelectedId (comboId, juce::dontSendNotification);
        customIrItem.customIrButton.setToggleState (false, juce::dontSendNotification);
        updateCabMenuComponents (&entry);
    }

    /** A file picked in the chooser: the processor is asked only for WAV files, which it reads or refuses
        saying why (a 64-bit float WAV, a damaged one, a format, rate or channel count it does not read). Only
        the first bytes are looked at here, never parsed by a format's reader, and only of a regular file: a
        FIFO would block the interface until someone wrote to it. */
    void customIrFilePicked (const juce::File& picked)
    {
        juce::String whyNot;
        auto stream = qv::openRegularFile (picked, qv::CustomIrLimits::maxFileBytes, whyNot);
        if (stream == nullptr || ! qv::startsAsWav (*stream))
        {
            openPopupWindow (unsupportedFileTypePopup);
            placeComponents();
            return;
        }
        irListNeedsRebuild = true;
        loadExternalIR (picked.getFullPathName(), false);
    }

    /** Steps to the next or previous WAV file of the folder, wrapping at both ends; the popup stays open. A
        file the processor refuses is stepped past to the following one (the error popup names it), else the
        arrow would stop on it for good: the row still shows the file before it, so the next press would try
        the same file again. Round the whole folder the arrow comes back to the file it started from. */
    void stepThroughFolder (bool forward)
    {
        const auto n = irFileNames.size();
        if (n == 0)
            return;
        updateCabMenuComponents (&cabMenu.loadIrButton);
        auto i = irFileNames.indexOf (customIrItem.customIrButton.getButtonText());
        for (int tried = 0; tried < n; ++tried)
        {
            const auto k = forward ? (i + 1) % n : (i + n - 1) % n;
            if (loadExternalIR (customIrFolder + juce::File::getSeparatorString() + irFileNames[k], true))
                return;
            i = k;
        }
    }

    void irComboBoxChanged (int id)
    {
        if (id == 2 && customIrFileExists)
        {
            updateCabMenuComponents (&cabMenu.loadIrButton);
            loadExternalIR (productProcessor.getCustomIRPath(), false);
            customIrItem.customIrButton.setToggleState (true, juce::dontSendNotification);
            irComboBox.setSelectedId (getSubmenuIdForIR(), juce::dontSendNotification);
            return;
        }
        const auto k = id - firstFolderItemId;
        if (k < 0 || k >= irFileNames.size())
            return;
        const auto name = irFileNames[k];
        loadExternalIR (customIrFolder + juce::File::getSeparatorString() + name, false);
        customIrItem.customIrButton.setButtonText (name);
        customIrItem.customIrButton.setToggleState (true, juce::dontSendNotification);
        updateCabMenuComponents (&cabMenu.loadIrButton);
    }

    /** The cabinet on the button and the menu's logo. */
    void showCabinetChoice (int value)
    {
        cabMenuButton.cabValue = value;
        cabMenuButton.repaint();
        setMenuCabinetValue (value);
    }

    void setMenuCabinetValue (int value)
    {
        cabMenu.cabValue = value;
        cabMenu.repaint();
        cabMenu.resized();
    }

    //==============================================================================
    ToneDialProcessorBase& productProcessor;
    juce::Array<QVImageAssetComponent*> resampledComponents;
    UnidialInfoPopupWindow fileTooLargePopup { "File too large" };
    UnidialInfoPopupWindow unsupportedFileTypePopup { "Unsupported file type" };
    UnidialInfoPopupWindow couldNotReadFilePopup { "Couldn't read file" };
    std::unique_ptr<tonedial::IrFileChooser> irFileChooser = std::make_unique<tonedial::NativeIrFileChooser>();
    BaseLookAndFeel<Colours> baseLookAndFeel;
    juce::SharedResourcePointer<Colours> productColours;
    juce::SharedResourcePointer<Fonts> productFonts;
    juce::SharedResourcePointer<Names> productNames;
    FloatPrecisionImage background { getImageFromAssets ("Background") };
    std::unique_ptr<ResamplingThread> resamplingThread;
    bool firstPlacement = true;
    juce::int32 lastPlacedWidth = 0;
    bool lastPlacedRetina = true;
    MicSelectorLookAndFeel<Colours> micSelectorLookAndFeel;
    CabMenu cabMenu;
    WendrelMicSelectorCombobox<Colours> irComboBox { "IRs" };
    juce::PopupMenu irFolderMenu;
    juce::String customIrFolder { "Custom IR" };
    juce::StringArray irFileNames;
    CustomIrDropdownItem<Colours> customIrItem { "CUSTOM IR" };
    bool customIrFileExists = false;
    bool irListNeedsRebuild = false;
    /** The files the processor refused since the error popup last showed, named by it. */
    juce::StringArray refusedIrNames;
    static constexpr int firstFolderItemId = 4;
    MenuButton<Colours> menuButton;
    MainKnob mainKnob { "DialWithRef0", 126 };
    QVSliderValueLabel knobValueLabel;
    std::unique_ptr<BypassButton<Colours>> powerButton;
    std::unique_ptr<Switch> switch1, switch2;
    CabMenuButton cabMenuButton;
    std::unique_ptr<PedalLampIndicator> pedalLamp1, pedalLamp2;
    std::unique_ptr<BypassLed> powerLamp;
    BackgroundLedOn backgroundLed;
    UnidialLabel inputLabel { "Input Gain", "IN", juce::Justification::right };
    UnidialLabel outputLabel { "Output Gain", "OUT", juce::Justification::right };
    LevelMeter<Colours> inputMeterL { true }, outputMeterL { true }, inputMeterR { true }, outputMeterR { true };
    HorizontalFader inputFader, outputFader;
    QVSliderValueLabel inputValueLabel, outputValueLabel;
    bool inputIsStereo = false;
    bool outputIsStereo = true;
    bool powerLampFading = false, powerLampFadingIn = true;
    juce::int32 powerLampStep = 0, powerLampDelayCount = 0;
    bool backgroundLedFading = false, backgroundLedFadingIn = true;
    juce::int32 backgroundLedStep = 0;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment, channelAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> knobAttachment, outputAttachment, inputAttachment;
    Config config;
    GuiStateListener::UpdateFunctions productGuiStateFunctions;
    GuiStateListener productGuiStateListener;
    std::unique_ptr<ParameterListener> powerParameterListener;

private:
    QVSliderValueLabel valueLabel (float frameAlpha)
    {
        return { (*productColours)[73], juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (frameAlpha), 0.75f };
    }

    template <typename Row>
    static void applyTexts (juce::Component& control, const Row& row)
    {
        control.setName (row.title);
        control.setTitle (row.title);
        control.setDescription (row.description);
        control.setHelpText (row.helpText);
    }

    bool isPowerOn() const
    {
        const auto* power = valueTreeState.getRawParameterValue ("Bypass");
        return power != nullptr && power->load() > 0.5f;
    }

    float knobPosition() const { return (float) (mainKnob.getValue() / mainKnob.getMaximum()); }

    void hideIrPopup()
    {
        if (irComboBox.isPopupActive())
            irComboBox.hidePopup();
    }

    void followChannelCounts()
    {
        const auto& state = productProcessor.guiState;
        inputIsStereo = ! (bool) state.getProperty (TessikProcessorBase::monoInputModeId, true)
                        && (int) state.getProperty (TessikProcessorBase::numInputChannelsId) >= 2;
        outputIsStereo = (int) state.getProperty (TessikProcessorBase::numOutputChannelsId) >= 2;
        inputMeterR.setVisible (inputIsStereo);
        outputMeterR.setVisible (outputIsStereo);
    }

    void stepPowerLampFade()
    {
        const auto delay = powerLampFadingIn ? config.powerLampFadeInDelayTicks : config.powerLampFadeOutDelayTicks;
        if (powerLampDelayCount < delay)
        {
            ++powerLampDelayCount;
            return;
        }
        if (powerLampFadingIn)
        {
            if (++powerLampStep >= config.powerLampFadeInTicks)
                endPowerLampFade();
        }
        else if (powerLampStep-- <= 1)
            endPowerLampFade();

        const auto ticks = powerLampFadingIn ? config.powerLampFadeInTicks : config.powerLampFadeOutTicks;
        setPowerLedAlpha (juce::jlimit (0.0f, 1.0f, (float) powerLampStep / (float) ticks));
    }

    void endPowerLampFade()
    {
        powerLampFading = false;
        powerLampDelayCount = 0;
    }

    void stepBackgroundLedFade()
    {
        if (backgroundLedFadingIn)
        {
            if (++backgroundLedStep >= config.backgroundLedFadeTicks)
                backgroundLedFading = false;
        }
        else if (backgroundLedStep-- <= 1)
            backgroundLedFading = false;
        backgroundLed.setAlpha (juce::jmax (0.0f, 2.0f * (float) backgroundLedStep / (float) config.backgroundLedFadeTicks - 1.0f));
    }

    /** The veil above every control and toolbar button, every popup above the veil. The recording dot
        comes after the record buttons: it is drawn over them, and below them it would never be seen. */
    void restack()
    {
        veil.toFront (false);
        for (juce::Component* c : { static_cast<juce::Component*> (&inputFader), static_cast<juce::Component*> (&outputFader),
                                    static_cast<juce::Component*> (&cabMenuButton), static_cast<juce::Component*> (&menuButton),
                                    static_cast<juce::Component*> (&tunerButton), static_cast<juce::Component*> (&startRecordingButton),
                                    static_cast<juce::Component*> (&stopRecordingButton),
                                    static_cast<juce::Component*> (&recordingIndicator),
                                    static_cast<juce::Component*> (&recordingFolderButton),
                                    static_cast<juce::Component*> (&metronomeButton), static_cast<juce::Component*> (&irComboBox) })
            if (c->getParentComponent() == this)
                c->toBehind (&veil);
        for (juce::Component* c : { static_cast<juce::Component*> (&gateSettingsWindow), static_cast<juce::Component*> (&couldNotReadFilePopup),
                                    static_cast<juce::Component*> (&fileTooLargePopup),
                                    static_cast<juce::Component*> (&unsupportedFileTypePopup),
                                    static_cast<juce::Component*> (&aboutWindow), static_cast<juce::Component*> (&preferencesWindow),
                                    static_cast<juce::Component*> (&standaloneSettingsWindow),
                                    static_cast<juce::Component*> (&recordingPopup), static_cast<juce::Component*> (&confirmDeletePopup),
                                    static_cast<juce::Component*> (&recordingNotStartedPopup),
                                    static_cast<juce::Component*> (&quitWaitsForTakePopup),
                                    static_cast<juce::Component*> (&metronomePopup),
                                    static_cast<juce::Component*> (&metronomeTrainerPopup), static_cast<juce::Component*> (&tunerPopup) })
            if (c->getParentComponent() == this)
                c->toFront (false);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneDialEditorBase)
};
