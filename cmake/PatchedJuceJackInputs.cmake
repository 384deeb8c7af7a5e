# JUCE 7.0.5's JACK device reads every input port of its client that anything is connected to, whatever the
# device was opened with: a program that connects a source to the app's first input port (a patchbay, a session
# manager, the player testing a cable) makes that port active, the device manager takes it as chosen, and the
# amplifier plays it in place of the input the player ticked. The module juce_audio_devices is compiled from a
# copy in the build folder in which the JACK device reads the input ports it was opened with, connected or not
# (an unconnected port reads silence); what others connect to the rest is not read. Outputs still follow their
# connections. Configuring stops unless each patched piece of code is there exactly once (PatchedJuceModules.cmake).
# The same copy lets JACK's thread read the active channels only under the lock the message thread holds while it
# changes them: JUCE changed them when ports were connected while JACK's thread read them for every block.
# And the device's word that it is closed can be read from another thread: when the server quits, JACK's shutdown
# thread tells the device's callback that it stopped and only then marks the device closed, so the standalone
# holder deletes the device once it says it is closed, not before (it was a plain bool, written and read unguarded).
get_target_property(_tonedial_juce_modules juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(_tonedial_devices_src "${_tonedial_juce_modules}/juce_audio_devices")
set(_tonedial_devices_copy "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_devices")
set(_tonedial_jack_file "native/juce_linux_JackAudio.cpp")

tonedial_read_juce_source("${_tonedial_devices_src}/${_tonedial_jack_file}" _tonedial_jack_text)

set(_tonedial_jack_member_old [=[
    BigInteger activeInputChannels, activeOutputChannels;
]=])
set(_tonedial_jack_member_new [=[
    BigInteger activeInputChannels, activeOutputChannels;
    BigInteger requestedInputChannels; // the inputs the device was opened with, which are the ones it reads
]=])

set(_tonedial_jack_open_old [=[
        xruns.store (0, std::memory_order_relaxed);
]=])
set(_tonedial_jack_open_new [=[
        requestedInputChannels = inputChannels;
        xruns.store (0, std::memory_order_relaxed);
]=])

set(_tonedial_jack_ports_old [=[
        for (int i = 0; i < inputPorts.size(); ++i)
            if (juce::jack_port_connected (inputPorts.getUnchecked (i)))
                newInputChannels.setBit (i);
]=])
set(_tonedial_jack_ports_new [=[
        // The inputs asked for, connected or not: a port that another program connects to is not read.
        for (int i = 0; i < inputPorts.size(); ++i)
            if (requestedInputChannels[i])
                newInputChannels.setBit (i);
]=])

set(_tonedial_jack_process_old [=[
    void process (const int numSamples)
    {
        int numActiveInChans = 0, numActiveOutChans = 0;
]=])
set(_tonedial_jack_process_new [=[
    void process (const int numSamples)
    {
        // The active channels change on the message thread (updateActivePorts), under this lock.
        const ScopedLock sl (callbackLock);
        int numActiveInChans = 0, numActiveOutChans = 0;
]=])

set(_tonedial_jack_callback_old [=[
        const ScopedLock sl (callbackLock);

        if (callback != nullptr)
]=])
set(_tonedial_jack_callback_new [=[
        if (callback != nullptr)
]=])

set(_tonedial_jack_assign_old [=[
            activeOutputChannels = newOutputChannels;
            activeInputChannels  = newInputChannels;
]=])
set(_tonedial_jack_assign_new [=[
            {
                const ScopedLock sl (callbackLock);
                activeOutputChannels = newOutputChannels;
                activeInputChannels  = newInputChannels;
            }
]=])

foreach(_tonedial_part member open ports process callback assign)
    tonedial_patch_juce_text(_tonedial_jack_text "${_tonedial_jack_${_tonedial_part}_old}" "${_tonedial_jack_${_tonedial_part}_new}"
        FILE "${_tonedial_devices_src}/${_tonedial_jack_file}"
        WHY "the JACK device reads only the inputs it was opened with"
        CHECK "Check whether this JUCE's JACK device still takes every connected input port as active")
endforeach()

tonedial_patch_juce_text(_tonedial_jack_text
    [=[
    bool deviceIsOpen = false;
]=]
    [=[
    // Written last by JACK's shutdown thread when the server quits, after it has told the callback that the device
    // stopped; the message thread reads it to know when that thread has finished with the device.
    std::atomic<bool> deviceIsOpen { false };
]=]
    FILE "${_tonedial_devices_src}/${_tonedial_jack_file}"
    WHY "another thread reads whether the JACK device is closed while JACK's shutdown thread closes it"
    CHECK "Check whether this JUCE's JACK device still keeps its open state in a plain bool")

# Timestamps are kept, so unchanged files are not copied again; the patched file is written only when its patched
# text changes.
file(COPY "${_tonedial_devices_src}" DESTINATION "${CMAKE_BINARY_DIR}/juce_patched"
    PATTERN "juce_linux_JackAudio.cpp" EXCLUDE)
tonedial_write_patched_juce_source("${_tonedial_jack_text}" "${_tonedial_devices_copy}/${_tonedial_jack_file}")

tonedial_compile_juce_module_from_copy(juce_audio_devices "${_tonedial_devices_src}" "${_tonedial_devices_copy}")
