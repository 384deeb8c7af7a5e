#include <gtest/gtest.h>

#include "CabinetTestHelpers.h"
#include "common/WaitFor.h"
#include "common/Screen.h"

using namespace producteditortest;

namespace
{
/** The product face on the desktop at the plug-in's start size, with a custom impulse response loaded from
    a folder of three files. The pointer is driven through the window's peer, as the X server would. */
struct CabinetOnDesktop
{
    using MakeEditor = std::function<std::unique_ptr<ProductFaceEditor> (ToneDialProcessor&)>;

    explicit CabinetOnDesktop (MakeEditor makeEditor = [] (ToneDialProcessor& p) { return std::make_unique<ProductFaceEditor> (p); })
        : files (temp.folder, { "a.wav", "b.wav", "c.wav" })
    {
        EXPECT_TRUE (plugin.processor->setCustomIRPath (files["a.wav"].getFullPathName()));
        editor = makeEditor (*plugin);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        pumpMessages (100);
    }

    ~CabinetOnDesktop()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (50);
        juce::Desktop::setMousePosition ({ 2400, 2000 });
        editor->removeFromDesktop();
    }

    void mouseTo (juce::Point<int> screenPoint, juce::ModifierKeys buttons = {}, juce::Component* window = nullptr)
    {
        juce::Desktop::setMousePosition (screenPoint);
        juce::ModifierKeys::currentModifiers = buttons;
        auto* peer = (window != nullptr ? window : editor.get())->getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screenPoint.toFloat()), buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void pressAt (juce::Point<int> screenPoint, juce::Component* window = nullptr)
    {
        mouseTo (screenPoint, {}, window);
        mouseTo (screenPoint, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), window);
        mouseTo (screenPoint, {}, window);
    }

    void clickOn (juce::Component& target) { pressAt (target.getScreenBounds().getCentre()); }

    std::vector<juce::Component*> openMenus() const
    {
        std::vector<juce::Component*> menus;
        for (auto* child : editor->getChildren())
            if (child->getName() == "menu" && child->isVisible())
                menus.push_back (child);
        return menus;
    }

    /** Waits for the menus to reach a count; JUCE opens them from its timers and posted calls, which a busy
        machine delays by any amount. */
    bool waitForMenus (size_t count) const
    {
        return testwait::pumpUntil ([this, count] { return openMenus().size() == count; });
    }

    void openDropDown()
    {
        clickOn (editor->irComboBox);
        ASSERT_TRUE (waitForMenus (1));
        pumpMessages (300); // JUCE ignores presses on a menu in its first moments
    }

    juce::String loadedName() const { return juce::File (plugin.processor->getCustomIRPath()).getFileName(); }

    scratch::Folder temp;
    IrFolder files;
    ProcessorUnderTest plugin;
    std::unique_ptr<ProductFaceEditor> editor;
};

template <typename Found>
Found* findIn (juce::Component& root)
{
    if (auto* found = dynamic_cast<Found*> (&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findIn<Found> (*child))
            return found;
    return nullptr;
}

qv::KeepOpenMenuItem* folderEntry (juce::Component& menu, int id)
{
    std::vector<juce::Component*> pending { &menu };
    while (! pending.empty())
    {
        auto* c = pending.back();
        pending.pop_back();
        if (auto* item = dynamic_cast<qv::KeepOpenMenuItem*> (c); item != nullptr && item->getItemId() == id)
            return item;
        for (auto* child : c->getChildren())
            pending.push_back (child);
    }
    return nullptr;
}

void writePicture (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (TESSIK_BINARY_DIR).getChildFile (name);
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace

TEST (CabinetDropDownWindow, TheMenuHostsTheCabinetMenuTheRowAndNoCab)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    CabinetOnDesktop desktop;
    auto& editor = *desktop.editor;
    ASSERT_EQ (editor.getWidth(), 810);
    desktop.openDropDown();
    EXPECT_TRUE (editor.irComboBox.isPopupActive());

    auto* menu = desktop.openMenus().front();
    for (juce::Component* hosted : { static_cast<juce::Component*> (&editor.cabMenu), static_cast<juce::Component*> (&editor.customIrItem),
                                     static_cast<juce::Component*> (&editor.cabMenu.noCabButton) })
    {
        EXPECT_TRUE (menu->isParentOf (hosted)) << hosted->getName();
        EXPECT_TRUE (hosted->isShowing()) << hosted->getName();
    }
    // At 810 wide the items are 300 wide: the menu 127 high, the row 21, "No cab" 31.
    EXPECT_EQ (editor.cabMenu.floatBounds.getWidth(), 300.0f);
    EXPECT_EQ (editor.cabMenu.floatBounds.getHeight(), 127.0f);
    EXPECT_EQ (editor.customIrItem.floatBounds.getHeight(), 21.0f);
    EXPECT_EQ (editor.cabMenu.noCabButton.floatBounds.getHeight(), 31.0f);

    // The open cabinet menu, for people to look at (build/cabinet_menu_810.png).
    writePicture (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), "cabinet_menu_810.png");
    const auto menuPicture = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
    const auto logo = colourOfDrawing ("Ostrel_technology_logo_svg");
    int logoPixels = 0;
    for (int y = 0; y < menuPicture.getHeight(); ++y)
        for (int x = 0; x < menuPicture.getWidth(); ++x)
            logoPixels += closeColours (menuPicture.getPixelAt (x, y), logo, 2) ? 1 : 0;
    EXPECT_GT (logoPixels, 500) << "the logo is drawn in the open menu";
}

TEST (CabinetDropDownWindow, AFolderEntryLoadsKeepsThePopupOpenAndIsTicked)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    CabinetOnDesktop desktop;
    auto& editor = *desktop.editor;
    desktop.openDropDown();
    auto* menu = desktop.openMenus().front();

    // Hovering the folder's header opens the sub-menu of its files.
    juce::Component* header = nullptr;
    for (auto* row : menu->getChildren())
        if (row->getNumChildComponents() == 0 && row->isVisible() && row->getHeight() > 5)
            header = row;
    ASSERT_NE (header, nullptr);
    desktop.mouseTo (header->getScreenBounds().getCentre());
    ASSERT_TRUE (desktop.waitForMenus (2));
    pumpMessages (300);
    auto* subMenu = desktop.openMenus().back();
    auto* cEntry = folderEntry (*subMenu, 6);
    ASSERT_NE (cEntry, nullptr);
    EXPECT_FALSE (cEntry->isTicked());

    desktop.clickOn (*cEntry);
    pumpMessages (100);
    EXPECT_EQ (desktop.loadedName(), "c.wav");
    EXPECT_EQ (desktop.openMenus().size(), 2u) << "the popup stays open";
    EXPECT_TRUE (editor.irComboBox.isPopupActive());
    EXPECT_TRUE (cEntry->isTicked());
    EXPECT_FALSE (folderEntry (*subMenu, 4)->isTicked());
    EXPECT_EQ (editor.customIrItem.customIrButton.getButtonText(), "c.wav");
}

TEST (CabinetDropDownWindow, PressesOutsideTheMenuAndResizesCloseIt)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    CabinetOnDesktop desktop;
    auto& editor = *desktop.editor;

    // A press inside the popup keeps it; one on the face closes it.
    desktop.openDropDown();
    desktop.pressAt (editor.cabMenu.getScreenBounds().getBottomRight() - juce::Point<int> (20, 20));
    pumpMessages (100);
    EXPECT_EQ (desktop.openMenus().size(), 1u);
    EXPECT_TRUE (editor.irComboBox.isPopupActive());

    desktop.clickOn (editor.mainKnob);
    pumpMessages (100);
    EXPECT_TRUE (desktop.openMenus().empty());
    EXPECT_FALSE (editor.irComboBox.isPopupActive());

    desktop.openDropDown();
    editor.setSize (972, 696);
    pumpMessages (100);
    EXPECT_TRUE (desktop.openMenus().empty());
    EXPECT_FALSE (editor.irComboBox.isPopupActive());
}

// While the editor listens to every press in the process, JUCE polls the pointer ten times a second for as long
// as the window is open. It listens only while a menu that closes on a press outside it is open: the burger
// menu or the cabinet drop-down, however they open and close.
TEST (CabinetDropDownWindow, PressesElsewhereAreHeardOnlyWhileAMenuIsOpen)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    // A window of its own beside the face: a press there reaches the editor only as a global listener.
    juce::Component elsewhere;
    elsewhere.setBounds (1200, 40, 200, 200);
    elsewhere.addToDesktop (0);
    elsewhere.setVisible (true);

    struct HearingFace : ProductFaceEditor
    {
        HearingFace (ToneDialProcessor& p, juce::Component& otherWindow) : ProductFaceEditor (p), other (otherWindow) {}
        void mouseDown (const juce::MouseEvent& e) override
        {
            pressesElsewhere += e.eventComponent == &other ? 1 : 0;
            ProductFaceEditor::mouseDown (e);
        }
        juce::Component& other;
        int pressesElsewhere = 0;
    };
    CabinetOnDesktop desktop ([&elsewhere] (ToneDialProcessor& p) { return std::make_unique<HearingFace> (p, elsewhere); });
    auto& editor = dynamic_cast<HearingFace&> (*desktop.editor);
    const auto pressElsewhere = [&] {
        desktop.pressAt (elsewhere.getScreenBounds().getCentre(), &elsewhere);
        pumpMessages (50);
    };

    pressElsewhere();
    EXPECT_EQ (editor.pressesElsewhere, 0) << "nothing open: presses elsewhere are not listened to";
    EXPECT_FALSE (editor.isListeningToAllPresses());

    // The burger menu, opened by its button, closes on a press elsewhere; the press after that is not heard.
    desktop.clickOn (editor.menuButton);
    pumpMessages (50);
    ASSERT_TRUE (editor.burgerMenu.isVisible());
    EXPECT_TRUE (editor.isListeningToAllPresses());
    pressElsewhere();
    EXPECT_EQ (editor.pressesElsewhere, 1);
    EXPECT_FALSE (editor.burgerMenu.isVisible());
    EXPECT_FALSE (editor.isListeningToAllPresses());
    pressElsewhere();
    EXPECT_EQ (editor.pressesElsewhere, 1);

    // Closed by its own button, and by the cabinet drop-down that opens over it.
    desktop.clickOn (editor.menuButton);
    pumpMessages (50);
    desktop.clickOn (editor.menuButton);
    pumpMessages (50);
    EXPECT_FALSE (editor.burgerMenu.isVisible());
    EXPECT_FALSE (editor.isListeningToAllPresses());
    desktop.clickOn (editor.menuButton);
    pumpMessages (50);
    desktop.openDropDown();
    EXPECT_FALSE (editor.burgerMenu.isVisible());
    EXPECT_TRUE (editor.isListeningToAllPresses()) << "the drop-down is open";

    // The drop-down closed by a press on the face, and by an entry that closes it.
    desktop.clickOn (editor.mainKnob);
    pumpMessages (100);
    ASSERT_FALSE (editor.irComboBox.isPopupActive());
    EXPECT_FALSE (editor.isListeningToAllPresses());
    desktop.openDropDown();
    EXPECT_TRUE (editor.isListeningToAllPresses());
    desktop.clickOn (editor.cabMenu.noCabButton);
    pumpMessages (100);
    ASSERT_TRUE (desktop.openMenus().empty());
    EXPECT_FALSE (editor.isListeningToAllPresses());

    const auto heard = editor.pressesElsewhere;
    pressElsewhere();
    EXPECT_EQ (editor.pressesElsewhere, heard) << "every menu closed: presses elsewhere are not listened to";
    elsewhere.removeFromDesktop();
}

TEST (CabinetDropDownWindow, AnArrowStepsAndThePopupReopensWhenThePointerLeaves)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    CabinetOnDesktop desktop;
    auto& editor = *desktop.editor;
    desktop.openDropDown();
    auto& next = editor.customIrItem.nextButton;

    desktop.clickOn (next);
    EXPECT_TRUE (desktop.waitForMenus (1));
    EXPECT_EQ (desktop.loadedName(), "b.wav");
    EXPECT_EQ (desktop.openMenus().size(), 1u);

    // Leaving the arrow closes the popup and opens it again with the new name in the row.
    desktop.mouseTo (editor.customIrItem.customIrButton.getScreenBounds().getCentre());
    ASSERT_TRUE (desktop.waitForMenus (1));
    pumpMessages (200);
    EXPECT_TRUE (editor.irComboBox.isPopupActive());
    EXPECT_EQ (editor.irComboBox.getSelectedId(), 5);
    EXPECT_EQ (editor.customIrItem.customIrButton.getButtonText(), "b.wav");

    // "No cab" closes the popup and turns the row off; the file name then picks the row again.
    desktop.clickOn (editor.cabMenu.noCabButton);
    pumpMessages (100);
    EXPECT_TRUE (desktop.openMenus().empty());
    EXPECT_EQ (desktop.plugin.processor->cabIrValue.load(), 1);
    EXPECT_FALSE (editor.customIrItem.customIrButton.getToggleState());

    desktop.openDropDown();
    desktop.clickOn (editor.customIrItem.customIrButton);
    pumpMessages (100);
    EXPECT_TRUE (desktop.openMenus().empty());
    EXPECT_EQ (desktop.plugin.processor->cabIrValue.load(), 2);
    EXPECT_EQ (desktop.loadedName(), "b.wav");
    EXPECT_TRUE (editor.customIrItem.customIrButton.getToggleState());
    EXPECT_TRUE (editor.cabMenu.loadIrButton.getToggleState());
    EXPECT_EQ (editor.cabMenuButton.cabValue, 2);
}

// An arrow that steps onto a file the processor refuses keeps the drop-down open; the message that names
// the file must not open underneath it (the menu, a window over the face, covered its OK button), nor must
// the drop-down come back over the message once the pointer leaves the arrow.
TEST (CabinetDropDownWindow, TheErrorOfARefusedFileComesOverTheDropDown)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    CabinetOnDesktop desktop;
    auto& editor = *desktop.editor;
    // Between a.wav and c.wav, a file no audio reader takes.
    ASSERT_TRUE (desktop.files["b.wav"].replaceWithText ("not a wave file"));
    desktop.openDropDown();

    desktop.clickOn (editor.customIrItem.nextButton);
    pumpMessages (50);
    EXPECT_EQ (desktop.loadedName(), "c.wav") << "stepped past the refused file";
    editor.timerCallback(); // the tick that reports the refusal
    ASSERT_TRUE (editor.couldNotReadFilePopup.isVisible());
    EXPECT_EQ (editor.couldNotReadFilePopup.messageLabel.getText(), "Unable to load external IR: b.wav");
    EXPECT_TRUE (desktop.waitForMenus (0)) << "the drop-down still covers the message";
    EXPECT_FALSE (editor.irComboBox.isPopupActive());

    // The pointer leaves the arrow for the message's OK button: nothing opens over it, and it closes the message.
    desktop.mouseTo (editor.couldNotReadFilePopup.okButton.getScreenBounds().getCentre());
    pumpMessages (200);
    EXPECT_TRUE (desktop.openMenus().empty()) << "the drop-down came back over the message";
    desktop.clickOn (editor.couldNotReadFilePopup.okButton);
    pumpMessages (50);
    EXPECT_FALSE (editor.couldNotReadFilePopup.isVisible()) << "the OK button was reached";
}
