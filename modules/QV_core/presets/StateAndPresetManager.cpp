/*
 * Keeps the plug-in's parameter state, its A and B snapshots and the list of user presets, and
 * moves them between the live parameter tree, XML documents and preset files. A preset chosen
 * through startLoadPresetAction becomes one undoable step that ends in a hook, a stock preset or a
 * file read by setStateInformation. Changes reported by the undo manager mark the current snapshot
 * as modified unless a load is under way. User presets can be found by name once setupAllPresets
 * has scanned the folder. stateLock covers the trees, presetLock this manager's file list and bar
 * pointer, and sharedResourcesLock the lists shared between managers.
 */
#include "StateAndPresetManager.h"

#include "modules/QV_core/platform/CheckedFileOutput.h"
#include "modules/QV_core/presets/PresetManagerComponent.h"
#include "modules/QV_core/processor/DocumentValues.h"
#include "modules/QV_core/processor/UntrustedXml.h"

#include <filesystem>
#include <limits>
#include <set>

// These names are written into saved host states and presets, so changing one leaves existing
// documents with a value that is no longer found. isPresetBeingLoadedId is different: it is a
// property of statusTree, which lets other holders of that tree follow a load.
const juce::Identifier StateAndPresetManager::presetStateID { "PARAMETERS" };
const juce::Identifier StateAndPresetManager::presetNameID { "PresetName" };
const juce::Identifier StateAndPresetManager::currentPresetIdID { "PresetID" };
const juce::Identifier StateAndPresetManager::presetWasModifiedID { "presetWasModified" };
const juce::Identifier StateAndPresetManager::aSnapshotPresetNameID { "aSnapshotPresetName" };
const juce::Identifier StateAndPresetManager::bSnapshotPresetNameID { "bSnapshotPresetName" };
const juce::Identifier StateAndPresetManager::aSnapshotWasModifiedID { "aSnapshotWasModified" };
const juce::Identifier StateAndPresetManager::bSnapshotWasModifiedID { "bSnapshotWasModified" };
const juce::Identifier StateAndPresetManager::isPresetBeingLoadedId { "isPresetBeingLoaded" };

// The scan results are static, so the managers in one process share one view of the preset folder.
// Each manager also keeps its own presetFiles, rebuilt from allPresetFilesAvailable.
juce::Array<juce::File> StateAndPresetManager::userPresetFolders;
juce::StringArray StateAndPresetManager::userPresetFolderNames;
juce::Array<juce::StringArray> StateAndPresetManager::userPresetNamesByFolders;
juce::Array<juce::File> StateAndPresetManager::allPresetFilesAvailable;
juce::Array<StateAndPresetManager*> StateAndPresetManager::allManagers;
juce::CriticalSection StateAndPresetManager::sharedResourcesLock;
StateAndPresetManager::DateSorter::TimeSource StateAndPresetManager::DateSorter::timeSource;

namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
// changeListenerCallback compares the current transaction's name with this one to tell a preset
// load from an edit, so loads must open their transaction under exactly this name.
const juce::String loadPresetTransaction { "Load preset" };
const juce::String gateThresholdId { "Gate-Threshold" };
// Ids 1 and 2 are the built-in entries and user presets follow by list position: the file at index
// 0 has id 3, the one at index 4 has id 7. Moving firstUserPresetId also means adapting the range
// test in loadPreset.
constexpr int defaultPresetId = 1;
constexpr int resetPresetId = 2;
constexpr int firstUserPresetId = 3;

// The manager's document from a host or a preset file, or null (logged) when it cannot be read; a document
// holding binary data that cannot be decoded safely is refused as a whole, so none of it is applied.
std::unique_ptr<juce::XmlElement> readStateDocument (const void* data, int size)
{
    auto document = qv::untrustedXmlFromBinary (data, size, "the preset manager's state");

    if (document != nullptr)
    {
        if (const auto check = qv::checkBinaryAttributes (*document); check.failed())
        {
            juce::Logger::writeToLog ("Error: the preset manager's state is not read: " + check.getErrorMessage());
            return nullptr;
        }
    }

    return document;
}

// Every "*.xml" file under a folder, following links into folders not seen before. JUCE's cycle check
// compares a link's target with the paths it walked by name, so a link back above the folder where the
// scan started is followed again at every level; comparing real paths stops that.
juce::Array<juce::File> findPresetFilesUnder (const juce::File& top)
{
    juce::Array<juce::File> found;
    std::set<std::filesystem::path> visited;
    // The pending folders form a stack instead of a recursion, so the files come out in the order
    // of the walk, neither by name nor by date.
    std::vector<juce::File> pending { top };

    while (! pending.empty())
    {
        const auto folder = pending.back();
        pending.pop_back();

        std::error_code error;
        // A folder that cannot be resolved, such as a broken link, is skipped, and so is one whose
        // real path was seen before. If "Rock/back" links to the top folder, its real path is the
        // top's, which is already in the set, so the walk ends there.
        const auto realPath = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
        if (error || ! visited.insert (realPath).second)
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            // Case counts only where the file system's names are case-sensitive: "LEAD.XML" is
            // found on Windows and macOS but not on Linux.
            if (entry.isDirectory())
                pending.push_back (entry.getFile());
            else if (entry.getFile().getFileName().matchesWildcard ("*.xml", ! juce::File::areFileNamesCaseSensitive()))
                found.add (entry.getFile());
        }
    }

    return found;
}
} // namespace

//==============================================================================
StateAndPresetManager::StateAndPresetManager (juce::AudioProcessor& processorToUse,
                                              juce::AudioProcessorValueTreeState& parameterTreeToUse, const juce::StringArray&,
                                              juce::UndoManager& undoManagerToUse, juce::ValueTree statusTreeToUse)
    : statusTree (std::move (statusTreeToUse)), processor (processorToUse), undoManager (undoManagerToUse),
      parameterTree (parameterTreeToUse), aSnapshotTree (parameterTreeToUse.copyState()),
      bSnapshotTree (parameterTreeToUse.copyState())
{
    // Set at the start so that whoever reads the status tree finds the property there before the
    // first load. No undo manager is passed, so the flag does not become an undo step.
    statusTree.setProperty (isPresetBeingLoadedId, false, nullptr);
    undoManager.addChangeListener (this);
}

StateAndPresetManager::~StateAndPresetManager()
{
    undoManager.removeChangeListener (this);

    // setupAllPresets walks allManagers under this same lock, so another manager's scan cannot
    // call this one while it is being taken out of the list.
    const juce::ScopedLock sl (sharedResourcesLock);
    allManagers.removeAllInstancesOf (this);
}

//==============================================================================
bool StateAndPresetManager::loadDefaultPreset()
{
    // This version loads no values. Its false makes loadBuiltInPreset leave the preset name as it
    // was, so an override that does load settings has to return true.
    undoManager.beginNewTransaction (loadPresetTransaction);
    return false;
}

bool StateAndPresetManager::loadZeroPreset()
{
    undoManager.beginNewTransaction (loadPresetTransaction);
    return false;
}

bool StateAndPresetManager::loadStockPreset (const juce::String&)
{
    return false;
}

void StateAndPresetManager::saveStateAdditional (std::unique_ptr<juce::XmlElement>&, bool) {}
void StateAndPresetManager::loadStateAdditional (std::unique_ptr<juce::XmlElement>&, bool) {}

//==============================================================================
juce::String& StateAndPresetManager::currentSnapshotPresetName() noexcept
{
    // The reference belongs to the snapshot in use at the time of the call. Fetch it again after a
    // switch, or a write lands in the other snapshot's name.
    return currentSnapshotIsA.load() ? aSnapshotPresetName : bSnapshotPresetName;
}

const juce::String& StateAndPresetManager::currentSnapshotPresetName() const noexcept
{
    return currentSnapshotIsA.load() ? aSnapshotPresetName : bSnapshotPresetName;
}

bool& StateAndPresetManager::currentSnapshotWasModified() noexcept
{
    return currentSnapshotIsA.load() ? aSnapshotWasModified : bSnapshotWasModified;
}

bool StateAndPresetManager::currentSnapshotWasModified() const noexcept
{
    return currentSnapshotIsA.load() ? aSnapshotWasModified : bSnapshotWasModified;
}

juce::String StateAndPresetManager::getCurrentPresetName() const
{
    return currentSnapshotPresetName();
}

juce::String StateAndPresetManager::getDisplayPresetName() const
{
    // The star is added for display and is not part of the stored name: "Lead" is shown as "Lead*"
    // after an edit, while files are still looked up as "Lead".
    return currentSnapshotWasModified() ? currentSnapshotPresetName() + "*" : currentSnapshotPresetName();
}

void StateAndPresetManager::copyParametersTo (juce::ValueTree& dest)
{
    const juce::ScopedLock sl (stateLock);
    dest = parameterTree.copyState();
}

void StateAndPresetManager::logElapsed (const juce::String& what, double startMs)
{
    juce::Logger::writeToLog (what + " took " + juce::String (juce::Time::getMillisecondCounterHiRes() - startMs) + " ms.");
}

void StateAndPresetManager::setPresetBeingLoaded (bool isBeingLoaded)
{
    statusTree.setProperty (isPresetBeingLoadedId, isBeingLoaded, nullptr);
}

//==============================================================================
void StateAndPresetManager::getStateInformation (juce::MemoryBlock& dest, bool isHostState)
{
    juce::ValueTree state;
    {
        const juce::ScopedLock sl (stateLock);
        // The lock is held just for the copy. The name and the removals below go into this private
        // copy and leave the live tree alone.
        state = parameterTree.copyState();
    }

    state.setProperty (presetNameID, currentSnapshotPresetName(), nullptr);

    // Parameters on the ignore list are left out of preset files but stay in the host's state.
    // Counting down keeps the remaining indexes right: after child 3 is removed, 2, 1 and 0 are
    // still where they were.
    if (! isHostState)
        for (int i = state.getNumChildren(); --i >= 0;)
            if (saveIgnoreList.contains (state.getChild (i).getProperty (idProperty).toString()))
                state.removeChild (i, nullptr);

    auto document = std::make_unique<juce::XmlElement> ("STATE");

    if (isHostState)
    {
        // A preset is one sound, so it carries none of this. The host state also needs the preset
        // id, the editor width and both snapshots' names and flags to bring the session back.
        document->setAttribute (currentPresetIdID, currentPresetId);
        document->setAttribute ("lastUIWidth", lastUIWidth);
        document->setAttribute (presetWasModifiedID, (int) presetWasModified);
        document->setAttribute ("currentSnapshotIsA", (int) currentSnapshotIsA.load());
        document->setAttribute (aSnapshotPresetNameID, aSnapshotPresetName);
        document->setAttribute (bSnapshotPresetNameID, bSnapshotPresetName);
        document->setAttribute (aSnapshotWasModifiedID, (int) aSnapshotWasModified);
        document->setAttribute (bSnapshotWasModifiedID, (int) bSnapshotWasModified);
    }

    if (auto parameters = state.createXml())
    {
        // setStateInformation and loadState look for this tag, so it is set here whatever type
        // name the parameter tree has.
        parameters->setTagName (presetStateID);
        document->addChildElement (parameters.release());
    }

    if (isHostState)
    {
        const juce::ScopedLock sl (stateLock);

        // Both sides are written, though the tree of the side in use may date from the last
        // switch. That does no harm, because the reader takes just the inactive side from here and
        // the current values from the parameters element.
        for (auto [tree, tag] : { std::pair { &aSnapshotTree, "aSnapshot" }, std::pair { &bSnapshotTree, "bSnapshot" } })
        {
            if (auto snapshot = tree->createXml())
            {
                snapshot->setTagName (tag);
                document->addChildElement (snapshot.release());
            }
        }
    }

    // The hook runs last, so it sees the complete document and can still add to it before it is
    // turned into binary.
    saveStateAdditional (document, isHostState);
    juce::AudioProcessor::copyXmlToBinary (*document, dest);
}

juce::ValueTree StateAndPresetManager::snapshotFromXml (const juce::XmlElement& element) const
{
    // The stored tag names the snapshot; the tree keeps the parameter state's own type so that switching to
    // it does not rename the live state. Switching hands the tree to the parameters as it is, so its values
    // are checked now: one that is no number takes the value in use.
    juce::ValueTree snapshot (parameterTree.state.getType());
    // When the element is refused, the snapshot goes back with the right type but without any
    // children.
    juce::String whyRefused;
    if (const auto saved = qv::untrustedValueTreeFromXml (element, whyRefused); saved.isValid())
    {
        auto checked = qv::checkedParameterState (saved, parameterTree);
        // The properties of the root itself, such as the stored preset name, are taken from the
        // saved tree. The final copy into snapshot brings over properties and children but not the
        // type.
        checked.copyPropertiesFrom (saved, nullptr);
        snapshot.copyPropertiesAndChildrenFrom (checked, nullptr);
    }
    return snapshot;
}

// Copies saved values to the live parameters by id. The loop runs over the live tree, so a saved
// id that no longer exists is ignored, and a parameter the document lacks keeps its present value.
// The ignore list and the gate rule hold for presets; a host state restores those parameters too.
void StateAndPresetManager::applyParameters (const juce::XmlElement& savedParameters, ParameterSource source)
{
    juce::String whyRefused;
    auto saved = qv::untrustedValueTreeFromXml (savedParameters, whyRefused);

    if (source == ParameterSource::preset)
    {
        // A preset never changes the gate threshold: it belongs to the player's rig, not to the sound.
        const auto gate = saved.getChildWithProperty (idProperty, gateThresholdId);
        // If the document has no gate entry, the child is an invalid tree and removing it changes
        // nothing.
        saved.removeChild (gate, nullptr);
    }

    const auto live = parameterTree.state;

    for (const auto& liveChild : live)
    {
        const auto id = liveChild.getProperty (idProperty).toString();
        const auto savedChild = saved.getChildWithProperty (idProperty, id);

        if (! savedChild.isValid() || ! savedChild.hasProperty (valueProperty))
            continue;

        if (source == ParameterSource::preset && loadIgnoreList.contains (id))
            continue;

        auto* parameter = parameterTree.getParameter (id);
        if (parameter == nullptr)
            continue;

        // A value that is no number ("--45", "nan", "1e999") leaves the parameter as it is.
        const auto& range = parameter->getNormalisableRange();
        const auto value = qv::documentNumber (savedChild.getProperty (valueProperty), (double) range.start, (double) range.end);
        if (! value)
            continue;

        // The host expects values from 0 to 1: in a linear range from 0 to 10 a saved 2.5 is sent
        // as 0.25. The gesture calls around it let the host see one complete change for each
        // parameter.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) *value));
        parameter->endChangeGesture();
    }
}

void StateAndPresetManager::writeParametersIntoTree()
{
    const juce::ScopedLock sl (stateLock);

    // Copies the parameters' current values, in their own units and not as 0 to 1, into the tree.
    // The null undo manager keeps this out of the history, and a child whose id belongs to no
    // parameter is passed over.
    for (auto child : parameterTree.state)
        if (auto* value = parameterTree.getRawParameterValue (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, value->load(), nullptr);
}

// Applies a document from the host or from a preset file. A host state also restores the
// snapshots, names, id and editor width and then clears the undo history. A preset replaces the
// name and modified flag of the snapshot in use and tells the loading callbacks. The closing steps
// run even when the document could not be read.
void StateAndPresetManager::setStateInformation (const void* data, int size, bool isHostState, juce::String presetName)
{
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    auto snapshotButtonsNeedEnabling = false;

    if (auto document = readStateDocument (data, size))
    {
        // While this is set, modifiedCurrentPreset ignores the changes that applying the values
        // causes.
        isRestoringState = isHostState;
        const juce::ScopedLock sl (stateLock);

        if (isHostState)
        {
            // This has to come first, since it decides which snapshot child is read below. A
            // document without the attribute counts as A.
            currentSnapshotIsA.exchange (document->getBoolAttribute ("currentSnapshotIsA", true));
            if (refreshSnapshotButtons)
                refreshSnapshotButtons();

            const auto currentIsA = currentSnapshotIsA.load();
            // Suppose the state was saved with B in use: currentSnapshotIsA is false, so
            // "aSnapshot" fills A's tree, and B's values arrive through the parameters element
            // further down.
            if (auto* inactive = document->getChildByName (currentIsA ? "bSnapshot" : "aSnapshot"))
                (currentIsA ? bSnapshotTree : aSnapshotTree) = snapshotFromXml (*inactive);
        }

        if (auto* savedParameters = document->getChildByName (presetStateID))
        {
            isLoadingPreset = ! isHostState;

            if (! isHostState)
            {
                if (onStateLoadingStart)
                    onStateLoadingStart();
                setPresetBeingLoaded (true);
            }

            // The additional data is loaded before the parameter values are applied, so an
            // override cannot count on the new values being in place yet.
            loadStateAdditional (document, isHostState);

            if (isHostState)
            {
                // A whole number JUCE's reader would wrap round ("4294968286" to 990) or a width written as no
                // number reads as a missing one.
                lastUIWidth = qv::documentInteger (document->getStringAttribute ("lastUIWidth")).value_or (defaultLastUIWidth);

                // A missing name keeps the one already held, whereas a missing modified flag reads
                // as unmodified.
                if (document->hasAttribute (aSnapshotPresetNameID))
                    aSnapshotPresetName = document->getStringAttribute (aSnapshotPresetNameID);
                aSnapshotWasModified = document->getBoolAttribute (aSnapshotWasModifiedID, false);

                if (document->hasAttribute (bSnapshotPresetNameID))
                    bSnapshotPresetName = document->getStringAttribute (bSnapshotPresetNameID);
                bSnapshotWasModified = document->getBoolAttribute (bSnapshotWasModifiedID, false);

                // The bar steps from this id to the next and the one before: one it cannot step from is no id.
                const auto presetId = qv::documentInteger (document->getStringAttribute (currentPresetIdID));
                // Here -1 is a valid id: storing to a chosen file sets it while no list entry is
                // known. An id of -5 or 2147483647 becomes 0; adding 1 to the latter would
                // overflow.
                currentPresetId = presetId && *presetId >= -1 && *presetId < std::numeric_limits<int>::max() ? *presetId : 0;
                snapshotButtonsNeedEnabling = true;
            }
            else
            {
                if (presetName.isEmpty())
                    presetName = "Default";

                presetWasModified = false;
                // The name and the cleared flags go to the snapshot in use. The other snapshot
                // keeps its own, so loading a preset into A leaves B as it was.
                currentSnapshotWasModified() = false;
                currentSnapshotPresetName() = presetName;
            }

            applyParameters (*savedParameters, isHostState ? ParameterSource::hostState : ParameterSource::preset);
        }
    }

    // Only now, with stateLock released: reaching the bar takes presetLock, which comes first in lock order.
    if (snapshotButtonsNeedEnabling)
        updateBar ([this] (PresetManagerComponent& bar)
                   {
                       // The button of the snapshot in use is disabled, so a click can only go to
                       // the other side. The flag is read when the update runs, which may be later
                       // than this call.
                       const auto aIsCurrent = currentSnapshotIsA.load();
                       bar.snapshotAButton.setEnabled (! aIsCurrent);
                       bar.snapshotBButton.setEnabled (aIsCurrent);
                   });

    // Cleared outside the document block, so that an unreadable document cannot leave the manager
    // ignoring edits.
    isRestoringState = false;
    isLoadingPreset = false;
    refreshBarAfterLoad();

    if (isHostState)
    {
        // The parameter tree writes the restored values into itself on its next timer tick, recorded on the
        // undo manager; writing them now keeps that tick from putting a step before the restore back.
        parameterTree.copyState();
        // Must follow copyState, which can itself record the written values as a step. The older
        // steps belong to the state before the restore, so they go as well.
        undoManager.clearUndoHistory();
        updateBar ([] (PresetManagerComponent& bar) { bar.updateUndoRedo(); });
    }
    else
    {
        if (onStateLoadingEnd)
            onStateLoadingEnd();
        setPresetBeingLoaded (false);
    }

    logElapsed ("StateAndPresetManager::setStateInformation", startMs);
}

// Puts back the values captured before a preset load. They are applied as host state, so ignored
// parameters and the gate threshold return too. It does not touch the preset names, the id or the
// snapshots; the caller sets the name and id afterwards. presetLock is taken before stateLock, the
// order the bar updates rely on.
void StateAndPresetManager::loadState (const void* data, int size)
{
    const juce::ScopedLock pl (presetLock);
    const juce::ScopedValueSetter<bool> ignoreChanges (ignoreUndoManagerChanges, true);

    auto document = readStateDocument (data, size);
    // An unreadable document ends here, before any callback or value change.
    if (document == nullptr)
        return;

    const juce::ScopedLock sl (stateLock);
    if (onStateLoadingStart)
        onStateLoadingStart();
    loadStateAdditional (document, true);

    if (auto* savedParameters = document->getChildByName (presetStateID))
        applyParameters (*savedParameters, ParameterSource::hostState);

    isRestoringState = false;
    isLoadingPreset = false;
    refreshBarAfterLoad();

    if (onStateLoadingEnd)
        onStateLoadingEnd();
    updateBar ([] (PresetManagerComponent& bar) { bar.updateUndoRedo(); });
}

void StateAndPresetManager::refreshBarAfterLoad()
{
    updateBar ([this] (PresetManagerComponent& bar)
               {
                   if (bar.onPresetLoaded)
                       bar.onPresetLoaded();
                   bar.previousPresetButton.setEnabled (true);
                   bar.nextPresetButton.setEnabled (true);
                   // Setting the text without a notification keeps the new name from being taken
                   // as the user choosing an entry in the list.
                   bar.presetList.setText (getDisplayPresetName(), juce::dontSendNotification);
                   bar.updatePresetMenuHighlighting();
               });
}

void StateAndPresetManager::updateBar (std::function<void (PresetManagerComponent&)> update)
{
    // The pointer is copied under the lock, but the update is handed over after the lock is
    // released, so presetLock is not held by this function while bar code runs. Before a bar has
    // been created the update is simply dropped.
    juce::Component::SafePointer<PresetManagerComponent> bar;
    {
        const juce::ScopedLock sl (presetLock);
        if (presetManagerComponent == nullptr)
            return;
        bar = presetBar;
    }

    PresetManagerComponent::onMessageThread (std::move (bar), std::move (update));
}

// The caller owns the bar and the manager just points to it. The pointers are set after
// construction, so updateBar does not reach the new bar while its constructor runs. A second call
// makes the newer bar the one that gets updates.
std::unique_ptr<PresetManagerComponent> StateAndPresetManager::createPresetManagerComponent (juce::Component& parent,
                                                                                             bool showUndoRedo)
{
    auto bar = std::make_unique<PresetManagerComponent> (parent, this, showUndoRedo);
    const juce::ScopedLock sl (presetLock);
    presetManagerComponent = bar.get();
    presetBar = bar.get();
    return bar;
}

void StateAndPresetManager::switchPreset (bool next)
{
    if (presetManagerComponent != nullptr)
        presetManagerComponent->switchPreset (next);
}

//==============================================================================
bool StateAndPresetManager::loadPreset (int id, const juce::String& name)
{
    // Set before the load is tried, so the id stays at the requested entry even if the preset
    // turns out to be missing.
    currentPresetId = id;
    const auto startMs = juce::Time::getMillisecondCounterHiRes();

    const auto numUserPresets = [this]
    {
        const juce::ScopedLock sl (presetLock);
        return (int) presetFiles.size();
    }();

    // With two user files, ids 3 and 4 are read from files, while 5 and above go to the stock
    // presets. The id picks just the source; the preset itself is found by name.
    const auto result =
        (id >= resetPresetId && id <= numUserPresets + resetPresetId) ? loadExternalPreset (name) : loadStockPreset (name);
    logElapsed ("StateAndPresetManager::loadPreset", startMs);
    return result;
}

void StateAndPresetManager::initDefaultPreset()
{
    // The default values must be in place before the two copies below are made, so that A and B
    // start out equal and under the same name.
    undoManager.beginNewTransaction (loadPresetTransaction);
    loadDefaultPreset();

    {
        const juce::ScopedLock sl (stateLock);
        aSnapshotTree = parameterTree.copyState();
    }
    {
        const juce::ScopedLock sl (stateLock);
        bSnapshotTree = parameterTree.copyState();
    }

    aSnapshotPresetName = defaultPresetName;
    bSnapshotPresetName = defaultPresetName;
}

void StateAndPresetManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Loads are filtered twice: by the flags while they run, and by the transaction name for
    // changes reported after the flags are down.
    if (source != &undoManager || ignoreUndoManagerChanges || (bool) statusTree.getProperty (isPresetBeingLoadedId, false))
        return;

    if (undoManager.getCurrentTransactionName() != loadPresetTransaction)
        modifiedCurrentPreset();
}

void StateAndPresetManager::modifiedCurrentPreset()
{
    // Despite its name, quiet is true when no restore, load or snapshot switch is in progress,
    // which is when a change counts as the user's edit.
    const auto quiet = ! (isRestoringState || isLoadingPreset || isSwitchingSnapshot);

    if (presetWasModified && quiet)
        updateBar ([] (PresetManagerComponent& bar) { bar.updateUndoRedo(); });

    // Both flags must be set to stop here. After editing A and switching to an untouched B,
    // presetWasModified is still true but B's own flag is false, so the first edit in B goes on
    // and marks B.
    if (! quiet || (presetWasModified && currentSnapshotWasModified()))
        return;

    presetWasModified = true;
    currentSnapshotWasModified() = true;
    updateBar ([] (PresetManagerComponent& bar) { bar.modifiedCurrentPreset(); });
}

//==============================================================================
void StateAndPresetManager::switchToSnapshot (SnapshotID target)
{
    // The target must be the side not in use, because the live values are stored as the other
    // side's. Storing comes before replacing, or the edits made since the last switch would be
    // lost.
    const auto toB = target == snapshotB;

    {
        const juce::ScopedLock sl (stateLock);
        (toB ? aSnapshotTree : bSnapshotTree) = parameterTree.copyState();
    }
    {
        const juce::ScopedLock sl (stateLock);
        // The parameter tree adopts the tree it is given. Without the copy, later edits would
        // write straight into the stored snapshot.
        parameterTree.replaceState ((toB ? bSnapshotTree : aSnapshotTree).createCopy());
        currentSnapshotIsA.exchange (! toB);
    }
}

void StateAndPresetManager::duplicateSnapshot (SnapshotID current)
{
    // With A current, A's tree is first refreshed from the live parameters and then copied to B
    // together with its name and modified flag. The live values do not change. The separate copy
    // keeps the two sides from sharing one tree.
    const auto fromA = current == snapshotA;
    const juce::ScopedLock sl (stateLock);

    auto& source = fromA ? aSnapshotTree : bSnapshotTree;
    source = parameterTree.copyState();
    (fromA ? bSnapshotTree : aSnapshotTree) = source.createCopy();

    (fromA ? bSnapshotPresetName : aSnapshotPresetName) = fromA ? aSnapshotPresetName : bSnapshotPresetName;
    (fromA ? bSnapshotWasModified : aSnapshotWasModified) = fromA ? aSnapshotWasModified : bSnapshotWasModified;
}

bool StateAndPresetManager::loadBuiltInPreset (int id, const juce::String& name)
{
    // The default and reset settings come from their own hooks: loading them by name would look for a stock
    // preset or a user file of that name and leave the parameters as they are.
    if (id != defaultPresetId && id != resetPresetId)
        return loadPreset (id, name);

    currentPresetId = id;
    // The name changes only if the hook reports that it loaded something, whereas the id has
    // already been set.
    if (! (id == defaultPresetId ? loadDefaultPreset() : loadZeroPreset()))
        return false;

    currentSnapshotPresetName() = name;
    return true;
}

void StateAndPresetManager::startLoadPresetAction (int id, const juce::String& name)
{
    auto action = std::make_unique<LoadNewPresetAction>();
    action->previousPresetId = currentPresetId;
    action->previousPresetName = currentSnapshotPresetName();
    action->newPresetId = id;
    action->newPresetName = name;
    // The whole host state is captured, before anything changes, so that the step holds the values
    // the parameter ignore list would leave out of a preset.
    getStateInformation (action->lastState, true);

    // The parameter tree would record the loaded values on the undo manager on its next tick, as a step of its
    // own after an Undo or Redo (which ends the transaction): that step wipes Redo and, undone, brings back the
    // values from before the load under the loaded preset's name. The values go into the tree unrecorded
    // instead, so a load and its Undo and Redo are one step however they mix with edits.
    action->loadPreset = [this] (int presetId, juce::String presetName)
    {
        setPresetBeingLoaded (true);
        loadBuiltInPreset (presetId, presetName);
        writeParametersIntoTree();
        setPresetBeingLoaded (false);
    };

    action->loadLastState = [this] (juce::MemoryBlock state, int presetId, juce::String presetName)
    {
        setPresetBeingLoaded (true);
        loadState (state.getData(), (int) state.getSize());
        writeParametersIntoTree();
        // loadState leaves the id and the name alone, so they are put back here.
        currentPresetId = presetId;
        currentSnapshotPresetName() = presetName;
        setPresetBeingLoaded (false);
    };

    // The name must be set before perform, because the change listener checks it. perform runs the
    // load at once and takes ownership of the action, hence release.
    undoManager.beginNewTransaction (loadPresetTransaction);
    undoManager.perform (action.release());
}

bool StateAndPresetManager::LoadNewPresetAction::perform()
{
    // Runs for the first load and again for each Redo. It reports success even if no preset was
    // found, because JUCE's undo manager does not store an action that returns false and clears
    // its history when a redo fails.
    loadPreset (newPresetId, newPresetName);
    return true;
}

bool StateAndPresetManager::LoadNewPresetAction::undo()
{
    if (previousPresetName.endsWith ("*"))
        loadLastState (lastState, previousPresetId, previousPresetName);
    else
        loadPreset (previousPresetId, previousPresetName);

    return true;
}

//==============================================================================
juce::File StateAndPresetManager::getPresetDirectory()
{
    // Fixed for the life of the process on first use (not at load, so a program can settle its home first).
    static const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                   .getChildFile ("Tessik Audio")
                                   .getChildFile ("Tonedial - RZT 450 Gnarler")
                                   .getChildFile ("My Presets");
    return folder;
}

int StateAndPresetManager::DateSorter::compareElements (const juce::File& first, const juce::File& second)
{
    // A time source, when set, replaces the file's creation time. It is static, so it counts for
    // every sort done with this class.
    const auto timeOf = [] (const juce::File& file) { return timeSource ? timeSource (file) : file.getCreationTime(); };
    const auto firstTime = timeOf (first), secondTime = timeOf (second);

    if (firstTime != secondTime)
        return firstTime < secondTime ? -1 : 1;

    // Files with equal times are ordered by full path, which gives them the same order, and so the
    // same ids, after each sort.
    return first.getFullPathName().compare (second.getFullPathName());
}

void StateAndPresetManager::DateSorter::setTimeSource (TimeSource source)
{
    timeSource = std::move (source);
}

void StateAndPresetManager::setupAllPresets()
{
    // Emptied first, so that a repeated setup does not list the stock presets twice.
    stockPresetNames.clear();
    addStockPresetData();

    const auto folder = getPresetDirectory();
    if (! folder.exists())
        folder.createDirectory();

    DateSorter sorter;
    // Just the first level is listed here, and each of these folders becomes one category, oldest
    // first.
    auto folders = folder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::noCycles);
    folders.sort (sorter, true);

    juce::StringArray folderNames;
    juce::Array<juce::StringArray> namesByFolders;

    for (const auto& subFolder : folders)
    {
        folderNames.add (subFolder.getFileName());

        // Files from deeper levels are folded into their top folder: "Rock/Lead/Solo.xml" appears
        // as "Solo" under "Rock". A folder without presets still adds an empty list, so that
        // namesByFolders and folderNames keep matching by index.
        auto files = findPresetFilesUnder (subFolder);
        files.sort (sorter, true);

        juce::StringArray names;
        for (const auto& file : files)
            names.add (file.getFileNameWithoutExtension());

        namesByFolders.add (names);
    }

    // This scan also takes in files lying directly in the preset folder. The disk is read before
    // the shared lock is taken, so other managers do not wait for it.
    auto scan = findPresetFilesUnder (folder);

    const juce::ScopedLock sl (sharedResourcesLock);
    userPresetFolders = folders;
    userPresetFolderNames = folderNames;
    userPresetNamesByFolders = namesByFolders;

    if (scan != allPresetFilesAvailable)
    {
        scan.sort (sorter, true);
        allPresetFilesAvailable = scan;

        for (auto* manager : allManagers)
            manager->presetFilesAvailableChanged();
    }

    // A new manager joins after the loop and gets its list from the call below. That call is made
    // even when no file changed, since a new manager has no list yet and the folder names may
    // differ.
    allManagers.addIfNotAlreadyThere (this);
    presetFilesAvailableChanged();
}

void StateAndPresetManager::presetFilesAvailableChanged()
{
    // Usually called with the shared lock held already; taking it again keeps direct calls safe too.
    const juce::ScopedLock shared (sharedResourcesLock);
    const juce::ScopedLock sl (presetLock);
    presetFiles.clear();

    // The shared order is kept, because an entry's position determines its id. When the list
    // changes, an id held from before may mean another preset.
    for (const auto& file : allPresetFilesAvailable)
        presetFiles.emplace_back (file.getFileNameWithoutExtension(), file);

    updateBar ([] (PresetManagerComponent& bar) { bar.presetsAvailableChanged (false); });
}

juce::File StateAndPresetManager::findPresetFile (const juce::String& name)
{
    const juce::ScopedLock sl (presetLock);

    // The comparison is exact, including case. If two folders each hold a "Lead.xml", the one
    // earlier in the list is returned; no match gives an empty File, which callers test for.
    for (const auto& [presetName, file] : presetFiles)
        if (presetName == name)
            return file;

    return {};
}

juce::StringArray StateAndPresetManager::getPresetList()
{
    const juce::ScopedLock sl (presetLock);
    juce::StringArray names;

    for (const auto& entry : presetFiles)
        names.add (entry.first);

    return names;
}

juce::Array<juce::StringArray> StateAndPresetManager::getUserPresetsInFoldersList()
{
    const juce::ScopedLock sl (sharedResourcesLock);
    return userPresetNamesByFolders;
}

juce::StringArray StateAndPresetManager::getUserPresetFolderNames()
{
    const juce::ScopedLock sl (sharedResourcesLock);
    return userPresetFolderNames;
}

bool StateAndPresetManager::writePresetFile (const juce::File& file, const juce::MemoryBlock& data) const
{
    if (! file.getParentDirectory().isDirectory() && file.getParentDirectory().createDirectory().failed())
        return false;

    // Written beside the file and then put in its place, so a write that fails (a full disk) leaves the preset
    // that was there whole. The passing name is hidden and is no "*.xml", so no scan lists it.
    const auto passing = file.getSiblingFile ("." + file.getFileName() + ".part");
    // The inner block closes the stream before the file is measured and moved. The size check then
    // catches data that did not reach the disk in full.
    auto written = false;
    {
        qv::CheckedFileOutputStream out (passing, 16384);
        written = out.write (data.getData(), data.getSize()) && out.finish().wasOk();
    }

    if (! written || passing.getSize() != (juce::int64) data.getSize() || qv::moveIntoPlace (passing, file).failed())
    {
        passing.deleteFile();
        return false;
    }

    return true;
}

juce::String StateAndPresetManager::storedPresetName (const juce::String& typedName)
{
    // The name becomes a file name inside the preset folder: no separators, no "." or "..".
    const auto name = juce::File::createLegalFileName (typedName);
    return name == "." || name == ".." ? juce::String() : name;
}

int StateAndPresetManager::findUserPresetId (const juce::String& name)
{
    const juce::ScopedLock sl (presetLock);

    // Index 2 gives id 5. The 0 returned for an unknown name is below the first real id, so it
    // cannot be mistaken for a preset.
    for (size_t j = 0; j < presetFiles.size(); ++j)
        if (presetFiles[j].first == name)
            return (int) j + firstUserPresetId;

    return 0;
}

bool StateAndPresetManager::storePreset (const juce::String& requestedName, bool keepExisting)
{
    const juce::ScopedLock sl (presetLock);

    if (presetWasModified)
        return false;

    const auto name = storedPresetName (requestedName);
    if (name.isEmpty())
        return false;

    auto file = findPresetFile (name);
    const auto isNew = file == juce::File();

    if (! isNew && keepExisting)
        return false;

    // The stored document carries the name; nothing written leaves the current preset as it was.
    const auto previousName = std::exchange (currentSnapshotPresetName(), name);

    juce::MemoryBlock data;
    getStateInformation (data, false);

    // A new preset goes directly into the preset folder, while an existing one is overwritten
    // where it lies, even in a subfolder.
    if (isNew)
        file = getPresetDirectory().getChildFile (name + ".xml");

    // A file can be on disk without being in the list, for instance when it was copied there after
    // the last scan. Such a file is not deleted when the save fails.
    const auto existedBefore = file.exists();
    if (! writePresetFile (file, data))
    {
        juce::Logger::writeToLog ("Could not store the preset " + file.getFullPathName());
        currentSnapshotPresetName() = previousName;
        if (isNew && ! existedBefore)
            file.deleteFile();
        return false;
    }

    if (isNew)
    {
        const juce::ScopedLock shared (sharedResourcesLock);
        // The file is appended, so existing ids stay the same: with four presets listed, the new
        // one gets index 4 and id 7.
        allPresetFilesAvailable.add (file);
        presetFilesAvailableChanged();
    }

    return true;
}

bool StateAndPresetManager::storePreset (const juce::File& file, bool insidePresetFolder)
{
    const juce::ScopedLock sl (presetLock);

    if (presetWasModified)
        return false;

    const auto name = file.getFileNameWithoutExtension();
    // Both names are kept, so that the restore below does not depend on which snapshot is in use.
    const auto previousNames = std::pair { aSnapshotPresetName, bSnapshotPresetName };
    const auto previousId = currentPresetId;
    currentSnapshotPresetName() = name;

    juce::MemoryBlock data;
    getStateInformation (data, false);
    // Until the new file is found in the list, the current preset has no position there, which -1
    // stands for.
    currentPresetId = -1;

    const auto existed = findPresetFile (name) != juce::File();

    if (! writePresetFile (file, data))
    {
        // Nothing was saved, so the current preset stays what it was.
        std::tie (aSnapshotPresetName, bSnapshotPresetName) = previousNames;
        currentPresetId = previousId;
        return false;
    }

    if (! existed && insidePresetFolder)
    {
        const juce::ScopedLock shared (sharedResourcesLock);
        allPresetFilesAvailable.add (file);
        setupAllPresets();

        // The position is known only after setupAllPresets has rebuilt the list, so the id is
        // looked up here: a match at index 2 becomes id 5. The search runs from the end, so of
        // several equal names the last one is taken.
        for (int j = (int) presetFiles.size(); --j >= 0;)
        {
            if (presetFiles[(size_t) j].first == name)
            {
                currentPresetId = j + firstUserPresetId;
                break;
            }
        }
    }

    if (! insidePresetFolder)
        std::tie (aSnapshotPresetName, bSnapshotPresetName) = previousNames;

    return true;
}

bool StateAndPresetManager::loadExternalPreset (const juce::String& name)
{
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    const juce::ScopedLock sl (presetLock);
    logElapsed ("Acquiring lock in StateAndPresetManager::loadExternalPreset", startMs);

    const auto file = findPresetFile (name);
    auto result = false;

    // A file removed since the last scan gives false and leaves the parameters untouched.
    if (file.existsAsFile())
    {
        const juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);
        // No state document comes near 2 GB; a file that large is handed on as no data at all.
        const auto fits = mapped.getSize() <= (size_t) std::numeric_limits<int>::max();
        // Keeps the undo manager's messages from marking the preset as modified while its values
        // are applied. The mapping above must stay open until the call returns, since the data is
        // read straight from it.
        const juce::ScopedValueSetter<bool> ignoreChanges (ignoreUndoManagerChanges, true);
        setStateInformation (fits ? mapped.getData() : nullptr, fits ? (int) mapped.getSize() : 0, false, name);
        // True means that the file was there and was handed on, not that its document could be
        // read.
        result = true;
    }

    logElapsed ("StateAndPresetManager::loadExternalPreset", startMs);
    return result;
}
