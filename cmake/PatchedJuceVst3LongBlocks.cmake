# JUCE 7.0.5's VST3 wrapper copies every process call's samples into buffers sized for the maximum block the
# host set up, without checking the call against it: a host that passes a longer block (they exist) overruns
# the heap and crashes the plug-in. The wrapper module juce_audio_plugin_client is compiled from a copy in the
# build folder in which such a block goes through in pieces of the announced maximum, each piece's bus buffers
# pointing into the host's channels. Configuring stops if the installed JUCE no longer has the call this
# replaces. (PatchedJuceGraph.cmake and PatchedJuceVst3Buffers.cmake patch juce_audio_processors the same way.)
set(_tonedial_client_src "${_tonedial_juce_modules}/juce_audio_plugin_client")
set(_tonedial_client_copy "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_plugin_client")
set(_tonedial_wrapper_file "VST3/juce_VST3_Wrapper.cpp")

file(READ "${_tonedial_client_src}/${_tonedial_wrapper_file}" _tonedial_wrapper_text)
# Debian ships the file with CRLF line ends; the patch works on plain line ends.
string(REPLACE "\r\n" "\n" _tonedial_wrapper_text "${_tonedial_wrapper_text}")

set(_tonedial_wrapper_call_old [=[
            if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudio<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudio<double> (data);
]=])
set(_tonedial_wrapper_call_new [=[
            if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudioInPieces<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudioInPieces<double> (data);
]=])

set(_tonedial_wrapper_method_old [=[
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
]=])
set(_tonedial_wrapper_method_new [=[
    // A host may pass more samples than the maximum it set up, while the buffers here are sized for that
    // maximum: such a block goes through in pieces of the maximum, each piece's bus buffers pointing into the
    // host's channels at the piece's offset. Nothing is allocated.
    template <typename FloatType>
    void processAudioInPieces (Vst::ProcessData& data)
    {
        const auto limit = processSetup.maxSamplesPerBlock;

        if (limit <= 0 || data.numSamples <= limit)
        {
            processAudio<FloatType> (data);
            return;
        }

        constexpr Steinberg::int32 maxPieceBuses = 16, maxPieceChannels = 128;

        const auto countChannels = [] (const Vst::AudioBusBuffers* buses, Steinberg::int32 numBuses)
        {
            Steinberg::int32 total = 0;
            for (Steinberg::int32 b = 0; b < numBuses; ++b)
                total += jmax ((Steinberg::int32) 0, buses[b].numChannels);
            return total;
        };

        if (data.numInputs > maxPieceBuses || data.numOutputs > maxPieceBuses
            || countChannels (data.inputs, data.numInputs) + countChannels (data.outputs, data.numOutputs) > maxPieceChannels)
        {
            // More than can be re-pointed without allocating: silence rather than an overrun.
            for (Steinberg::int32 b = 0; b < data.numOutputs; ++b)
                if (auto** hostChannels = getAudioBusPointer (detail::Tag<FloatType>{}, data.outputs[b]))
                    for (Steinberg::int32 c = 0; c < data.outputs[b].numChannels; ++c)
                        if (hostChannels[c] != nullptr)
                            FloatVectorOperations::clear (hostChannels[c], (int) data.numSamples);
            return;
        }

        std::array<Vst::AudioBusBuffers, (size_t) maxPieceBuses> pieceInputs, pieceOutputs;
        std::array<FloatType*, (size_t) maxPieceChannels> pieceChannels {};

        for (Steinberg::int32 offset = 0; offset < data.numSamples; offset += limit)
        {
            size_t used = 0;

            const auto repoint = [&] (Vst::AudioBusBuffers* hostBuses, Steinberg::int32 numBuses, Vst::AudioBusBuffers* pieceBuses)
            {
                for (Steinberg::int32 b = 0; b < numBuses; ++b)
                {
                    pieceBuses[b] = hostBuses[b];
                    auto** hostChannels = getAudioBusPointer (detail::Tag<FloatType>{}, hostBuses[b]);

                    if (hostChannels == nullptr)
                        continue;

                    auto** piece = pieceChannels.data() + used;
                    for (Steinberg::int32 c = 0; c < hostBuses[b].numChannels; ++c)
                        piece[c] = hostChannels[c] != nullptr ? hostChannels[c] + offset : nullptr;

                    used += (size_t) jmax ((Steinberg::int32) 0, hostBuses[b].numChannels);
                    getAudioBusPointer (detail::Tag<FloatType>{}, pieceBuses[b]) = piece;
                }
            };

            auto pieceData = data;
            pieceData.numSamples = jmin (limit, data.numSamples - offset);
            repoint (data.inputs, data.numInputs, pieceInputs.data());
            repoint (data.outputs, data.numOutputs, pieceOutputs.data());
            pieceData.inputs = data.inputs != nullptr ? pieceInputs.data() : nullptr;
            pieceData.outputs = data.outputs != nullptr ? pieceOutputs.data() : nullptr;
            processAudio<FloatType> (pieceData);
        }
    }

    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
]=])

foreach(_tonedial_part call method)
    string(FIND "${_tonedial_wrapper_text}" "${_tonedial_wrapper_${_tonedial_part}_old}" _tonedial_at)
    if(_tonedial_at EQUAL -1)
        message(FATAL_ERROR "The installed JUCE's ${_tonedial_client_src}/${_tonedial_wrapper_file} no longer has the code\n"
            "${_tonedial_wrapper_${_tonedial_part}_old}"
            "that the build replaces so a VST3 host may pass blocks longer than the maximum it set up. Check whether "
            "this JUCE still copies such a block into buffers of the maximum's size, then update or drop "
            "cmake/PatchedJuceVst3LongBlocks.cmake.")
    endif()
    string(REPLACE "${_tonedial_wrapper_${_tonedial_part}_old}" "${_tonedial_wrapper_${_tonedial_part}_new}"
        _tonedial_wrapper_text "${_tonedial_wrapper_text}")
endforeach()

# Timestamps are kept, so unchanged files are not copied again; the patched file is written only when its
# patched text changes.
file(COPY "${_tonedial_client_src}" DESTINATION "${CMAKE_BINARY_DIR}/juce_patched"
    PATTERN "juce_VST3_Wrapper.cpp" EXCLUDE)
file(WRITE "${CMAKE_BINARY_DIR}/juce_patched/vst3wrapper.cpp.in" "${_tonedial_wrapper_text}")
configure_file("${CMAKE_BINARY_DIR}/juce_patched/vst3wrapper.cpp.in" "${_tonedial_client_copy}/${_tonedial_wrapper_file}" COPYONLY)

get_target_property(_tonedial_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM _tonedial_client_sources REPLACE "^${_tonedial_client_src}/juce_audio_plugin_client_VST3.cpp$"
    "${_tonedial_client_copy}/juce_audio_plugin_client_VST3.cpp")
if(NOT "${_tonedial_client_copy}/juce_audio_plugin_client_VST3.cpp" IN_LIST _tonedial_client_sources)
    message(FATAL_ERROR "juce_audio_plugin_client_VST3 does not list ${_tonedial_client_src}/juce_audio_plugin_client_VST3.cpp as a source")
endif()
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${_tonedial_client_sources}")
