# JUCE 7.0.5's VST3 wrapper lets the editor outlive the processor it shows. The processor is shared, reference
# counted, between the component and the edit controller, and goes once both have let go of it: the component
# when it is released, the controller when it is terminated. The editor's view holds the controller, not the
# processor, and the host holds the view: a host that terminates and releases the plug-in while the view is
# still attached (and removes it later, or never) left the editor's timers, listeners and threads running on a
# processor that had gone, and JUCE crashed within a fraction of a second. In the copy the controller knows the
# views it made; when it is terminated, before it lets go of the processor, each view's editor closes (and with
# it everything of the editor that reads the processor), and from then on the view shows nothing and refuses to
# be attached again.
# Applied to the wrapper text of PatchedJuceVst3Wrapper.cmake, which writes the copy.

set(_tonedial_editor_terminate_old [=[
    tresult PLUGIN_API terminate() override
    {
        if (auto* pluginInstance = getPluginInstance())
            pluginInstance->removeListener (this);
]=])
set(_tonedial_editor_terminate_new [=[
    tresult PLUGIN_API terminate() override
    {
        // The processor may go as soon as this controller lets go of it, while the host still keeps views of it.
        for (auto* view : viewsMade)
            static_cast<JuceVST3Editor*> (view)->closeBeforeProcessorGoes();

        if (auto* pluginInstance = getPluginInstance())
            pluginInstance->removeListener (this);
]=])

set(_tonedial_editor_create_old [=[
            if (mayCreateEditor)
                return new JuceVST3Editor (*this, *audioProcessor);
        }

        return nullptr;
    }
]=])
set(_tonedial_editor_create_new [=[
            if (mayCreateEditor)
            {
                auto* view = new JuceVST3Editor (*this, *audioProcessor);
                viewsMade.push_back (view);
                return view;
            }
        }

        return nullptr;
    }

    // Every view this controller made, until the host destroys it: terminate() closes their editors.
    std::vector<Vst::EditorView*> viewsMade;

    void editorDestroyed (Vst::EditorView* view) override
    {
        viewsMade.erase (std::remove (viewsMade.begin(), viewsMade.end(), view), viewsMade.end());
    }
]=])

set(_tonedial_editor_close_old [=[
        tresult PLUGIN_API isPlatformTypeSupported (FIDString type) override
        {
            if (type != nullptr && pluginInstance.hasEditor())
            {
]=])
set(_tonedial_editor_close_new [=[
        // The controller is letting go of the processor, which may go at any moment while the host keeps this
        // view: the editor goes first, with all of it that reads the processor (timers, listeners, attachments,
        // threads), and the view touches the processor no more. It shows nothing from then on and refuses to be
        // attached again; its other calls already do nothing without the editor.
        void closeBeforeProcessorGoes()
        {
            processorMayBeGone = true;
            stopTimer();
            component = nullptr;
        }

        bool processorMayBeGone = false;

        tresult PLUGIN_API isPlatformTypeSupported (FIDString type) override
        {
            if (type != nullptr && ! processorMayBeGone && pluginInstance.hasEditor())
            {
]=])

foreach(_tonedial_part terminate create close)
    tonedial_patch_juce_text(_tonedial_wrapper_text "${_tonedial_editor_${_tonedial_part}_old}" "${_tonedial_editor_${_tonedial_part}_new}"
        FILE "${_tonedial_client_src}/${_tonedial_wrapper_file}"
        WHY "the editor closes before the processor it shows can go"
        CHECK "Check whether this JUCE still lets a view the host keeps outlive the processor")
endforeach()
