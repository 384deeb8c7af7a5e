#include "processorgraph/ModuleWindow.h"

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

} // namespace Quillnote
