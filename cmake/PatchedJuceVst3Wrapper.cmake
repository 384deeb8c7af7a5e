# JUCE 7.0.5's VST3 wrapper takes what a host passes as given. The wrapper module juce_audio_plugin_client is
# compiled from a copy in the build folder that checks it first:
# - Blocks longer than the maximum the host set up: JUCE copied every process call's samples into buffers sized
#   for that maximum without checking the call against it, so a host that passes a longer block (they exist)
#   overran the heap. In the copy such a block goes through in pieces of the size the wrapper prepared its
#   buffers for, each piece's bus buffers pointing into the host's channels, each piece handed its own MIDI
#   events (at offsets within the piece) and the transport position advanced to its first sample.
# - The maximum itself: one of 0 or less is none, and gets the wrapper's own default size; one above 65,536
#   samples (4,194,304 took gigabytes and seconds to prepare, INT_MAX could not be allocated at all) gets
#   buffers of 65,536, and longer blocks are cut into pieces of that.
# - A block of a negative number of samples: JUCE copied (size_t) -1 samples. A block longer than any host
#   passes (longer than the announced maximum and 65,536 samples, or than 1,048,576 whatever was announced):
#   INT_MAX samples kept a call busy for most of an hour, and the offset of its pieces wrapped. The copy
#   refuses such a call before reading or writing anything.
# - A state stream: JUCE read a stream that does not say its size (or says one of 100 MB or more) to its end,
#   however long, before the plug-in could refuse it; one that says its size had every read written at the
#   start of the buffer and each read's claimed count believed (a claim of INT_MAX asked 2 GB of the heap, a
#   sum of claims wrapped an int). The copy reads both kinds of stream through one reader, which appends each
#   read where the last ended, takes no more of it than was asked for, stops reading past the largest state a
#   plug-in of ours takes and then refuses the stream.
# - The wrapper's own data at the end of a state: JUCE believed the size the state names for it, and one
#   larger than the state made it read outside the state. The copy hands such a state whole to the plug-in.
#   JUCE then read that data with its tree reader, which believes every count in it and recurses once per
#   child: crafted data kept a host waiting for minutes or overflowed its stack. The copy reads only what the
#   wrapper writes there, within the data's bytes (qv::readWrapperPrivateData).
# - An editor asked for where there is no display (DISPLAY not set): JUCE made one anyway and said it was
#   attached. The copy declines to make it (createView returns null).
# Configuring stops unless the installed JUCE has each piece of code this replaces exactly once.
# (PatchedJuceGraph.cmake and PatchedJuceVst3Buffers.cmake patch juce_audio_processors the same way.)
set(_tonedial_client_src "${_tonedial_juce_modules}/juce_audio_plugin_client")
set(_tonedial_client_copy "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_plugin_client")
set(_tonedial_wrapper_file "VST3/juce_VST3_Wrapper.cpp")

tonedial_read_juce_source("${_tonedial_client_src}/${_tonedial_wrapper_file}" _tonedial_wrapper_text)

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
    // A host may pass more samples than the maximum it set up, while the buffers here are sized for what was
    // prepared: such a block goes through in pieces of that size, each piece's bus buffers pointing into the
    // host's channels at the piece's offset. Each piece gets the MIDI events that fall into it, at offsets
    // within it, and sees the transport where its first sample lies; the events the plug-in leaves are handed
    // back at their place in the whole block. Nothing is allocated while the block's events fit the buffers
    // prepared for them.
    template <typename FloatType>
    void processAudioInPieces (Vst::ProcessData& data)
    {
        const auto limit = (Steinberg::int32) preparedBlockSize;

        if (data.numSamples <= limit)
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

        // The whole block's events move aside; midiBuffer, which processAudio hands the plug-in, holds one
        // piece's at a time.
        const auto eventBytes = (size_t) midiBuffer.data.size();
        blockMidiIn.ensureSize (eventBytes);
        blockMidiOut.ensureSize (eventBytes);
        blockMidiIn.swapWith (midiBuffer);
        blockMidiOut.clear();

        const auto blockContext = processContext;

        // Each piece moves the offset on by its own length, so the offset never passes the block's end.
        for (Steinberg::int32 offset = 0, pieceLength = 0; offset < data.numSamples; offset += pieceLength)
        {
            pieceLength = jmin (limit, data.numSamples - offset);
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
            pieceData.numSamples = pieceLength;
            repoint (data.inputs, data.numInputs, pieceInputs.data());
            repoint (data.outputs, data.numOutputs, pieceOutputs.data());
            pieceData.inputs = data.inputs != nullptr ? pieceInputs.data() : nullptr;
            pieceData.outputs = data.outputs != nullptr ? pieceOutputs.data() : nullptr;

            midiBuffer.clear();
            midiBuffer.addEvents (blockMidiIn, (int) offset, (int) pieceData.numSamples, (int) -offset);
            processContext = blockContext;
            advanceTransport (processContext, offset);

            processAudio<FloatType> (pieceData);

            blockMidiOut.addEvents (midiBuffer, 0, -1, (int) offset);
        }

        processContext = blockContext;
        midiBuffer.swapWith (blockMidiOut);
    }

    // Moves a host's transport position on by a number of samples, as the host would have reported it for a
    // block starting there: the sample positions and the system time always, the musical position at the
    // block's tempo when the host gave both, and the start of the last bar when it also gave the time
    // signature. Loop wrap-arounds are left to the host, which ends a block where its cycle ends.
    static void advanceTransport (Vst::ProcessContext& context, Steinberg::int32 samples)
    {
        if (samples <= 0)
            return;

        context.projectTimeSamples += samples;
        context.continousTimeSamples += samples;

        const auto rate = context.sampleRate;
        if (! (rate > 0.0 && std::isfinite (rate)))
            return;

        const auto seconds = (double) samples / rate;

        if ((context.state & Vst::ProcessContext::kSystemTimeValid) != 0)
            context.systemTime += (Steinberg::int64) std::llround (seconds * 1.0e9);

        constexpr Steinberg::uint32 musicFlags = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kProjectTimeMusicValid;
        if ((context.state & musicFlags) != musicFlags || ! (context.tempo > 0.0 && std::isfinite (context.tempo)))
            return;

        context.projectTimeMusic += seconds * context.tempo / 60.0;

        constexpr Steinberg::uint32 barFlags = Vst::ProcessContext::kBarPositionValid | Vst::ProcessContext::kTimeSigValid;
        if ((context.state & barFlags) != barFlags || context.timeSigNumerator <= 0 || context.timeSigDenominator <= 0)
            return;

        const auto barLength = 4.0 * context.timeSigNumerator / context.timeSigDenominator;
        const auto barsPassed = std::floor ((context.projectTimeMusic - context.barPositionMusic) / barLength);
        if (barsPassed > 0.0 && std::isfinite (barsPassed))
            context.barPositionMusic += barsPassed * barLength;
    }

    // The block size the bus buffers are prepared for: the host's announced maximum, the wrapper's own default
    // where the host announced none that can be used (0 or less), or the largest block where it announced more.
    int preparedBlockSize = 1024;
    static constexpr int largestPreparedBlock = 65536;

    // The longest block a process call may pass: the maximum the host announced, but never less than the
    // largest block prepared for (Ardour passes blocks of up to 8,192 samples whatever it announced) and never
    // more than the longest block any host really passes. A call of INT_MAX samples once kept the host waiting
    // for most of an hour; a longer block is refused at once.
    int longestBlock = largestPreparedBlock;
    static constexpr int longestAnnouncedBlock = 1 << 20;
    MidiBuffer blockMidiIn, blockMidiOut;

    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
]=])

set(_tonedial_wrapper_prepare_old [=[
    void preparePlugin (double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        auto& p = getPluginInstance();
]=])
set(_tonedial_wrapper_prepare_new [=[
    void preparePlugin (double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        // A maximum of 0 or less is no maximum at all: the buffers get the wrapper's default size, and longer
        // blocks go through in pieces of it. A maximum beyond any block a host really passes in one call is
        // met by buffers of the largest such block; longer blocks go through in pieces of that.
        // The longest block taken follows the maximum as announced.
        longestBlock = jlimit (largestPreparedBlock, longestAnnouncedBlock, bufferSize);

        if (bufferSize <= 0)
            bufferSize = 1024;

        bufferSize = jmin (bufferSize, largestPreparedBlock);

        preparedBlockSize = bufferSize;
        blockMidiIn.ensureSize (2048);
        blockMidiOut.ensureSize (2048);

        auto& p = getPluginInstance();
]=])

# A block of fewer than no samples, or of more than any host passes: refused before anything is read or written.
set(_tonedial_wrapper_negative_old [=[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;
]=])
set(_tonedial_wrapper_negative_new [=[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;

        // A block of fewer than no samples is a host's fault, and copying it would copy (size_t) -1 samples;
        // one longer than any host passes (see longestBlock) is a fault too, and would keep the host waiting
        // for minutes. Nothing is read or written for either: no parameter change, no event, no buffer, not
        // even silence, since buffers of a length the host got wrong cannot be trusted to hold it.
        if (data.numSamples < 0 || data.numSamples > longestBlock)
            return kInvalidArgument;
]=])

tonedial_patch_juce_text(_tonedial_wrapper_text "${_tonedial_wrapper_negative_old}" "${_tonedial_wrapper_negative_new}"
    FILE "${_tonedial_client_src}/${_tonedial_wrapper_file}"
    WHY "the wrapper refuses a block of a negative or an impossible length before it copies anything"
    CHECK "Check whether this JUCE still copies a negative number of samples or any number it is given")

# State streams: one reader for streams that say their size and streams that do not, which reads no further
# than the largest state there can be and takes no more of a read than the read was asked for.
set(_tonedial_wrapper_sized_old [=[
        if (s != nullptr
             && s->getStreamSize (size) == kResultOk
             && size > 0
             && size < 1024 * 1024 * 100) // (some hosts seem to return junk for the size)
        {
            MemoryBlock block (static_cast<size_t> (size));

            // turns out that Cubase 9 might give you the incorrect stream size :-(
            Steinberg::int32 bytesRead = 1;
            int len;

            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
                if (state->read (block.getData(), static_cast<int32> (block.getSize()), &bytesRead) != kResultOk)
                    break;

            if (len == 0)
                return false;

            block.setSize (static_cast<size_t> (len));
]=])
set(_tonedial_wrapper_sized_new [=[
        // A stream that says it is longer than any state is read as one of unknown size, which stops at the
        // largest state there can be (some hosts seem to return junk for the size).
        if (s != nullptr
             && s->getStreamSize (size) == kResultOk
             && size > 0
             && size <= (Steinberg::int64) maxStateStreamBytes)
        {
            MemoryBlock block;

            // turns out that Cubase 9 might give you the incorrect stream size :-(
            if (! readStateStream (*state, static_cast<size_t> (size), block) || block.isEmpty())
                return false;
]=])
set(_tonedial_wrapper_unsized_old [=[
        MemoryOutputStream allData;

        {
            const size_t bytesPerBlock = 4096;
            HeapBlock<char> buffer (bytesPerBlock);

            for (;;)
            {
                Steinberg::int32 bytesRead = 0;
                auto status = state->read (buffer, (Steinberg::int32) bytesPerBlock, &bytesRead);

                if (bytesRead <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                    break;

                allData.write (buffer, static_cast<size_t> (bytesRead));
            }
        }

        const size_t dataSize = allData.getDataSize();

        if (dataSize <= 0 || dataSize >= 0x7fffffff)
            return false;

        loadStateData (allData.getData(), (int) dataSize);
]=])
set(_tonedial_wrapper_unsized_new [=[
        MemoryBlock allData;

        if (! readStateStream (*state, 0, allData) || allData.isEmpty())
            return false;

        loadStateData (allData.getData(), (int) allData.getSize());
]=])
set(_tonedial_wrapper_statecap_old [=[
    bool readFromMemoryStream (IBStream* state)
    {
]=])
set(_tonedial_wrapper_statecap_new [=[
    // The most a state stream may hold: our plug-ins refuse a state of their own above 16 MB, and what the
    // wrapper keeps after it takes far less than 64 KB.
    static constexpr size_t maxStateStreamBytes = (size_t) 16 * 1024 * 1024 + 64 * 1024;

    // Reads a host's state stream into `into`: where the stream says its size, that many bytes (the caller
    // makes sure that is no more than any state), otherwise up to its end. Each read is appended where the
    // last one ended and counts for no more bytes than it was asked for, whatever count the host claims (one
    // claiming 100 times what it read once grew the state a hundredfold, one claiming INT_MAX asked 2 GB of
    // the heap). Bytes a host claims without having written them are zeros. False when the stream holds more
    // than any state: it is refused as soon as that shows, rather than read to its end, which could take
    // gigabytes and seconds while the host waits.
    static bool readStateStream (IBStream& stream, size_t sizeSaid, MemoryBlock& into)
    {
        constexpr size_t bytesPerRead = 64 * 1024;
        const auto limit = sizeSaid > 0 ? jmin (sizeSaid, maxStateStreamBytes) : maxStateStreamBytes + 1;
        size_t filled = 0;

        into.setSize (sizeSaid > 0 ? limit : bytesPerRead, true);

        while (filled < limit)
        {
            const auto asked = sizeSaid > 0 ? limit - filled : jmin (limit - filled, bytesPerRead);

            if (into.getSize() < filled + asked)
                into.setSize (jmin (limit, jmax (filled + asked, into.getSize() * 2)), true);

            Steinberg::int32 claimed = 0;
            const auto status = stream.read (static_cast<char*> (into.getData()) + filled, (Steinberg::int32) asked, &claimed);

            if (claimed <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                break;

            filled += jmin (static_cast<size_t> (claimed), asked);
        }

        into.setSize (filled);
        return filled <= maxStateStreamBytes;
    }

    bool readFromMemoryStream (IBStream* state)
    {
]=])

foreach(_tonedial_part sized unsized statecap)
    tonedial_patch_juce_text(_tonedial_wrapper_text "${_tonedial_wrapper_${_tonedial_part}_old}" "${_tonedial_wrapper_${_tonedial_part}_new}"
        FILE "${_tonedial_client_src}/${_tonedial_wrapper_file}"
        WHY "the wrapper reads a host's state stream no further than the largest state there can be, nor past what each read gave"
        CHECK "Check whether this JUCE still reads state streams to their end and trusts the counts a host's reads claim")
endforeach()

# The wrapper's own data at the end of a state: JUCE took the size the end of the state names for it as it was,
# and a size larger than the state wrapped the state's length and read from wherever it then pointed (a state
# of 34 bytes crashed the host).
set(_tonedial_wrapper_private_old [=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
]=])
set(_tonedial_wrapper_private_new [=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // A section larger than the state can hold (besides it, its size, its marker and the eight
                // bytes before it) is none the wrapper wrote: the whole state goes to the plug-in, which
                // refuses what it cannot use.
                const auto framing = (uint64) jucePrivDataIdentifierSize + 2 * sizeof (uint64);

                if (size >= framing && privateDataSize <= size - framing)
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
]=])

tonedial_patch_juce_text(_tonedial_wrapper_text "${_tonedial_wrapper_private_old}" "${_tonedial_wrapper_private_new}"
    FILE "${_tonedial_client_src}/${_tonedial_wrapper_file}"
    WHY "the wrapper reads its own data at the end of a state only where the state holds it"
    CHECK "Check whether this JUCE still takes the size of its private state data as given")

# What is in that data: JUCE handed it to ValueTree::readFromData, which believes every count it finds and
# recurses once per child. A state of 78 bytes claiming 2^31-1 properties kept setState busy for two minutes, a
# property that is an array of 2^31-1 items longer, 40,000 nested children most of a minute, and 100,000 (3,000
# on a thread of 512 KB) overflowed the host's stack, all before the plug-in saw its own state. The wrapper
# writes one property there, "Bypass"; the copy reads that with a reader of ours that takes no more steps than
# the data has bytes, and hands the rest of the state to the plug-in as before. The reader is a header of
# ours, found on the source tree's root, which every plug-in on this wrapper has on its include path.
set(_tonedial_wrapper_reader_include_old [=[
#include <juce_audio_processors/utilities/juce_FlagCache.h>
#include <juce_audio_processors/format_types/juce_VST3Common.h>
]=])
set(_tonedial_wrapper_reader_include_new [=[
#include <juce_audio_processors/utilities/juce_FlagCache.h>
#include <juce_audio_processors/format_types/juce_VST3Common.h>
#include "modules/QV_core/processor/WrapperPrivateData.h"
]=])
set(_tonedial_wrapper_reader_call_old [=[
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
]=])
set(_tonedial_wrapper_reader_call_new [=[
                // Read within its bytes, never by JUCE's tree reader, which believes every count in it.
                auto privateData = qv::readWrapperPrivateData (data, static_cast<size_t> (sizeInBytes));
]=])

foreach(_tonedial_part reader_include reader_call)
    tonedial_patch_juce_text(_tonedial_wrapper_text "${_tonedial_wrapper_${_tonedial_part}_old}" "${_tonedial_wrapper_${_tonedial_part}_new}"
        FILE "${_tonedial_client_src}/${_tonedial_wrapper_file}"
        WHY "the wrapper reads its own data at the end of a state within that data's bytes, never by JUCE's unbounded tree reader"
        CHECK "Check whether this JUCE still reads its private state data with ValueTree::readFromData")
endforeach()

# An editor without a display: a plug-in that has no X server (see PatchedJuceLinuxRepaints.cmake: DISPLAY is
# not set, as in a headless render) has nowhere to show one, so it declines to make one rather than claim a view
# that never appears.
set(_tonedial_wrapper_view_old [=[
            if (mayCreateEditor)
                return new JuceVST3Editor (*this, *audioProcessor);
]=])
set(_tonedial_wrapper_view_new [=[
           #if JUCE_LINUX || JUCE_BSD
            if (mayCreateEditor && XWindowSystem::getInstance()->getDisplay() == nullptr)
                return nullptr;
           #endif

            if (mayCreateEditor)
                return new JuceVST3Editor (*this, *audioProcessor);
]=])

tonedial_patch_juce_text(_tonedial_wrapper_text "${_tonedial_wrapper_view_old}" "${_tonedial_wrapper_view_new}"
    FILE "${_tonedial_client_src}/${_tonedial_wrapper_file}"
    WHY "a plug-in without a display declines to make an editor"
    CHECK "Check whether this JUCE still makes an editor view where there is no display")

foreach(_tonedial_part call method prepare)
    tonedial_patch_juce_text(_tonedial_wrapper_text "${_tonedial_wrapper_${_tonedial_part}_old}" "${_tonedial_wrapper_${_tonedial_part}_new}"
        FILE "${_tonedial_client_src}/${_tonedial_wrapper_file}"
        WHY "a VST3 host may pass blocks longer than the maximum it set up"
        CHECK "Check whether this JUCE still copies such a block into buffers of the maximum's size")
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceVst3Editor.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceVst3RunLoop.cmake)

# Timestamps are kept, so unchanged files are not copied again; the patched file is written only when its
# patched text changes.
file(COPY "${_tonedial_client_src}" DESTINATION "${CMAKE_BINARY_DIR}/juce_patched"
    PATTERN "juce_VST3_Wrapper.cpp" EXCLUDE
    PATTERN "juce_LinuxMessageThread.h" EXCLUDE)
tonedial_write_patched_juce_source("${_tonedial_wrapper_text}" "${_tonedial_client_copy}/${_tonedial_wrapper_file}")
tonedial_write_patched_juce_source("${_tonedial_message_thread_text}" "${_tonedial_client_copy}/${_tonedial_message_thread_file}")

tonedial_compile_juce_module_from_copy(juce_audio_plugin_client_VST3 "${_tonedial_client_src}" "${_tonedial_client_copy}")

# The patched wrapper's source, for a program that links the shared code and drives the wrapper in its own process
# as a host drives the bundle (the wrapper_state fuzz harness and its replay). The shared code's definitions
# build it as the bundle does: they differ only in naming the other formats, which this source does not read.
set(TONEDIAL_PATCHED_VST3_WRAPPER_SOURCE "${_tonedial_client_copy}/juce_audio_plugin_client_VST3.cpp")
