/*
 * Gives one row of a browser list its look, its place and its mouse handling. A declared item
 * reads colours from XML and finds icon templates among its children; CopyFromTemplate carries
 * name, bounds and look over to a row, and CreateIcons, which has to come after that copy, adds
 * the icons. SetState then switches the row's look as the selection moves. Mouse input travels the
 * other way, through the list to the browser, which holds the selection. On-state changes are
 * written to mToggle first and then pushed to the button with SetToggleAttributes.
 */
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowserItem.h"

#include "jucekorvanelib/Preset/IPresetManager.h"

#include <cmath>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowser.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

IMCBBrowserItem::IMCBBrowserItem(const std::string& name, SShared* shared, const std::string& text)
    : Button(name, true), ISmartComponentListener(name), mItemText(text), mShared(shared)
{
}

IMCBBrowserItem::~IMCBBrowserItem()
{
    // The icons call back into this row, so it leaves their listener lists first. They are not
    // deleted here, as CopyIcon handed them to AddSmartChild.
    if (mDeleteIcon != nullptr)
        mDeleteIcon->RemoveListener(this);
    if (mSubMenuIcon != nullptr)
        mSubMenuIcon->RemoveListener(this);
}

// Null until SetList has given the row a list, so callers test the result.
IMCBBrowser* IMCBBrowserItem::GetBrowser() const
{
    return mList != nullptr ? mList->GetBrowser() : nullptr;
}

int IMCBBrowserItem::GetColumn() const
{
    return mList != nullptr ? static_cast<int>(mList->GetListIndex()) : mColumn;
}

bool IMCBBrowserItem::SoundDesignEdit() const
{
    return mShared != nullptr && HasSoundDesignRights(mShared->mPresetManager);
}

void IMCBBrowserItem::SetSelected(bool on)
{
    SetToggleState(on);
    // SetState(kCurrent) turns the toggle on without setting this flag, so the flag is what tells
    // a selected row from a merely current one.
    mSelected = on;
}

// kNoColour leaves the colour in question as it is. The background goes into the on-state
// attributes and is painted at once only if the row is already on; SetState turns the toggle on
// after this call.
void IMCBBrowserItem::ApplyColours(uint32_t text, uint32_t background, uint32_t icon)
{
    if (text != kNoColour)
        SetTextColour(juce::Colour(text));
    if (background != kNoColour) {
        SetActiveBackground(background);
        if (GetToggleState())
            SetBackgroundColour(juce::Colour(background));
    }
    if (icon != kNoColour)
        SetBorderColour(juce::Colour(icon));
    repaint();
}

void IMCBBrowserItem::SetActiveBackground(uint32_t colour)
{
    mToggle.backgroundOn = colour;
    SetToggleAttributes(mToggle);
}

void IMCBBrowserItem::SetActiveIconText(const std::string& text)
{
    mToggle.iconTextOn = text;
    SetToggleAttributes(mToggle);
}

void IMCBBrowserItem::SetState(const IMCBBrowserItem& templateItem, int state)
{
    // Hidden first for every state, so only kCurrent with pre-selected colours and
    // kSelectedCurrent have to show it again.
    if (mSubMenuIcon != nullptr)
        mSubMenuIcon->setVisible(false);
    switch (state) {
    case kNormal:
        SetSelected(false);
        break;
    case kCurrent:
        // Without pre-selected colours in the template, a current row keeps the toggle state, text
        // and flag it had.
        if (!templateItem.mHasPreSelectedColours)
            break;
        ApplyColours(templateItem.mPreSelectedText, templateItem.mPreSelectedBackground,
                     templateItem.mPreSelectedBorder);
        if (mSubMenuIcon != nullptr)
            mSubMenuIcon->setVisible(true);
        SetToggleState(true);
        // mSelected is not changed in this case: a row that was selected still counts as selected
        // and skips the text reset.
        if (!mSelected) {
            // The on-state text is the selected look's: a current row keeps its name.
            if (!GetTextOff().empty())
                SetText(GetTextOff());
            UpdateTextLayout();
        }
        break;
    case kSelected:
    case kSelectedCurrent:
        ApplyColours(templateItem.mTextColour, templateItem.mBackgroundColour, templateItem.mIconColour);
        if (mSubMenuIcon != nullptr)
            mSubMenuIcon->setVisible(state == kSelectedCurrent);
        SetSelected(true);
        break;
    default:
        break;
    }
}

SmartComponent* IMCBBrowserItem::CopyIcon(const SmartComponent& iconTemplate, const std::string& name)
{
    auto icon = std::make_unique<SmartComponent>(name);
    icon->setBounds(iconTemplate.getBounds());
    icon->CopyAttributesFrom(iconTemplate);
    icon->SetScaleMode(0);
    if (iconTemplate.HasImage("bg-image"))
        icon->SetImage("bg-image", iconTemplate.GetImagePath("bg-image"));
    // Ownership goes to AddSmartChild with release(), so the raw pointer is kept for the calls
    // below and for the caller.
    SmartComponent* raw = icon.get();
    AddSmartChild(icon.release());
    addChildComponent(raw);
    raw->setVisible(false);
    return raw;
}

// An icon is made only while its pointer is null, so a second call adds no duplicate. The icon
// templates are the stored pointers, not the unnamed parameter. SetReadOnly must come before this
// call: a read-only row gets a delete icon only with sound-design rights.
void IMCBBrowserItem::CreateIcons(const IMCBBrowserItem&, bool leaf, bool deleteAllowed)
{
    TextTooltipManager* tooltips = mShared != nullptr ? mShared->mTextTooltipManager : nullptr;
    const auto withTooltip = [tooltips](SmartComponent* c) {
        // An empty text registers nothing, so an icon's tooltip text has to be set before it is
        // passed here.
        if (tooltips != nullptr && c != nullptr && !c->GetTooltipText().empty())
            tooltips->Register(c, c);
    };
    withTooltip(this);
    if (mSubMenuIconTemplate != nullptr && !leaf && mSubMenuIcon == nullptr) {
        mSubMenuIcon = CopyIcon(*mSubMenuIconTemplate, GetName() + "_SubMenuIcon");
        mSubMenuIcon->SetTooltipText(mSubMenuIconTemplate->GetTooltipText());
        withTooltip(mSubMenuIcon);
    }
    if (mDeleteIconTemplate != nullptr && deleteAllowed && (!mReadOnly || SoundDesignEdit()) && mDeleteIcon == nullptr) {
        mDeleteIcon = CopyIcon(*mDeleteIconTemplate, GetName() + "_DeleteIcon");
        mDeleteIcon->SetTooltipText(mDeleteIconTemplate->GetTooltipText());
        withTooltip(mDeleteIcon);
        // Delete requests and the hover look over the icon both depend on this registration.
        mDeleteIcon->AddListener(this);
    }
}

void IMCBBrowserItem::InitFromXML(const XmlNode* node)
{
    if (mShared == nullptr || node == nullptr)
        return;
    const XmlNode* style = mShared->GetStyle(node);
    std::vector<std::string> names;
    DeclarativeUI::GetStringListAttribute(*mShared, names, "list-names", node, style, ";");
    mListNames.clear();
    // Empty names are dropped, so "a;;b" gives a and b.
    for (std::string& n : names)
        if (!n.empty())
            mListNames.push_back(std::move(n));
    if (mListNames.empty())
        CLog::Log("GUI", kLogDebug, "Mandatory attribute list-names not found or is empty for component : ", GetName());
    mToggle = GetToggleAttribute(node, *mShared);
    mToggle.toggleMode = true;
    SetToggleAttributes(mToggle);
    const auto colour = [&](const char* name) {
        // The attribute's presence counts, not its value. One of the three is enough for a
        // pre-selected look; the others stay kNoColour, which ApplyColours skips.
        if (FindAttribute(name, node, style) == nullptr)
            return kNoColour;
        mHasPreSelectedColours = true;
        return AColour::GetColourAttribute(name, node, style, juce::Colour(kNoColour), *mShared).getARGB();
    };
    mPreSelectedText = colour("text-color-pre-selected");
    mPreSelectedBackground = colour("bg-color-pre-selected");
    mPreSelectedBorder = colour("border-color-pre-selected");
    const std::string element = DeclarativeUI::NodeNameOf(node);
    if (element == "icon-button" || GetBoolAttribute("is-icon", node, style, false, mShared->mNumericConstants))
        SetIcon(GetIconAttribute(node, *mShared));
    if (GetBoolAttribute("switch", node, style, false, mShared->mNumericConstants))
        SetSwitch(ReadSwitchAttributes(node, *mShared));
    // The on-state colours double as the selected look, which SetState reads from the template.
    mTextColour = mToggle.textColourOn;
    mBackgroundColour = mToggle.backgroundOn;
    mIconColour = mToggle.borderOn;
}

// Places the row from its index at its own scale. The template's x is kept as an offset but its y
// is not used, so index 0 sits at the top, and index -1 is placed like 0. The gaps are added
// unscaled.
void IMCBBrowserItem::LayOut(const IMCBBrowserItem& templateItem, juce::Point<double> gaps)
{
    const double s = GetScaleFactor();
    const juce::Rectangle<int> t = templateItem.getBounds();
    const double c = mList != nullptr ? static_cast<double>(std::max<uint64_t>(1, mList->GetColumnCount())) : 1.0;
    const double i = static_cast<double>(std::max<int64_t>(0, mRowIndex));
    // Rounded down before it is multiplied, so without a gap rows step by whole pixels: height 21
    // at scale 1.5 gives 31, and row 2 starts at 62.
    const double h = std::floor(t.getHeight() * s);
    const double w = std::floor(t.getWidth() * s);
    double x = t.getX() * s;
    double y = i * h + i * gaps.y;
    if (c > 1) {
        // Rows fill from left to right. With 2 columns, height 20 and no vertical gap, row 5 gets
        // k = 1 and y = (100 - 20) / 2 = 40.
        const double k = std::fmod(i, c);
        x += k * (w + gaps.x);
        y = (y - k * h) / c;
    }
    setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    const auto placeIcon = [s](SmartComponent* icon, const SmartComponent* iconTemplate) {
        if (icon == nullptr || iconTemplate == nullptr)
            return;
        const juce::Rectangle<int> r = iconTemplate->getBounds();
        icon->setBounds(static_cast<int>(std::floor(r.getX() * s)), static_cast<int>(std::floor(r.getY() * s)),
                        static_cast<int>(r.getWidth() * s), static_cast<int>(r.getHeight() * s));
    };
    // CopyIcon takes the template's bounds as they are, so icons get their scaled bounds only from
    // a LayOut that runs after CreateIcons.
    placeIcon(mSubMenuIcon, mSubMenuIconTemplate);
    placeIcon(mDeleteIcon, mDeleteIconTemplate);
}

void IMCBBrowserItem::CopyFromTemplate(const IMCBBrowserItem& templateItem, int64_t rowIndex, juce::Point<double> gaps)
{
    // Set first, because LayOut computes the position from it.
    mRowIndex = rowIndex;
    LayOut(templateItem, gaps);
    // A template "row" gives "row_3" for index 3. CreateIcons builds the icon names from this
    // name.
    const std::string name =
        rowIndex == -1 ? templateItem.GetName() : templateItem.GetName() + "_" + std::to_string(rowIndex);
    SetName(name);
    setName(name);
    CopyLookFrom(templateItem);
}

// Leaves the row's index, read-only flag and item text alone, so it can also refresh the look of a
// row already in place.
void IMCBBrowserItem::CopyLookFrom(const IMCBBrowserItem& templateItem)
{
    mToggle = templateItem.mToggle;
    // The template's off text colour becomes this row's, shown at once.
    SetTextColorInactive(templateItem.GetTextColorInactive());
    SetToggleAttributes(mToggle);
    SetColour(templateItem.GetBackgroundColorActive());
    // The text's look (not its text): the font size is kept in unscaled
    // units, so the row shows it at its own scale.
    TextDrawable& text = GetTextDrawable();
    const TextDrawable& source = templateItem.GetTextDrawable();
    for (const auto& [name, entry] : source.GetAttributeDescriptions().descriptions) {
        if (name == "text" || name == "text-fontsize" || (entry.flags & AttributeDescription::NotCopied) != 0)
            continue;
        const AttributeValue value = entry.getter(source);
        if (!(TypeOfValue(value) == TypeOfValue(text.GetAttribute(name)) && value == text.GetAttribute(name)))
            text.SetAttribute(name, value);
    }
    // A source size of 24 at scale 2 is 12 unscaled, which becomes 18 on a row at scale 1.5.
    text.SetScaledFontSize(source.GetScaledFontSize() / source.GetScale() * text.GetScale());
    UpdateTextLayout();
    mHasPreSelectedColours = templateItem.mHasPreSelectedColours;
    mPreSelectedText = templateItem.mPreSelectedText;
    mPreSelectedBackground = templateItem.mPreSelectedBackground;
    mPreSelectedBorder = templateItem.mPreSelectedBorder;
    mTextColour = templateItem.mTextColour;
    mBackgroundColour = templateItem.mBackgroundColour;
    mIconColour = templateItem.mIconColour;
    mListNames = templateItem.mListNames;
    // Named with its class so that this class's override, which searches for icon templates by the
    // item's name, does not run.
    Button::UpdateAfterChildrenLoading();
    // These pointers are borrowed: the template's icons must outlive the row's later CreateIcons
    // and LayOut calls.
    mSubMenuIconTemplate = templateItem.mSubMenuIconTemplate;
    mDeleteIconTemplate = templateItem.mDeleteIconTemplate;
}

void IMCBBrowserItem::UpdateAfterChildrenLoading()
{
    // An item "row" looks for a child "row_SubMenuIcon". A pointer already copied from a template
    // is kept.
    if (mSubMenuIconTemplate == nullptr)
        mSubMenuIconTemplate = GetChild(GetName() + "_SubMenuIcon", true);
    if (mDeleteIconTemplate == nullptr)
        mDeleteIconTemplate = GetChild(GetName() + "_DeleteIcon", true);
    // Stored in mToggle too, so that rows receive it through CopyLookFrom.
    mToggle.trigOnMouseDown = true;
    SetTrigOnMouseDown(true);
    Button::UpdateAfterChildrenLoading();
}

void IMCBBrowserItem::mouseEnter(const juce::MouseEvent& e)
{
    if (mDeleteIcon != nullptr && (!mReadOnly || SoundDesignEdit()))
        mDeleteIcon->setVisible(true);
    if (mList != nullptr)
        mList->mouseEnter(e.getEventRelativeTo(mList));
    Button::mouseEnter(e);
}

void IMCBBrowserItem::mouseExit(const juce::MouseEvent& e)
{
    if (mDeleteIcon != nullptr) {
        const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
        // JUCE also reports an exit when the pointer moves onto a child. Hiding the icon then
        // would take it away just as the user reaches for it.
        if (mDeleteIcon->getBounds().contains(p))
            return;
        mDeleteIcon->setVisible(false);
    }
    Button::mouseExit(e);
}

void IMCBBrowserItem::mouseDown(const juce::MouseEvent& e)
{
    // The second press of a double click is dropped, so the button does not act on it twice.
    if (e.getNumberOfClicks() <= 1)
        Button::mouseDown(e);
}

void IMCBBrowserItem::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    if (e.getNumberOfClicks() > 1)
        return;
    // Keeps the row on after a click, even if the press toggled it off.
    SetToggleState(true);
    IMCBBrowser* browser = GetBrowser();
    if (browser == nullptr || mList == nullptr)
        return;
    // The browser handles the click once the mouse handling has returned;
    // by then the row may be gone, so only indices travel.
    juce::Component::SafePointer<IMCBBrowser> safe(browser);
    const uint64_t list = mList->GetListIndex();
    const int64_t row = mRowIndex;
    // The safe pointer reads null if the browser is deleted before this message runs.
    juce::MessageManager::callAsync([safe, list, row] {
        if (IMCBBrowser* b = safe.getComponent())
            b->OnItemClicked(list, row);
    });
}

void IMCBBrowserItem::mouseDoubleClick(const juce::MouseEvent&)
{
    if (IMCBBrowser* browser = GetBrowser())
        browser->OnItemDoubleClicked(true);
}

void IMCBBrowserItem::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // A press that turned into a drag does not count as a delete request.
    if (component != mDeleteIcon || mDeleteIcon == nullptr || e.mouseWasDraggedSinceMouseDown())
        return;
    IMCBBrowser* browser = GetBrowser();
    if (browser == nullptr || mList == nullptr)
        return;
    browser->RequestRemoveNode(browser->FindNode(mList->GetListIndex(), static_cast<uint64_t>(mRowIndex)));
}

const AttributeDescriptionMap& IMCBBrowserItem::GetAttributeDescriptions() const
{
    // Built once, on the first call, and shared by all items. The accessors therefore use the
    // holder passed to them, not the captured this; the cast throws if that holder is not an item.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = Button::GetAttributeDescriptions();
        const auto colour = [&m](const char* name, uint32_t IMCBBrowserItem::*member) {
            AttributeDescription d;
            d.type = AttributeType::Colour;
            d.defaultValue = AttributeValue(juce::Colour(kNoColour));
            d.getter = [member](const AttributesHolder& h) {
                return AttributeValue(juce::Colour(dynamic_cast<const IMCBBrowserItem&>(h).*member));
            };
            d.setter = [member](AttributesHolder& h, const AttributeValue& v) {
                auto& item = dynamic_cast<IMCBBrowserItem&>(h);
                item.*member = v.GetColour().getARGB();
                // Setting kNoColour stores the value but does not clear a flag set earlier.
                if (item.*member != kNoColour)
                    item.mHasPreSelectedColours = true;
            };
            m.AddAttribute(name, std::move(d));
        };
        colour("text-color-pre-selected", &IMCBBrowserItem::mPreSelectedText);
        colour("bg-color-pre-selected", &IMCBBrowserItem::mPreSelectedBackground);
        colour("border-color-pre-selected", &IMCBBrowserItem::mPreSelectedBorder);
        return m;
    }();
    return map;
}

void IMCBBrowserItem::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != mDeleteIcon)
        return;
    // Over its delete icon the item keeps its hover look.
    SetHoverState(true);
    if (isVisible())
        repaint();
}

void IMCBBrowserItem::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component != mDeleteIcon)
        return;
    SetHoverState(false);
    if (isVisible())
        repaint();
    // Leaving the row straight from the icon must hide the icon as well. The position test in
    // mouseExit decides, so the event is converted to row coordinates.
    mouseExit(e.getEventRelativeTo(this));
}

}  // namespace Korvane::JuceKorvaneLib
