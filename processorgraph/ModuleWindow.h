#pragma once

#include <JuceHeader.h>

#include "processorgraph/BorderedComponentBoundsConstrainer.h"

namespace Quillnote
{

/**
    A desktop window showing one view of one node of the module graph: the module's own editor, a
    generic editor of its parameters, its program list or a log of its parameter changes.

    The window remembers in its node's properties where it was last placed and that it is open, under the
    keys built here, so that a saved graph document brings the same windows back at the same places. Only
    its close button marks it closed: a window deleted by its owner (node removed, graph cleared, editor
    gone) stays recorded as open.

    The owner (the graph editor panel) keeps its windows in a list; the close button takes the window out
    of that list, which deletes it.
*/
class ModuleWindow : public juce::DocumentWindow
{
public:
    enum class Type
    {
        Normal = 0,
        Generic = 1,
        Programs = 2,
        Debug = 3
    };

    static constexpr Type allTypes[] { Type::Normal, Type::Generic, Type::Programs, Type::Debug };

    /** "Normal", "Generic", "Programs", "Debug", or empty for any other value. */
    static juce::String getTypeName (Type type);

    /** Node-property key of the open flag of a window of this type ("uiopen_" + type name). */
    static juce::String getOpenProp (Type type) { return "uiopen_" + getTypeName (type); }

    /** Node-property keys of the window's last screen position. */
    static juce::String getLastXProp (Type type) { return "uiLastX_" + getTypeName (type); }
    static juce::String getLastYProp (Type type) { return "uiLastY_" + getTypeName (type); }

    using NodePtr = juce::AudioProcessorGraph::Node::Ptr;
    using WindowList = juce::OwnedArray<ModuleWindow>;

    /** Opens a visible 400 x 300 window (or the size of its content) at the node's stored position for
        this type, or at a random one in 0..499 when none is stored, and marks the type open. */
    ModuleWindow (NodePtr node, Type type, WindowList& windowList);
    ~ModuleWindow() override;

    /** The content of a window of this type; null for a type outside the four. */
    static juce::AudioProcessorEditor* createProcessorEditor (juce::AudioProcessor& processor, Type type);

    void moved() override;
    void closeButtonPressed() override;

    /** Developer windows ignore a global desktop scale. */
    float getDesktopScaleFactor() const override { return 1.0f; }

    const NodePtr& getNode() const noexcept { return node; }
    Type getType() const noexcept { return type; }

    //==============================================================================
    /** Keeps the window within its editor's size limits, measured on the content, with the window's
        frame and title bar around it. */
    class DecoratorConstrainer : public BorderedComponentBoundsConstrainer
    {
    public:
        explicit DecoratorConstrainer (ModuleWindow& windowToConstrain) : window (windowToConstrain) {}

        juce::ComponentBoundsConstrainer* getWrappedConstrainer() const override;
        juce::BorderSize<int> getAdditionalBorder() const override;

    private:
        ModuleWindow& window;
    };

    //==============================================================================
    /** The module's programs, one row each; choosing a row makes it the current program. */
    class ProgramAudioProcessorEditor : public juce::AudioProcessorEditor
    {
    public:
        explicit ProgramAudioProcessorEditor (juce::AudioProcessor& processorToShow);

        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::ListBox& getListBox() noexcept { return list; }

        static constexpr int maxHeight = 400;

    private:
        struct Model : public juce::ListBoxModel
        {
            Model (Component& ownerComponent, juce::AudioProcessor& processorToShow)
                : owner (ownerComponent), processor (processorToShow)
            {
            }

            int getNumRows() override { return processor.getNumPrograms(); }
            void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
            void selectedRowsChanged (int lastRowSelected) override;

            Component& owner;
            juce::AudioProcessor& processor;
        };

        Model model;
        juce::ListBox list { "Programs", &model };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramAudioProcessorEditor)
    };

private:
    WindowList& activeWindowList;
    const NodePtr node;
    const Type type;
    DecoratorConstrainer constrainer { *this };

    void storePosition();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleWindow)
};

} // namespace Quillnote
