/*
 * Classifies the host program from JUCE's host enum. The predicates are pure functions of the
 * value passed in, so a caller can ask about any host, not just the running one. The stereo-input
 * rule combines four of them with the plug-in format, and detectedHost supplies the value for the
 * current process.
 */
#include "HostRules.h"

namespace qv::HostRules
{
using HostType = juce::PluginHostType::HostType;

bool isLogic (HostType host) noexcept
{
    return host == HostType::AppleLogic;
}

bool isProTools (HostType host) noexcept
{
    return host == HostType::AvidProTools;
}

bool isAbletonLive (HostType host) noexcept
{
    // Each Live release has its own enum value, so one that is not listed here yields false.
    constexpr HostType liveVersions[] = { HostType::AbletonLive6, HostType::AbletonLive7, HostType::AbletonLive8,
                                          HostType::AbletonLive9, HostType::AbletonLive10, HostType::AbletonLive11,
                                          HostType::AbletonLiveGeneric };
    return std::find (std::begin (liveVersions), std::end (liveVersions), host) != std::end (liveVersions);
}

static bool isStudioOne (HostType host) noexcept
{
    return host == HostType::StudioOne;
}

static bool isCubase (HostType host) noexcept
{
    constexpr HostType cubaseVersions[] = { HostType::SteinbergCubase4, HostType::SteinbergCubase5,
                                            HostType::SteinbergCubase5Bridged, HostType::SteinbergCubase6,
                                            HostType::SteinbergCubase7, HostType::SteinbergCubase8,
                                            HostType::SteinbergCubase8_5, HostType::SteinbergCubase9,
                                            HostType::SteinbergCubase9_5, HostType::SteinbergCubase10,
                                            HostType::SteinbergCubase10_5, HostType::SteinbergCubaseGeneric };
    return std::find (std::begin (cubaseVersions), std::end (cubaseVersions), host) != std::end (cubaseVersions);
}

bool hostDefaultsToStereoInput (HostType host, juce::AudioProcessor::WrapperType wrapper) noexcept
{
    // The format alone is enough: an unrecognised host loading the AAX build gives true, while
    // Live 11 with a VST3 gives false.
    return isLogic (host) || isProTools (host) || isStudioOne (host) || isCubase (host)
        || wrapper == juce::AudioProcessor::wrapperType_AAX;
}

HostType detectedHost() noexcept
{
    // A function-local static is initialised by the first call, even if several threads arrive
    // together; later calls only read it.
    static const auto host = juce::PluginHostType().type;
    return host;
}
} // namespace qv::HostRules
