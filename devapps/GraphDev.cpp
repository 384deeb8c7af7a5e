// graph_dev: the module-graph developer views outside any host. A "Graph" window shows the live graph of
// a real product processor; a second window holds a graph editor on a test graph of the product's module
// types, with the add-module menu on (right-click on empty space). Closing the editor window quits.
//
//     graph_dev                    run until the editor window is closed
//     graph_dev --snapshot=x.png   render the graph window into x.png and quit (exit code 1 on failure, 77
//                                  when there is no screen)
#include <JuceHeader.h>

#include "processorgraph/editor/GraphDocument.h"
#include "product/ToneDialProcessor.h"

namespace
{
class EditorWindow : public juce::DocumentWindow
{
public:
    explicit EditorWindow (juce::Component& editor)
        : DocumentWindow ("Graph editor (test graph)", juce::Colours::lightgrey, DocumentWindow::closeButton, true)
    {
        setContentNonOwned (&editor, true);
        setTopLeftPosition (40, 40);
    }

    ~EditorWindow() override { clearContentComponent(); }

    void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};

/** Input and output of the test graph, wired straight through, for modules to be added between. */
void buildTestGraph (Quillnote::ProcessorGraph& graph)
{
    auto input = graph.createModule (0, 0.5, 0.1);
    auto output = graph.createModule (1, 0.5, 0.9);

    if (input == nullptr || output == nullptr)
        return;

    for (int channel = 0; channel < 2; ++channel)
        graph.addConnection ({ { input->nodeID, channel }, { output->nodeID, channel } });
}

bool writeSnapshot (juce::Component& component, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

struct Views
{
    explicit Views (ToneDialProcessor& processor)
        : testFactory (processor.getModuleConstructors()),
          testGraph (testFactory, { true, true, true }),
          graphWindow (*processor.processorGraph),
          editor (processor, (buildTestGraph (testGraph), testGraph)),
          editorWindow (editor)
    {
        graphWindow.setVisible (true);
        editorWindow.setVisible (true);
    }

    Quillnote::ModuleFactory testFactory;
    Quillnote::ProcessorGraph testGraph;
    Quillnote::GraphWindow graphWindow;
    Quillnote::GraphEditor editor;
    EditorWindow editorWindow;
};
} // namespace

class GraphDevApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "graph_dev"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    // What a snapshot run returns when there is no screen to draw on: the test that runs it counts it as skipped.
    static constexpr int noScreenExitCode = 77;

    void initialise (const juce::String&) override
    {
        const juce::ArgumentList arguments ("graph_dev", getCommandLineParameterArray());
        const bool snapshot = arguments.containsOption ("--snapshot");

        // Without DISPLAY, JUCE would try the display :0, which may be anybody's (another test's Xvfb).
        const juce::String display (std::getenv ("DISPLAY"));
        juce::String whyNoScreen;
        if (display.isEmpty())
            whyNoScreen = "DISPLAY is not set";
        else if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            whyNoScreen = "the X server of DISPLAY=" + display + " cannot be reached";

        if (whyNoScreen.isNotEmpty())
        {
            std::cerr << "graph_dev needs a screen: " << whyNoScreen << std::endl;
            setApplicationReturnValue (snapshot ? noScreenExitCode : 1);
            quit();
            return;
        }

        processor = std::make_unique<ToneDialProcessor>();
        views = std::make_unique<Views> (*processor);

        if (snapshot)
        {
            const auto path = arguments.getValueForOption ("--snapshot");
            const auto file = path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path);

            juce::Timer::callAfterDelay (500, [this, file]
            {
                auto& window = views->graphWindow;
                const bool hasBoxes = window.getDocument().getGraphPanel()->getNumPluginComponents() > 0;
                setApplicationReturnValue (file != juce::File() && hasBoxes && writeSnapshot (window, file) ? 0 : 1);
                quit();
            });
        }
    }

    void shutdown() override
    {
        views = nullptr;
        processor = nullptr;
    }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<ToneDialProcessor> processor;
    std::unique_ptr<Views> views;
};

// Beside the plug-in's shared code the macro only defines the application factory; main comes separately.
START_JUCE_APPLICATION (GraphDevApplication)
JUCE_MAIN_FUNCTION_DEFINITION
