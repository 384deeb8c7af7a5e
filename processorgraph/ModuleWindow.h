#pragma once

#include <JuceHeader.h>

namespace Quillnote
{

/**
    A desktop window showing one view of one node of the module graph. The developer views open these
    windows; the graph document only stores, per node and window type, whether a window was open and
    where, under the keys built here.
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

    using juce::DocumentWindow::DocumentWindow;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleWindow)
};

} // namespace Quillnote
