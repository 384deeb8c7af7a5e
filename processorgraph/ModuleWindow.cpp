/*
 * Puts a view of a graph node in a desktop window and mirrors the window's place and open state
 * into the node's properties. The constructor chooses the content, restores the position and sets
 * the open flag; later moves write the position back. The counted node pointer keeps the processor
 * alive as long as the window, so the destructor can still tell it that its editor is going. The
 * program list is a small editor whose model asks the processor directly for its rows.
 */
#include "processorgraph/ModuleWindow.h"

#include "processorgraph/ModuleDebugWindow.h"

namespace Quillnote
{

juce::String ModuleWindow::getTypeName (Type type)
{
    switch (type)
    {
        case Type::Normal:   return "Normal";
        case Type::Generic:  return "Generic";
        case Type::Programs: return "Programs";
        case Type::Debug:    return "Debug";
        default:             break;
    }

    return {};
}

//==============================================================================
ModuleWindow::ModuleWindow (NodePtr nodeToShow, Type typeToShow, WindowList& windowList)
    : DocumentWindow (nodeToShow->getProcessor()->getName(),
                      juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton),
      activeWindowList (windowList),
      node (std::move (nodeToShow)),
      type (typeToShow)
{
    setSize (400, 300);

    if (auto* editor = createProcessorEditor (*node->getProcessor(), type))
    {
        setContentOwned (editor, true);
        setResizable (editor->isResizable(), false);
    }

    setConstrainer (&constrainer);

    // Both draws happen whether or not a position is stored.
    auto& random = juce::Random::getSystemRandom();
    const auto randomX = random.nextInt (500);
    const auto randomY = random.nextInt (500);

    // A stored coordinate wins over the random one, separately for x and y.
    setTopLeftPosition ((int) node->properties.getWithDefault (getLastXProp (type), randomX),
                        (int) node->properties.getWithDefault (getLastYProp (type), randomY));
    // A move is reported only when the position changes, so a window placed where it already is
    // would store nothing. This call makes sure that both keys exist beside the open flag, as
    // createXml() writes the three together.
    storePosition();

    node->properties.set (getOpenProp (type), true);

    setVisible (true);
}

ModuleWindow::~ModuleWindow()
{
    // The constrainer is a member and is destroyed before the base class, which must not keep a
    // pointer to it.
    setConstrainer (nullptr);

    // The processor remembers its active editor, so it has to forget it before
    // clearContentComponent() deletes the component.
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent()))
        node->getProcessor()->editorBeingDeleted (editor);

    clearContentComponent();
}

juce::AudioProcessorEditor* ModuleWindow::createProcessorEditor (juce::AudioProcessor& processor, Type type)
{
    switch (type)
    {
        case Type::Normal:
            if (processor.hasEditor())
                if (auto* editor = processor.createEditorIfNeeded())
                    return editor;

            // Reached when the module has no editor or could not make one. The Generic case
            // returns at once, so this goes one call deep, and the window itself keeps type Normal
            // and its property keys.
            return createProcessorEditor (processor, Type::Generic);

        case Type::Generic:
        {
            auto* editor = new juce::GenericAudioProcessorEditor (processor);
            editor->setResizeLimits (200, 300, 1000, 10000);
            return editor;
        }

        case Type::Programs: return new ProgramAudioProcessorEditor (processor);
        case Type::Debug:    return new ModuleDebugWindow (processor);
        default:             break;
    }

    return nullptr;
}

void ModuleWindow::storePosition()
{
    node->properties.set (getLastXProp (type), getX());
    node->properties.set (getLastYProp (type), getY());
}

void ModuleWindow::moved()
{
    DocumentWindow::moved();
    storePosition();
}

void ModuleWindow::closeButtonPressed()
{
    // The flag is written first because removeObject() deletes this window; no member may be
    // touched after it.
    node->properties.set (getOpenProp (type), false);
    activeWindowList.removeObject (this);
}

//==============================================================================
juce::ComponentBoundsConstrainer* ModuleWindow::DecoratorConstrainer::getWrappedConstrainer() const
{
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (window.getContentComponent()))
        return editor->getConstrainer();

    return nullptr;
}

juce::BorderSize<int> ModuleWindow::DecoratorConstrainer::getAdditionalBorder() const
{
    juce::BorderSize<int> frame;

    // Without a window manager (or before it has answered) the peer knows no frame.
    if (auto* peer = window.getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;

    // The native frame and the border drawn by the window add up side by side: a frame of 30 at
    // the top and a border of 4 give 34.
    return frame.addedTo (window.getContentComponentBorder());
}

//==============================================================================
ModuleWindow::ProgramAudioProcessorEditor::ProgramAudioProcessorEditor (juce::AudioProcessor& processorToShow)
    : AudioProcessorEditor (processorToShow),
      model (*this, processorToShow)
{
    setOpaque (true);
    addAndMakeVisible (list);
    list.updateContent();

    const auto rowHeight = list.getRowHeight();
    // With rows of 22 pixels, 10 programs give a height of 220, none still gives one row of 22,
    // and 30 would need 660 but stop at 400, where the list scrolls.
    setSize (400, juce::jmin (maxHeight, juce::jmax (rowHeight, processorToShow.getNumPrograms() * rowHeight)));
}

void ModuleWindow::ProgramAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::grey);
}

void ModuleWindow::ProgramAudioProcessorEditor::resized()
{
    list.setBounds (getLocalBounds());
}

void ModuleWindow::ProgramAudioProcessorEditor::Model::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto textColour = owner.findColour (juce::ListBox::textColourId);

    if (rowIsSelected)
        g.fillAll (owner.findColour (juce::ListBox::backgroundColourId).interpolatedWith (textColour, 0.5f));

    g.setColour (textColour);
    g.drawText (processor.getProgramName (row), juce::Rectangle<int> (width, height).reduced (2),
                juce::Justification::centredLeft, true);
}

void ModuleWindow::ProgramAudioProcessorEditor::Model::selectedRowsChanged (int lastRowSelected)
{
    // Clearing the selection reports -1, which is no program number.
    if (lastRowSelected >= 0)
        processor.setCurrentProgram (lastRowSelected);
}

} // namespace Quillnote
