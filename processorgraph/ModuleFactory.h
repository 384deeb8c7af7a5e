#pragma once

#include <JuceHeader.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Quillnote
{

/**
    The table of module constructors, keyed by module type id. Entries are fixed at construction.

    The ids are the owner's; the product registers 0 (graph input), 1 (graph output), 2 (amplifier),
    3 (cabinet dynamics), 4 (equaliser), 5 (cabinet), 7 (panner), 8 (delay), 10 (gainer), 11 (reverb).
*/
class ModuleFactory
{
public:
    using ModuleConstructor = std::function<std::unique_ptr<juce::AudioProcessor>()>;
    using ConstructorMap = std::unordered_map<int, ModuleConstructor>;

    /** Numbers the constructors 0, 1, 2 ... in the order given. */
    ModuleFactory (std::initializer_list<ModuleConstructor> constructors);
    explicit ModuleFactory (const std::vector<ModuleConstructor>& constructors);

    /** Takes a ready map; its ids may have gaps. */
    explicit ModuleFactory (ConstructorMap&& constructors);

    /** A new, unprepared module, or null when the id is not registered (or its constructor is empty
        or gives nothing). */
    std::unique_ptr<juce::AudioProcessor> createProcessor (int id) const;

    /** Creates every registered module once, in the map's own order, and collects its name. */
    juce::StringArray getNames() const;

    /** The registered ids in the same order as getNames(), so that a name's position gives its id. */
    std::vector<int> getIds() const;

    int getNumModules() const { return (int) moduleConstructors.size(); }

    bool hasModule (int id) const { return moduleConstructors.count (id) != 0; }

private:
    template <typename Collection>
    static ConstructorMap createMapFromCollection (const Collection& collection)
    {
        ConstructorMap map;
        int counter = 0;

        for (const auto& constructor : collection)
            map.emplace (counter++, constructor);

        return map;
    }

    ConstructorMap moduleConstructors;
};

} // namespace Quillnote
