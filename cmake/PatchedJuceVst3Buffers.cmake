# JUCE 7.0.5's VST3 wrapper hands the processor a blank input, and the host silence, whenever a host passes a
# channel count on a bus that differs from the arrangement it negotiated. Ardour does exactly that on a mono
# track: it sets mono in / stereo out and then passes two input channels in every process call. The module's
# copy in the build folder (made by PatchedJuceGraph.cmake) gets a juce_VST3Common.h in which the wrapper uses
# the channels there are instead: the first ones the arrangement needs, silence for missing inputs, and on the
# output side nothing written past the host's channels (extra host channels are cleared); and it no longer
# copies a bus's channel map (a heap allocation) in every process call. Configuring stops unless the installed
# JUCE has each piece of code this replaces exactly once.
set(_tonedial_vst3_file "format_types/juce_VST3Common.h")
tonedial_read_juce_source("${_tonedial_module_src}/${_tonedial_vst3_file}" _tonedial_vst3_text)

# 1. The layout check no longer refuses a channel count that differs from the arrangement.
set(_tonedial_vst3_check_old [=[
        // Null channels are allowed if the bus is inactive
        if (mapIterator->isHostActive() && (anyChannelIsNull || (int) mapIterator->size() != it->numChannels))
            return false;
]=])
set(_tonedial_vst3_check_new [=[
        // Null channels are allowed if the bus is inactive. A channel count other than the arrangement's
        // is no error: the buffer mappers use the first channels and treat missing ones as silent.
        if (mapIterator->isHostActive() && anyChannelIsNull)
            return false;
]=])

# 2. Inputs: the first channels the arrangement needs; channels the host did not pass are silent.
set(_tonedial_vst3_input_old [=[
                for (size_t channelIndex = 0; channelIndex < mapping.size(); ++channelIndex)
                {
                    FloatVectorOperations::copy (channels[(size_t) mapping.getJuceChannelForVst3Channel ((int) channelIndex) + originalSize],
                                                 busPtr[channelIndex],
                                                 (size_t) data.numSamples);
                }
]=])
set(_tonedial_vst3_input_new [=[
                const auto hostChannels = (size_t) jmax (0, (int) data.inputs[busIndex].numChannels);

                for (size_t channelIndex = 0; channelIndex < mapping.size(); ++channelIndex)
                {
                    auto* channel = channels[(size_t) mapping.getJuceChannelForVst3Channel ((int) channelIndex) + originalSize];

                    if (channelIndex < hostChannels)
                        FloatVectorOperations::copy (channel, busPtr[channelIndex], (size_t) data.numSamples);
                    else
                        FloatVectorOperations::clear (channel, (size_t) data.numSamples);
                }
]=])

# 3. Outputs: only the channels the host passed are written; those beyond the arrangement are cleared.
set(_tonedial_vst3_output_old [=[
                if (mapping.isClientActive())
                {
                    for (size_t j = 0; j < mapping.size(); ++j)
                    {
                        auto* hostChannel = getAudioBusPointer (detail::Tag<FloatType>{}, bus)[j];
                        const auto juceChannel = juceBusOffset + (size_t) mapping.getJuceChannelForVst3Channel ((int) j);
                        FloatVectorOperations::copy (hostChannel, buffer.getReadPointer ((int) juceChannel), (size_t) data.numSamples);
                    }
                }
                else
                {
                    for (size_t j = 0; j < mapping.size(); ++j)
                    {
                        auto* hostChannel = getAudioBusPointer (detail::Tag<FloatType>{}, bus)[j];
                        FloatVectorOperations::clear (hostChannel, (size_t) data.numSamples);
                    }
                }
]=])
set(_tonedial_vst3_output_new [=[
                const auto hostChannels = (size_t) jmax (0, (int) bus.numChannels);

                for (size_t j = 0; j < hostChannels; ++j)
                {
                    auto* hostChannel = getAudioBusPointer (detail::Tag<FloatType>{}, bus)[j];

                    if (mapping.isClientActive() && j < mapping.size())
                    {
                        const auto juceChannel = juceBusOffset + (size_t) mapping.getJuceChannelForVst3Channel ((int) j);
                        FloatVectorOperations::copy (hostChannel, buffer.getReadPointer ((int) juceChannel), (size_t) data.numSamples);
                    }
                    else
                    {
                        FloatVectorOperations::clear (hostChannel, (size_t) data.numSamples);
                    }
                }
]=])

# 4. The input mapping of each bus is read in place: JUCE copied it, with the channel map it holds, so every
# process call allocated and freed on the audio thread.
set(_tonedial_vst3_mapping_old [=[
            const auto mapping = map[busIndex];
]=])
set(_tonedial_vst3_mapping_new [=[
            const auto& mapping = map[busIndex];
]=])

foreach(_tonedial_part check input output mapping)
    tonedial_patch_juce_text(_tonedial_vst3_text "${_tonedial_vst3_${_tonedial_part}_old}" "${_tonedial_vst3_${_tonedial_part}_new}"
        FILE "${_tonedial_module_src}/${_tonedial_vst3_file}"
        WHY "a VST3 host may pass more or fewer channels than its bus arrangement"
        CHECK "Check whether this JUCE still treats such a call as an error (silence)")
endforeach()

tonedial_write_patched_juce_source("${_tonedial_vst3_text}" "${_tonedial_module_copy}/${_tonedial_vst3_file}")

# The wrapper includes the header as <juce_audio_processors/...>: the copy's folder comes first for every
# target, so the plug-in, its hosts and tests all see one juce_audio_processors.
include_directories(BEFORE "${CMAKE_BINARY_DIR}/juce_patched")
