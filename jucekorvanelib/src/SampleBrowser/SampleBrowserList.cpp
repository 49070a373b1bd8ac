/*
 * Builds the bank list and the sample list of a sample browser out of clickable rows. Create makes
 * a list from its XML element; SetFolder later drops the old rows, has the derived list fill in
 * new ones, lays them out and sizes the list to fit. Clicks and arrow keys both end in ChooseItem,
 * which hands the choice to the owner, while a row's remove glyph goes through a confirmation
 * popup to the owner's delete call. The lists read their look from their own text, border and
 * background into mLook and push it to the rows at layout. InitAfterAllGUILoaded must have run
 * before deletion works, since it finds the popup.
 */
#include "jucekorvanelib/SampleBrowser/SampleBrowserList.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/SampleBrowser/SampleBankFiles.h"
#include "jucekorvanelib/SampleBrowser/SampleListParts.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "basictools/CException.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

// Turns a path or plain name into the text of a row. The folder part is dropped, and without
// keepExtension the last extension goes too: "Kits/Kick.01.wav" becomes "Kick.01", or
// "Kick.01.wav" with it.
std::string ShownName(const std::string& name, bool keepExtension)
{
    const fs::path p = SampleBankFiles::PathFromUtf8(SampleBankFiles::GenericPath(name));
    return SampleBankFiles::Utf8FromPath(keepExtension ? p.filename() : p.stem());
}

// Replaces the colour's own alpha rather than scaling it: 0x80FFFFFF with alpha 26 gives
// 0x1AFFFFFF.
juce::Colour WithAlpha(uint32_t colour, uint8_t alpha) { return juce::Colour(colour).withAlpha(alpha); }

// The selected text and border colours, on the node or its style.
void ReadSelectionColours(SampleBrowserList& list, const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const juce::Colour selected =
        AColour::GetColourAttribute("text-color-selected", node, style, juce::Colour(0xFFFFFFFFu), shared);
    list.SetSelectionColours(SampleBrowserList::kDefaultTextColour, selected.getARGB());
    // Without the attribute the border colour is ItemLook::kNone, while the selected text above
    // falls back to opaque white.
    list.mLook.selectedBorderColour =
        AColour::GetColourAttribute("border-color-selected", node, style, juce::Colour(ItemLook::kNone), shared)
            .getARGB();
}

// The attributes both lists read.
void ReadListAttributes(SampleBrowserList& list, const XmlNode* node, SShared& shared, float* itemHeight,
                        bool typeFromStyle = true)
{
    const XmlNode* style = shared.GetStyle(node);
    // A null style restricts the lookup to the element itself, which is how the bank list asks for
    // it through typeFromStyle.
    if (const XmlAttribute* a = FindAttribute("sample-type", node, typeFromStyle ? style : nullptr))
        list.SetSampleType(shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants));
    ReadSelectionColours(list, node, shared);
    if (itemHeight != nullptr)
    {
        // The height is left unscaled here, as LayoutItems multiplies it by the scale factor. Zero
        // or a negative value falls back to 30, so "-5" gives rows of 30. The bank list passes a
        // null itemHeight because it derives its row height from its width.
        const double height =
            GetAttributeValue<double>("item-height", node, style, 30.0, shared.mNumericConstants, 1.0e6);
        *itemHeight = height > 0.0 ? static_cast<float>(height) : 30.0f;
    }
    // Kept as a plain pointer and used long after creation, for the popup lookup and the
    // sound-design rights, so the shared object has to outlive the list's use of it.
    list.mShared = &shared;
}

}  // namespace

juce::Font RowGlyphFont()
{
    // A font that fails to load with a CException costs the row its special glyph, not its
    // existence: the plain JUCE font at height 14 takes over instead of the exception leaving the
    // row's constructor.
    try
    {
        return AFont::GetInstance().GetFont("Korvane.ttf");
    }
    catch (const CException&)
    {
        return juce::Font(14.0f);
    }
}

// ------------------------------------------------------------------ row

SampleBrowserItem::SampleBrowserItem(const std::string& name, bool isFactory, bool showLogo, const ItemLook& look,
                                     bool isDefault)
    : SmartComponent(name), MouseEnterGroup(static_cast<juce::Component&>(*this)), mIsFactory(isFactory),
      mIsDefault(isDefault)
{
    // The text is shortened but the component's name stays as given. Selection, loading and
    // deletion go by GetName(), so the two must not be mixed up.
    SetText(ShownName(name, look.keepExtension));
    // Factory rows get a remove glyph just with the sound-design rights. Otherwise mRemoveButton
    // stays null, and the code below tests for that.
    if (!isFactory || look.soundDesignRights)
        mRemoveButton = SampleListParts::AddRemoveGlyph(*this, *this);
    if (isFactory && showLogo)
    {
        mLogo = new SmartComponent(name + "_Logo");
        // A provisional size; resized() gives the logo a square as high as the row.
        mLogo->setBounds(0, 0, 10, 10);
        mLogo->SetText(kRowLogoGlyph);
        mLogo->SetFont(RowGlyphFont(), false);
        AddSmartChild(mLogo);
        addAndMakeVisible(mLogo);
    }
}

SampleBrowserItem::~SampleBrowserItem()
{
    // The button may still be alive at this point, so it must stop reporting to a row that is
    // going away.
    if (mRemoveButton != nullptr)
        mRemoveButton->RemoveListener(this);
}

void SampleBrowserItem::onSmartComponentDeleted(SmartComponent* component)
{
    // The destructor, the hover handlers and the click handler trust mRemoveButton after a null
    // check, so a glyph deleted before its row must not stay in that member.
    SampleListParts::ForgetDeletedGlyph(*this, *this, component, mRemoveButton);
}

// Gives the row its unselected look. It overwrites the text colour, so a selected row needs
// ApplySelectionLook again afterwards. The border colour is not set here; it comes from
// ApplySelectionLook, which is also used with the normal colours.
void SampleBrowserItem::ApplyLook(const ItemLook& look)
{
    SetTextColour(juce::Colour(look.textColour));
    SetFont(look.font, false);
    if (GetTextDrawable().GetJustification() != look.justification)
        GetTextDrawable().SetJustification(look.justification);
    SetBackgroundColour(juce::Colour(look.backgroundColour));
    // Zero thickness or corner size leaves what the row already has; neither branch switches a
    // border or rounded corners off again.
    if (look.borderThickness > 0.0f)
    {
        GetBorder().SetScaledThickness(look.borderThickness);
        SetBorderEnabled(true);
    }
    if (look.cornerSize > 0.0f)
    {
        SetRoundedCorners(ADrawable::AllSides);
        SetScaledCornerSize(look.cornerSize);
    }
    SampleListParts::ColourRemoveButton(mRemoveButton, WithAlpha(look.textColour, 26), juce::Colour(look.textColour));
    if (mLogo != nullptr)
        mLogo->SetTextColour(juce::Colour(look.textColour));
    mTextOffsetX = look.textOffsetX;
    // The new text offset takes effect through resized(), which must be called by hand because the
    // row's size may not have changed.
    resized();
    repaint();
}

void SampleBrowserItem::ApplySelectionLook(uint32_t textColour, uint32_t borderColour)
{
    SetTextColour(juce::Colour(textColour));
    if (mLogo != nullptr)
        mLogo->SetTextColour(juce::Colour(textColour));
    SampleListParts::ColourRemoveButton(mRemoveButton, WithAlpha(textColour, 178), juce::Colour(textColour));
    SetBorderColour(juce::Colour(borderColour));
    repaint();
}

// Places the glyphs as squares at both ends and fits the text between them. For a row 40 high the
// glyphs are about 24 in size, the logo takes 36 on the left and the remove glyph 40 on the right.
void SampleBrowserItem::resized()
{
    SmartComponent::resized();
    const int h = getHeight();
    const float glyph = 0.6f * static_cast<float>(h);
    SampleListParts::PlaceGlyph(mRemoveButton, {std::max(0, getWidth() - h), 0, h, h}, glyph);
    SampleListParts::PlaceGlyph(mLogo, {0, 0, h, h}, glyph);
    const int logoSpace = mLogo != nullptr ? static_cast<int>(0.9f * static_cast<float>(h)) : 0;
    // The right margin depends on whether the remove glyph exists, not on whether it is visible,
    // so the text does not jump when hovering shows the glyph.
    SampleListParts::PlaceRowText(*this, mTextOffsetX + logoSpace, mRemoveButton != nullptr ? h : 0);
}

void SampleBrowserItem::OnGroupEnter(const juce::MouseEvent&)
{
    if (mRemoveButton != nullptr)
        mRemoveButton->setVisible(true);
    SetHoverState(true);
    // Shares mSavedWantsFocus with the restoring call in focusLost. Leaving the row with the mouse
    // does not restore the flag; losing the focus does.
    SampleListParts::TakeFocus(*this, mSavedWantsFocus);
    repaint();
}

void SampleBrowserItem::OnGroupExit(const juce::MouseEvent&)
{
    if (mRemoveButton != nullptr)
        mRemoveButton->setVisible(false);
    SetHoverState(false);
    repaint();
}

void SampleBrowserItem::focusLost(FocusChangeType cause)
{
    SmartComponent::focusLost(cause);
    SampleListParts::RestoreWantsFocus(*this, mSavedWantsFocus);
}

void SampleBrowserItem::onSmartComponentClicked(SmartComponent* component)
{
    // The second test matters when there is no glyph: a null component would otherwise equal a
    // null mRemoveButton. Without a container there is nobody to ask, so the click has no effect.
    if (component == mRemoveButton && mRemoveButton != nullptr && mContainer != nullptr)
        mContainer->AskDeleteItem(this);
}

// ------------------------------------------------------------------ list base

SampleBrowserList::SampleBrowserList(const std::string& name) : SmartComponent(name)
{
    RegisterSignal("IsAdditionalElementClick", &mAdditionalElementClick);
    setWantsKeyboardFocus(true);
}

SampleBrowserList::~SampleBrowserList() { DeleteAllItems(); }

// Destroys the rows, so a row pointer kept from before is invalid afterwards. The list stops
// listening to a row before deleting it. The selected index and name are left as they were.
void SampleBrowserList::DeleteAllItems()
{
    for (SampleBrowserItem* item : mItems)
    {
        item->RemoveListener(this);
        removeChildComponent(item);
        DeleteChild(item);
    }
    mItems.clear();
}

void SampleBrowserList::AddItem(SampleBrowserItem* item)
{
    SampleListParts::AttachRow(*this, *item, *this);
    // The order in mItems is the order on screen, and the arrow keys and the selected index count
    // along it too.
    mItems.push_back(item);
}

// Shows another folder. A path that is not a directory leaves the present rows untouched, and so
// does the folder already shown unless force is set; a refresh after files changed therefore needs
// force.
void SampleBrowserList::SetFolder(const std::string& folder, bool force, bool isFactory, bool withDefault)
{
    std::error_code ec;
    if (!fs::is_directory(SampleBankFiles::PathFromUtf8(folder), ec) || (folder == mFolder && !force))
        return;
    // Must come before FillItems, since both lists build their paths from mFolder.
    mFolder = folder;
    DeleteAllItems();
    FillItems(isFactory, withDefault);
    // The rows are laid out first to learn the height the list needs. The flag stays up during
    // setSize so that a layout triggered by the resize does not read the look again.
    mInLayout = true;
    const int height = LayoutItems();
    setSize(getWidth(), height);
    mInLayout = false;
}

std::string SampleBrowserList::MatchKey(const SampleBrowserItem& item) const
{
    return ShownName(item.GetName(), mLook.keepExtension);
}

// Selects the row whose MatchKey equals the name and recolours the rows. An unknown name leaves
// nothing selected. If several rows have the same key the last one wins: "Kick.wav" and "Kick.aif"
// both match "Kick" when extensions are hidden.
void SampleBrowserList::SelectByName(const std::string& name)
{
    if (name.empty())
    {
        ClearSelection();
        return;
    }
    mSelectedName.clear();
    mSelectedIndex = -1;
    for (std::size_t i = 0; i < mItems.size(); ++i)
    {
        if (MatchKey(*mItems[i]) == name)
        {
            mSelectedName = name;
            mSelectedIndex = static_cast<int64_t>(i);
        }
    }
    for (std::size_t i = 0; i < mItems.size(); ++i)
    {
        const bool selected = static_cast<int64_t>(i) == mSelectedIndex;
        mItems[i]->ApplySelectionLook(selected ? mLook.selectedTextColour : mLook.textColour,
                                      selected ? mLook.selectedBorderColour : mLook.borderColour);
    }
}

void SampleBrowserList::ClearSelection()
{
    // The index may date from before the rows were rebuilt, as DeleteAllItems does not reset it,
    // hence the check against the present count.
    if (mSelectedIndex >= 0 && static_cast<std::size_t>(mSelectedIndex) < mItems.size())
        mItems[static_cast<std::size_t>(mSelectedIndex)]->ApplySelectionLook(mLook.textColour, mLook.borderColour);
    mSelectedIndex = -1;
    mSelectedName.clear();
    repaint();
}

void SampleBrowserList::ChooseIndex(std::size_t index)
{
    if (index >= mItems.size())
        return;
    ChooseItem(mItems[index]);
    // Stored after ChooseItem because that may select by name and land on another row with the
    // same key. Setting the index last lets the next arrow key move on from the row asked for; it
    // also records the position when no owner is set.
    mSelectedIndex = static_cast<int64_t>(index);
}

void SampleBrowserList::onSmartComponentClicked(SmartComponent* component)
{
    auto* item = dynamic_cast<SampleBrowserItem*>(component);
    // Clicking the entry whose name is already selected does nothing, so it is not loaded again.
    if (item == nullptr || item->GetName() == mSelectedName)
        return;
    // Sent before the choice itself: 1 for the additional entry, 0 for another row.
    if (!item->GetName().empty())
        mAdditionalElementClick(item->GetName() == mAdditionalElementName ? 1 : 0);
    ChooseItem(item);
}

void SampleBrowserList::AskDeleteItem(SampleBrowserItem* item)
{
    if (mMessagePopup == nullptr || item == nullptr)
        return;
    const std::string name = item->GetName();
    // The answer may come after the list or the row is gone. The callback therefore holds a safe
    // pointer to the list and a copy of the name, not the row.
    juce::Component::SafePointer<SampleBrowserList> safe(this);
    SampleListParts::ConfirmDeletion(*mMessagePopup, GetDeleteConfirmationText(name), [safe, name] {
        if (SampleBrowserList* list = safe.getComponent())
            list->DeleteItem(name);
    });
}

void SampleBrowserList::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Parents and popup are looked up this late because they may be built after the list. Without
    // mShared no popup is looked up here, and AskDeleteItem does nothing while it is null.
    mZoomParent = &SampleListParts::RequireZoomParent(*this, GetName());
    if (mShared != nullptr)
        mMessagePopup = mShared->GetRequiredComponentAs<MessagePopup>("MessagePopup", GetName(), "");
}

void SampleBrowserList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    RefreshLook(true);
}

// Copies the list's own look into mLook. The full form also takes justification and colours and
// runs once the children are loaded; the short form, used at layout, takes the font, text offset,
// border thickness and corner size, which can change with the scale.
void SampleBrowserList::RefreshLook(bool all)
{
    const TextDrawable& text = GetTextDrawable();
    if (all)
    {
        mLook.justification = text.GetJustification();
        // A list without a text colour of its own keeps white rows.
        if (const uint32_t colour = text.GetTextColour().getARGB(); colour != 0)
            mLook.textColour = colour;
        mLook.borderColour = GetBorder().GetColour().getARGB();
        const std::optional<juce::Colour>& background = GetBackground().GetOwnColour();
        mLook.backgroundColour = background ? background->getARGB() : ItemLook::kNone;
    }
    mLook.font = text.GetFont();
    mLook.textOffsetX = static_cast<int>(text.GetLocalBounds().getX());
    // A disabled border counts as 0, which ApplyLook takes as no border. Very thin ones are
    // raised, so 0.04 becomes 0.1 while 0 stays 0.
    float thickness = GetBorderEnabled() ? GetBorder().GetScaledThickness() : 0.0f;
    if (thickness > 0.0f && thickness < 0.1f)
        thickness = 0.1f;
    mLook.borderThickness = thickness;
    mLook.cornerSize = GetScaledCornerSize();
}

// The look for building rows, with the rights as they are at this moment. The rights decide in the
// row's constructor whether a remove glyph is made, so a later change shows after the rows are
// rebuilt.
ItemLook SampleBrowserList::RowLook() const
{
    ItemLook look = mLook;
    look.soundDesignRights = mShared != nullptr && HasSoundDesignRights(mShared->mPresetManager);
    return look;
}

void SampleBrowserList::ApplyLookToItems()
{
    for (std::size_t i = 0; i < mItems.size(); ++i)
    {
        mItems[i]->ApplyLook(mLook);
        // Has to follow ApplyLook, which has just reset the text colour of the selected row.
        if (static_cast<int64_t>(i) == mSelectedIndex)
            mItems[i]->ApplySelectionLook(mLook.selectedTextColour, mLook.selectedBorderColour);
    }
}

void SampleBrowserList::UpdateChildrenBounds()
{
    // The base places the rows where they were added; the layout places them
    // where they belong, also while SetFolder resizes the list.
    SmartComponent::UpdateChildrenBounds();
    if (!mInLayout)
        RefreshLook(false);
    // The returned height is dropped here; SetFolder is where it sets the list's size.
    LayoutItems();
}

void SampleBrowserList::BringIntoView(SampleBrowserItem* item)
{
    if (item == nullptr)
        SampleListParts::ScrollIntoView(nullptr, *this, {}, 0, mSavedWantsFocus);
    else
        SampleListParts::ScrollIntoView(mZoomParent, *this, item->getBounds().getCentre(), item->getHeight(),
                                        mSavedWantsFocus);
}

void SampleBrowserList::focusLost(FocusChangeType cause)
{
    SmartComponent::focusLost(cause);
    SampleListParts::RestoreWantsFocus(*this, mSavedWantsFocus);
}

void SampleBrowserList::TakeFocus() { SampleListParts::TakeFocus(*this, mSavedWantsFocus); }

// ------------------------------------------------------------------ sample list

SampleList* SampleList::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    // The unique_ptr frees the list if reading an attribute throws. On success the caller gets a
    // raw pointer and takes over the ownership.
    auto list = std::make_unique<SampleList>(title);
    ReadListAttributes(*list, node, shared, &list->mItemHeight);
    const XmlNode* style = shared.GetStyle(node);
    std::string wildcard = "*.wav";
    if (const XmlAttribute* a = FindAttribute("wildcard", node, style))
        wildcard = shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    list->mExtensions = SampleBankFiles::ParseWildcard(wildcard);
    return list.release();
}

SampleList::SampleList(const std::string& name) : SampleBrowserList(name) {}

void SampleList::FillItems(bool isFactory, bool withDefault)
{
    // With the sound-design rights factory samples can be removed too; the
    // default row has no container, so its glyph does nothing.
    const ItemLook look = RowLook();
    // The default row comes first, so it has index 0 when present. It keeps its extension in the
    // text, unlike the samples below it.
    if (withDefault)
    {
        ItemLook full = look;
        full.keepExtension = true;
        AddItem(new SampleBrowserItem(mDefaultItemName, true, false, full, true));
    }
    for (const std::string& path : SampleBankFiles::ListSamples(mFolder, mExtensions))
    {
        auto* item = new SampleBrowserItem(path, isFactory, false, look, false);
        item->SetContainer(this);
        AddItem(item);
    }
}

int SampleList::LayoutItems()
{
    // Set after FillItems has built the rows, which is why the loop below writes their texts
    // again. MatchKey reads the same flag, so samples are then matched without their extension.
    mLook.keepExtension = false;
    // At least one pixel, so that a tiny scale cannot collapse the rows. An item height of 30 at
    // scale 0.8 gives 24.
    const int h = std::max(1, static_cast<int>(GetScaleFactor() * mItemHeight));
    const int w = static_cast<int>(static_cast<float>(getWidth()) * 0.969f);
    for (std::size_t i = 0; i < mItems.size(); ++i)
    {
        SampleBrowserItem* item = mItems[i];
        item->SetText(ShownName(item->GetName(), item->IsDefault() || mLook.keepExtension));
        item->setBounds(0, static_cast<int>(i) * h, w, h);
    }
    ApplyLookToItems();
    // One row more than there are items: three rows of 24 give 96, not 72. The closing line in
    // PaintContent is drawn below the last row and needs some of that space.
    return h * static_cast<int>(mItems.size() + 1);
}

// Reached once the popup is confirmed. The row is not removed here; it goes when the folder is
// listed again.
void SampleList::DeleteItem(const std::string& name)
{
    if (mOwner != nullptr)
        mOwner->DeleteSample(name);
}

void SampleList::ChooseItem(SampleBrowserItem* item)
{
    if (mOwner != nullptr && item != nullptr)
        mOwner->LoadSample(item->GetName(), item->IsDefault());
    BringIntoView(item);
}

std::string SampleList::GetDeleteConfirmationText(const std::string& name)
{
    return SampleListParts::SampleDeletionText(mSampleType, SampleBankFiles::Stem(name), " ");
}

// Up stops at the first row and Down wraps from the last to the first; with no selection both
// choose the first. In an empty list ChooseIndex(0) does nothing. The handled keys return true
// even when nothing moves, so they are not passed on.
bool SampleList::keyPressed(const juce::KeyPress& key)
{
    const int64_t s = mSelectedIndex;
    const auto n = static_cast<int64_t>(mItems.size());
    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        if (s == -1)
            ChooseIndex(0);
        else if (s > 0)
            ChooseIndex(static_cast<std::size_t>(s - 1));
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        if (s == -1 || s >= n - 1)
            ChooseIndex(0);
        else
            ChooseIndex(static_cast<std::size_t>(s + 1));
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::leftKey)
    {
        // The counterpart of the right arrow in the bank list, which moves the focus back here.
        if (mOwner != nullptr)
            mOwner->FocusBankList();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (mOwner != nullptr && mSelectedIndex >= 0)
            mOwner->CloseBrowser(mSelectedName);
        return true;
    }
    return false;
}

void SampleList::PaintContent(juce::Graphics& g)
{
    SampleBrowserList::PaintContent(g);
    if (mItems.empty())
        return;
    const int line = static_cast<int>(mLook.borderThickness);
    const juce::Colour faint = juce::Colour(mLook.textColour).withAlpha(static_cast<uint8_t>(26));
    const juce::Colour selected(mLook.selectedTextColour);
    // The lines that border the selected row take the selected text colour.
    auto bordersSelected = [this](std::size_t i) {
        return mSelectedIndex >= 0 && (static_cast<int64_t>(i) == mSelectedIndex ||
                                       static_cast<int64_t>(i) == mSelectedIndex + 1);
    };
    for (std::size_t i = 0; i < mItems.size(); ++i)
    {
        g.setColour(bordersSelected(i) ? selected : faint);
        g.fillRect(mItems[i]->getX(), mItems[i]->getY(), mItems[i]->getWidth(), line);
    }
    // The loop draws top edges, so the bottom of the last row is missing. It counts as line
    // mItems.size() and is highlighted when the last row is selected.
    const SampleBrowserItem* last = mItems.back();
    g.setColour(bordersSelected(mItems.size()) ? selected : faint);
    g.fillRect(last->getX(), last->getBottom(), last->getWidth(), line);
}

void SampleList::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (auto* item = dynamic_cast<SampleBrowserItem*>(component); item != nullptr && mOwner != nullptr)
        mOwner->CloseBrowser(item->GetName());
}

// ------------------------------------------------------------------ bank list

SampleBankList* SampleBankList::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    auto list = std::make_unique<SampleBankList>(title);
    // The type word, the additional entry and the ignored banks are read
    // from the element itself, never from its style.
    ReadListAttributes(*list, node, shared, nullptr, false);
    if (const XmlAttribute* a = FindAttribute("additional-element-name", node, nullptr))
        list->mAdditionalElementName =
            shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("ignore-banks", node, nullptr))
        list->mIgnoredBanks = SampleBankFiles::SplitOn(
            shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants), ',', true);
    return list.release();
}

SampleBankList::SampleBankList(const std::string& name) : SampleBrowserList(name) {}

// For the bank list mFolder is the sample root, not the folder of a category. With the subfolder
// "Drums" the factory banks are looked for in "Factory/Drums" under that root.
std::string SampleBankList::CategoryFolder(bool factory) const
{
    return SampleBankFiles::JoinPath(
        {mFolder, std::string(factory ? SampleBankFiles::kFactoryFolder : SampleBankFiles::kUserFolder),
         mBankSubfolder});
}

// Both flags of SetFolder are ignored: which categories appear depends on mListFactoryBanks and
// mListUserBanks. The ignored names are filtered by exact match from factory and user banks alike.
void SampleBankList::FillItems(bool, bool)
{
    const auto listed = [this](const std::string& folder, std::error_code* error = nullptr) {
        std::vector<std::string> banks;
        for (std::string& bank : SampleBankFiles::ListBanks(folder, error))
            if (std::find(mIgnoredBanks.begin(), mIgnoredBanks.end(), bank) == mIgnoredBanks.end())
                banks.push_back(std::move(bank));
        return banks;
    };
    // The additional entry comes before the factory banks, also when there
    // are none.
    // Factory entries carry the logo and, with the sound-design rights, a
    // remove glyph without a container: nothing is deleted from them.
    ItemLook look = RowLook();
    // Bank names are folder names, where a dot is not the start of an extension: "Vol.2" would
    // otherwise be shown as "Vol".
    look.keepExtension = true;
    if (mListFactoryBanks) {
        if (!mAdditionalElementName.empty())
            AddItem(new SampleBrowserItem(mAdditionalElementName, true, true, look, false));
        for (const std::string& bank : listed(CategoryFolder(true)))
            AddItem(new SampleBrowserItem(bank, true, true, look, false));
    }
    if (!mListUserBanks)
        return;
    const std::string users = CategoryFolder(false);
    std::error_code ec;
    // Creates the user folder as a side effect of listing; a folder that already exists is no
    // error. If creation fails the factory rows added above stay and the user banks are left out.
    fs::create_directories(SampleBankFiles::PathFromUtf8(users), ec);
    // Skipped after a failure, because a second call with the same error code would overwrite the
    // first error.
    if (!ec && !mDefaultUserBank.empty())
        fs::create_directories(SampleBankFiles::PathFromUtf8(SampleBankFiles::JoinPath({users, mDefaultUserBank})), ec);
    if (ec) {
        KLOG("sample", kLogError, "Failed to create sample default user bank directory: ", ec.message());
        return;
    }
    // The default user bank right after the factory banks, the others after it.
    const std::size_t first = mItems.size();
    // Kept apart from ec because a listing error is just logged: the banks that were returned are
    // still added.
    std::error_code listing;
    const std::vector<std::string> userBanks = listed(users, &listing);
    if (listing)
        KLOG("sample", kLogError, "Failed to create sample default user bank directory: ", listing.message());
    for (const std::string& bank : userBanks) {
        // The default user bank is kept like a factory entry: no logo, no
        // remove glyph outside the sound-design mode, nothing to delete it.
        const bool removable = bank != mDefaultUserBank;
        // The default user bank is built with the factory flag set, so IsFactory() is true for it.
        // ChooseItem corrects this by comparing the name.
        auto* item = new SampleBrowserItem(bank, !removable, false, look, false);
        if (removable)
            item->SetContainer(this);
        AddItem(item);
        // Moves the row just added to position first and shifts the others back by one, keeping
        // their order. With two factory rows, F1 F2 X Y D becomes F1 F2 D X Y. If D is already at
        // that position nothing needs to move.
        if (!removable && mItems.size() - 1 > first)
            std::rotate(mItems.begin() + static_cast<std::ptrdiff_t>(first), mItems.end() - 1, mItems.end());
    }
}

int SampleBankList::LayoutItems()
{
    // Entries 0.17 of the width high, a fifth of that apart, 0.916 of it wide.
    const float w = static_cast<float>(getWidth());
    // Example for a list 200 wide: entries are 34 high and 183 wide and start 40 apart, since a
    // fifth of 34 is cut to 6. Three entries give a height of 160, one step more than they fill.
    const int h = static_cast<int>(w * 0.17f);
    const int step = h + static_cast<int>(static_cast<float>(h) * 0.2f);
    for (std::size_t i = 0; i < mItems.size(); ++i)
        mItems[i]->setBounds(0, static_cast<int>(i) * step, static_cast<int>(w * 0.916f), h);
    ApplyLookToItems();
    return step * static_cast<int>(mItems.size() + 1);
}

void SampleBankList::DeleteItem(const std::string& name)
{
    if (mOwner != nullptr)
        mOwner->DeleteBank(name);
}

void SampleBankList::ChooseItem(SampleBrowserItem* item)
{
    if (item == nullptr)
        return;
    const std::string name = item->GetName();
    if (mOwner != nullptr) {
        // The row is used again below, so BankSelected must leave the rows of this list in place.
        // The name test makes the default user bank count as a user bank despite its factory flag.
        mOwner->BankSelected(name, item->IsFactory() && name != mDefaultUserBank);
        SelectByName(name);
    }
    BringIntoView(item);
    // With false, a focused child does not count as focus of the list. Rows take the focus on
    // hover, so after a click the list fetches it for itself and its arrow keys.
    if (!hasKeyboardFocus(false))
        grabKeyboardFocus();
}

std::string SampleBankList::GetDeleteConfirmationText(const std::string& name)
{
    return SampleListParts::BankDeletionText(mSampleType, name, " ");
}

bool SampleBankList::keyPressed(const juce::KeyPress& key)
{
    const auto n = static_cast<int64_t>(mItems.size());
    // Up stops at the first entry; Down wraps from the last to the first.
    // Both are taken also when there is no entry to move to.
    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        // From index 3 Up goes to 2; with no selection it goes to 0. At 0 the choice is not
        // repeated, so the bank is not selected again.
        if (n > 0 && mSelectedIndex != 0)
            ChooseIndex(static_cast<std::size_t>(mSelectedIndex < 0 ? 0 : mSelectedIndex - 1));
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        if (n > 0)
            ChooseIndex(
                static_cast<std::size_t>(mSelectedIndex < 0 || mSelectedIndex >= n - 1 ? 0 : mSelectedIndex + 1));
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::rightKey)
    {
        if (mOwner != nullptr)
            mOwner->FocusSampleList();
        return true;
    }
    return false;
}

}  // namespace Korvane::JuceKorvaneLib
