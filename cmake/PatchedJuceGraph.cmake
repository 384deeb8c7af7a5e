# JUCE 7.0.5's AudioProcessorGraph resizes its output buffer on the audio thread whenever a block is shorter or
# narrower than the last one (and at the first block after every rebuild), which allocates and frees. The
# module juce_audio_processors is compiled from a copy in the build folder in which that one call reuses the
# memory prepareToPlay set aside (and an input or output node's graph pointer is not written again on every
# rebuild, see below). The copy follows the installed JUCE; configuring stops unless each patched piece of code
# is there exactly once (PatchedJuceModules.cmake).
get_target_property(_tonedial_juce_modules juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(_tonedial_module_src "${_tonedial_juce_modules}/juce_audio_processors")
set(_tonedial_module_copy "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_processors")
set(_tonedial_graph_file "processors/juce_AudioProcessorGraph.cpp")
set(_tonedial_graph_line "currentAudioOutputBuffer.setSize (jmax (1, buffer.getNumChannels()), numSamples);")
set(_tonedial_graph_fix "currentAudioOutputBuffer.setSize (jmax (1, buffer.getNumChannels()), numSamples, false, false, true);")

tonedial_read_juce_source("${_tonedial_module_src}/${_tonedial_graph_file}" _tonedial_graph_text)
tonedial_patch_juce_text(_tonedial_graph_text "${_tonedial_graph_line}" "${_tonedial_graph_fix}"
    FILE "${_tonedial_module_src}/${_tonedial_graph_file}"
    WHY "the graph never allocates on the audio thread"
    CHECK "Check whether this JUCE still resizes that buffer without avoidReallocating")

# Every rebuild of the rendering order (message thread) hands each input and output node its graph again,
# writing the pointer that the node's processBlock reads on the audio thread. The value never changes once
# the node is in the graph, but an unguarded write beside a read is still a data race (the thread sanitizer
# reports it): in the copy the pointer is written only when it really changes, that is when the node is added.
set(_tonedial_parent_line "    graph = newGraph;\n")
set(_tonedial_parent_fix "    if (graph != newGraph)\n        graph = newGraph;\n")
tonedial_patch_juce_text(_tonedial_graph_text "${_tonedial_parent_line}" "${_tonedial_parent_fix}"
    FILE "${_tonedial_module_src}/${_tonedial_graph_file}"
    WHY "a rebuild does not write the pointer the audio thread reads (AudioGraphIOProcessor::setParentGraph)"
    CHECK "Check whether this JUCE still writes it on every rebuild")

# The graph hands each new rendering order to the audio thread and frees the one the audio thread lets go of
# from a message-thread timer that JUCE runs every half second for the graph's whole life, though there is
# something to free only after a rebuild. In the copy the timer starts when a new order is handed over and
# stops once the one it replaced has been freed.
set(_tonedial_exchange_parts start set tick)
set(_tonedial_exchange_start_old [=[
    RenderSequenceExchange()
    {
        startTimer (500);
    }
]=])
set(_tonedial_exchange_start_new [=[
    RenderSequenceExchange() = default;
]=])
set(_tonedial_exchange_set_old [=[
    void set (std::unique_ptr<RenderSequence>&& next)
    {
        const SpinLock::ScopedLockType lock (mutex);
        mainThreadState = std::move (next);
        isNew = true;
    }
]=])
set(_tonedial_exchange_set_new [=[
    void set (std::unique_ptr<RenderSequence>&& next)
    {
        {
            const SpinLock::ScopedLockType lock (mutex);
            mainThreadState = std::move (next);
            isNew = true;
        }

        // Looked at until the order the audio thread lets go of has been freed.
        startTimer (500);
    }
]=])
set(_tonedial_exchange_tick_old [=[
        if (! isNew)
            mainThreadState.reset();
    }
]=])
set(_tonedial_exchange_tick_new [=[
        if (! isNew)
        {
            mainThreadState.reset();
            stopTimer();
        }
    }
]=])
foreach(_tonedial_part ${_tonedial_exchange_parts})
    tonedial_patch_juce_text(_tonedial_graph_text "${_tonedial_exchange_${_tonedial_part}_old}" "${_tonedial_exchange_${_tonedial_part}_new}"
        FILE "${_tonedial_module_src}/${_tonedial_graph_file}"
        WHY "the timer of RenderSequenceExchange runs only while an old rendering order waits to be freed"
        CHECK "Check whether this JUCE still runs that timer for the graph's whole life")
endforeach()

# Timestamps are kept, so unchanged files are not copied again and nothing recompiles needlessly. The files
# patched here and in PatchedJuceVst3Buffers.cmake are written only when their patched text changes.
file(COPY "${_tonedial_module_src}" DESTINATION "${CMAKE_BINARY_DIR}/juce_patched"
    PATTERN "juce_AudioProcessorGraph.cpp" EXCLUDE
    PATTERN "juce_VST3Common.h" EXCLUDE)
tonedial_write_patched_juce_source("${_tonedial_graph_text}" "${_tonedial_module_copy}/${_tonedial_graph_file}")

tonedial_compile_juce_module_from_copy(juce_audio_processors "${_tonedial_module_src}" "${_tonedial_module_copy}")
