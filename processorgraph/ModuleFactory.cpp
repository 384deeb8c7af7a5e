/*
 * Finds a creation function by id, calls it and hands the new processor to the caller. The two
 * listings walk the same unchanged map and both skip empty functions, which keeps their positions
 * in step.
 */
#include "processorgraph/ModuleFactory.h"

namespace Quillnote
{

ModuleFactory::ModuleFactory (std::initializer_list<ModuleConstructor> constructors)
    : moduleConstructors (createMapFromCollection (constructors))
{
}

ModuleFactory::ModuleFactory (const std::vector<ModuleConstructor>& constructors)
    : moduleConstructors (createMapFromCollection (constructors))
{
}

ModuleFactory::ModuleFactory (ConstructorMap&& constructors)
    : moduleConstructors (std::move (constructors))
{
}

std::unique_ptr<juce::AudioProcessor> ModuleFactory::createProcessor (int id) const
{
    const auto found = moduleConstructors.find (id);

    // An empty constructor is registered like any other but makes nothing.
    if (found == moduleConstructors.end() || ! found->second)
        return nullptr;

    return found->second();
}

juce::StringArray ModuleFactory::getNames() const
{
    juce::StringArray names;

    for (const auto& entry : moduleConstructors)
    {
        if (! entry.second)
            continue;

        // The name is asked of a real instance, which is destroyed again at the end of the pass. A
        // null result still adds an empty name, because getIds() lists that id too.
        const auto module = entry.second();
        names.add (module != nullptr ? module->getName() : juce::String());
    }

    return names;
}

std::vector<int> ModuleFactory::getIds() const
{
    std::vector<int> ids;

    for (const auto& entry : moduleConstructors)
        if (entry.second)
            ids.push_back (entry.first);

    return ids;
}

} // namespace Quillnote
