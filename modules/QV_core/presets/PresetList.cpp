#include "modules/QV_core/presets/PresetList.h"

PresetList::PresetList (juce::String name) : FloatPrecisionComboBox (name)
{
    setJustificationType (juce::Justification::centred);
    setTextWhenNoChoicesAvailable ("No Presets");
    setTextWhenNothingSelected ("DEFAULT");
}

void PresetList::addButton (int id, juce::Component& content, const juce::String& name)
{
    auto wrapper = std::make_unique<QV_Core::PresetButtonComponentWrapper> (content, this);
    content.setVisible (true);
    getRootMenu()->addCustomItem (id, std::move (wrapper), nullptr, name);
}

void PresetList::addItemListForCategory (juce::String category, juce::StringArray names, int firstId)
{
    juce::PopupMenu menu;

    for (int i = 0; i < names.size(); ++i)
        menu.addItem (firstId + i, names[i], true, false);

    getRootMenu()->addSubMenu (category, menu, true);
}

void PresetList::addCategory (juce::String name, juce::PopupMenu& menu)
{
    getRootMenu()->addSubMenu (name, menu, true);
}

void PresetList::addUserPresets (juce::StringArray names, int firstId, juce::String category)
{
    if (category.isEmpty())
        category = "My Presets_category";

    userPresetsMenu.clear();

    if (names.isEmpty())
        userPresetsMenu.addItem (-1, "No user presets yet", false, false);

    for (int i = 0; i < names.size(); ++i)
        userPresetsMenu.addItem (firstId + i, names[i], true, false);

    getRootMenu()->addSubMenu (category, userPresetsMenu, true);
}

void PresetList::resetCategories()
{
    categoryMenus.clear();
}

void PresetList::attachTooltipLabel (HalcyraLabel* labelToAttach, int index)
{
    tooltipLabel = labelToAttach;
    tooltipIndex = index;
}

bool PresetList::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
    {
        onLeftKeyPress();
        return true;
    }

    if (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
    {
        onRightKeyPress();
        return true;
    }

    if (code == juce::KeyPress::returnKey)
        return juce::ComboBox::keyPressed (key);

    return false;
}

void PresetList::mouseEnter (const juce::MouseEvent& e)
{
    juce::Component::mouseEnter (e);
}

void PresetList::mouseExit (const juce::MouseEvent& e)
{
    juce::Component::mouseExit (e);
}

//==============================================================================
PresetManagerDropdownButton::PresetManagerDropdownButton (juce::String name, juce::String itemText)
    : juce::TextButton (name), txt (std::move (itemText))
{
}

PresetManagerDropdownButton::PresetManagerDropdownButton (juce::String name) : PresetManagerDropdownButton (std::move (name), {})
{
}

void PresetManagerDropdownButton::setTxt (juce::String newText)
{
    txt = std::move (newText);
    repaint();
}

void PresetManagerDropdownButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // Widened so the text sits where the menu's own items put theirs.
    const auto a = (int) (0.07 * getHeight());
    const juce::Rectangle<int> area (-a, 0, juce::jmax (0, getWidth() + 2 * a), getHeight());
    getLookAndFeel().drawPopupMenuItem (g, area, false, true, highlighted, false, false, txt, {}, nullptr, nullptr);
}

//==============================================================================
PresetManagerPopupWindowButton::PresetManagerPopupWindowButton (juce::String name) : FloatPrecisionTextButton (name)
{
}

PresetManagerPopupWindowButton::PresetManagerPopupWindowButton (juce::String name, juce::Colour colour)
    : PresetManagerPopupWindowButton (std::move (name))
{
    useCustomColour = true;
    customColour = colour;
}

void PresetManagerPopupWindowButton::setColor (juce::Colour colour)
{
    useCustomColour = true;
    customColour = colour;
    repaint();
}

void PresetManagerPopupWindowButton::resetNoColor()
{
    useCustomColour = false;
    repaint();
}

PresetManagerPopupWindowButton::Look PresetManagerPopupWindowButton::lookFor (bool highlighted, bool down) const
{
    const auto& c = *popupColors;
    const auto active = down || highlighted;

    if (! useCustomColour)
    {
        if (! isEnabled())
            return { c[12], c[14] };
        return { active ? c[10] : c[11], c[13] };
    }

    if (! isEnabled())
        return { customColour.withMultipliedBrightness (0.3f).withAlpha (0.7f), c[19] };
    return { active ? c[15] : c[16], c[18] };
}

void PresetManagerPopupWindowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = QV_Core::drawingArea (*this, *this);
    const auto h = area.getHeight();
    const auto look = lookFor (highlighted, down);

    g.setColour (look.fill);
    g.fillRoundedRectangle (area, 0.15f * h);

    g.setColour (look.text);
    g.setFont ((*popupFonts)[1].withHeight (0.45f * h));
    g.drawText (getName(), area, juce::Justification::centred, true);
}

//==============================================================================
PresetManagerQuitButton::PresetManagerQuitButton() : FloatPrecisionTextButton ("quit")
{
}

void PresetManagerQuitButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = QV_Core::drawingArea (*this, *this);
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto filled = down || highlighted;

    if (filled)
    {
        g.setColour ((down ? colors->quitButtonDownFill : colors->quitButtonOverFill).withAlpha (0.8f));
        g.fillRoundedRectangle (area, 0.2f * h);
    }

    g.setColour (filled ? colors->brightText : colors->dimText);
    g.drawLine (x + 0.31f * w, y + 0.31f * h, x + 0.69f * w, y + 0.69f * h, 1.0f);
    g.drawLine (x + 0.31f * w, y + 0.69f * h, x + 0.69f * w, y + 0.31f * h, 1.0f);
}

//==============================================================================
PresetPopupWindow::PresetPopupWindow() : quitButton (std::make_unique<PresetManagerQuitButton>())
{
    addAndMakeVisible (*quitButton);
    quitButton->onClick = [this]
    {
        setVisible (false);
        onWindowClose();
    };
}

void PresetPopupWindow::open()
{
    setVisible (true);
    onWindowOpen();
}

void PresetPopupWindow::close()
{
    setVisible (false);
    onWindowClose();
}

void PresetPopupWindow::paint (juce::Graphics& g)
{
    const auto area = QV_Core::drawingArea (*this, *this);
    g.setColour (colors->windowBackground);
    g.fillRoundedRectangle (area, 0.025f * juce::jmin (area.getWidth(), area.getHeight()));
}

void PresetPopupWindow::resized()
{
    placeComponents();
    placeVeil();

    const auto area = QV_Core::drawingArea (*this, *this);
    const auto s = getParentComponent() != nullptr ? 0.04f * (float) getParentComponent()->getHeight() : 0.06f * area.getHeight();
    quitButton->setBoundsFloat (area.getX() + 0.3f * s, area.getY() + 0.3f * s, s, s);
}
