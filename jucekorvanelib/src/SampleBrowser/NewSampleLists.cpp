/*
 * Fills and drives the scrolling lists of a sample browser: a bank list, a flat sample list and a
 * folder tree that opens in place. Create reads the look from XML; SetFolder then drops the old
 * rows, lets the virtual Populate build new ones from disk and sizes the list with the height that
 * Layout returns. Clicks and keys end in ActivateItem, which hands the row's name to the owner;
 * deleting also goes to the owner, after a confirmation. SelectByName paints the marks and records
 * the selection by name and index. InitAfterAllGUILoaded must run before rows can be removed or
 * scrolled to, because it finds the message popup and the viewport.
 */
#include "jucekorvanelib/SampleBrowser/NewSampleLists.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/SampleBrowser/SampleBankFiles.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowserList.h"
#include "jucekorvanelib/SampleBrowser/SampleListParts.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;
namespace files = SampleBankFiles;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

// The glyph of a user bank's row (samples and folders take the style's).
constexpr const char* kUserBankGlyph = "\xee\xaa\x82"; // U+EA82

// Takes the last part of a path as the row's text. A path that ends in a slash has no file name,
// so the parent's is used: "Kits/Deep/" gives "Deep". Without full the last extension goes:
// "Kick.01.wav" gives "Kick.01". Folder rows are shown full, since a dot in a folder's name starts
// no extension.
std::string RowText(const std::string& text, bool full)
{
    const fs::path p = files::PathFromUtf8(files::ForwardSlashes(text));
    fs::path name = p.has_filename() ? p.filename() : p.parent_path().filename();
    return files::Utf8FromPath(full ? name : name.stem());
}

// Looks the attribute up on the node or in its style and resolves string constants in its value.
// The fallback is returned as it is, without being resolved.
std::string Resolved(const char* name, const XmlNode* node, SShared& shared, const std::string& fallback)
{
    const XmlAttribute* a = FindAttribute(name, node, shared.GetStyle(node));
    return a == nullptr ? fallback : shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
}

juce::Colour FaintOf(uint32_t colour, uint8_t alpha) { return juce::Colour(colour).withAlpha(alpha); }

// Fills the part of the style that comes from XML; the rest is taken from the list's own drawables
// in RefreshStyleFromDrawable. The list keeps a pointer to shared, so shared has to outlive it.
void ReadCommon(NewSampleBrowserList& list, const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    list.mShared = &shared;
    ItemStyle& look = list.mStyle;
    look.selectedTextColour =
        AColour::GetColourAttribute("text-color-selected", node, style, juce::Colour(0xFFFFFFFFu), shared).getARGB();
    look.selectedBorderColour = AColour::GetColourAttribute("border-color-selected", node, style,
                                                            juce::Colour(ItemStyle::kNone), shared)
                                    .getARGB();
    look.selectedBackgroundColour = AColour::GetColourAttribute("bg-color-selected", node, style,
                                                                juce::Colour(ItemStyle::kNone), shared)
                                        .getARGB();
    look.displayIcon = GetLiteralBoolAttribute("display-icon", node, style, true);
    look.fontSize = static_cast<float>(
        GetAttributeValue<double>("fontsize", node, style, 14.0, shared.mNumericConstants, 1.0e6));
    // The icon's current value is passed as its own fallback, so the default set in ItemStyle
    // stays when the attribute is absent.
    look.sampleIcon = Resolved("sample-icon", node, shared, look.sampleIcon);
    look.folderIcon = Resolved("folder-icon", node, shared, look.folderIcon);
    // A height of 0 means "not given", and each kind of list replaces it in its own way. The two
    // margins below use -1 for that, because 0 is a valid margin there; the Layout methods test
    // them with >= 0.
    look.itemHeight =
        static_cast<float>(GetAttributeValue<double>("item-height", node, style, 0.0, shared.mNumericConstants, 1.0e6));
    look.itemMarginX = static_cast<float>(
        GetAttributeValue<double>("item-padding-x", node, style, -1.0, shared.mNumericConstants, 1.0e6));
    look.itemMarginY = static_cast<float>(
        GetAttributeValue<double>("item-padding-y", node, style, -1.0, shared.mNumericConstants, 1.0e6));
    list.SetSampleType(Resolved("sample-type", node, shared, "sample"));
}

}  // namespace

// ------------------------------------------------------------------ row

NewSampleBrowserItem::NewSampleBrowserItem(const std::string& text, bool isFactory, bool isBank, const ItemStyle& style,
                                           bool isDefault, bool isFolderRow, bool explorerIcons)
    : SmartComponent(text), MouseEnterGroup(static_cast<juce::Component&>(*this)), mIsFactory(isFactory),
      mIsDefault(isDefault), mIsFolderRow(isFolderRow)
{
    SetText(RowText(text, style.showFullName || isFolderRow));
    // User rows get a remove glyph except in explorer mode, where the files belong to folders
    // linked from elsewhere. With the sound-design rights every row gets one, yet it acts only
    // when the row has a container.
    if ((!explorerIcons && !isFactory) || style.soundDesignRights)
        mRemoveButton = SampleListParts::AddRemoveGlyph(*this, *this);
    if (!style.displayIcon)
        return;
    // Builds a glyph child that lets mouse clicks through, so a click on the icon counts as a
    // click on the row. The 10 by 10 bounds only hold until resized() places the icon.
    auto icon = [this](const std::string& name, const std::string& glyph) {
        auto* child = new SmartComponent(name);
        child->setBounds(0, 0, 10, 10);
        child->SetText(glyph);
        child->SetFont(RowGlyphFont(), false);
        child->setInterceptsMouseClicks(false, false);
        AddSmartChild(child);
        addAndMakeVisible(child);
        return child;
    };
    // An explorer row has an icon for its kind and, for a folder, a second one that shows open or
    // closed. Any other row has just the logo: a folder or sample icon, or for a bank the factory
    // or user glyph.
    if (explorerIcons)
    {
        mExplorerIcon = icon(text + "_ExplorerIcon", isFolderRow ? style.folderIcon : style.sampleIcon);
        if (isFolderRow)
            mFolderIcon = icon(text + "_FolderIcon", kFolderClosedGlyph);
    }
    else
        mLogo = icon(text + "_Logo", !isBank ? (isFolderRow ? style.folderIcon : style.sampleIcon)
                                             : (isFactory ? kRowLogoGlyph : kUserBankGlyph));
}

// The row stops listening to the button before its base classes are torn down, so no late notice
// can reach a half-destroyed row.
NewSampleBrowserItem::~NewSampleBrowserItem()
{
    if (mRemoveButton != nullptr)
        mRemoveButton->RemoveListener(this);
}

// Recolours the text together with the logo or explorer icon. The open/closed glyph is left out
// and keeps the colour that ApplyStyle gave it. The remove glyph gets the same colour at alpha
// 178, about 70 percent.
void NewSampleBrowserItem::SetRowTextColour(uint32_t colour)
{
    SetTextColour(juce::Colour(colour));
    for (SmartComponent* icon : {mLogo, mExplorerIcon})
        if (icon != nullptr)
            icon->SetTextColour(juce::Colour(colour));
    SampleListParts::ColourRemoveButton(mRemoveButton, FaintOf(colour, 178), juce::Colour(colour));
    repaint();
}

void NewSampleBrowserItem::ApplyColours(uint32_t text, uint32_t border, uint32_t background, uint32_t row)
{
    SetRowTextColour(text);
    SetBorderColour(juce::Colour(border));
    SetBackgroundColour(juce::Colour(background));
    SetDrawableColour(row);
    repaint();
}

// Gives the row the list's normal look and leaves the border's colour alone. Marks made of text or
// background colours are lost here, so ApplyStyleToRows has to put them back afterwards.
void NewSampleBrowserItem::ApplyStyle(const ItemStyle& style)
{
    SetBackgroundColour(juce::Colour(style.backgroundColour));
    SetTextColour(juce::Colour(style.textColour));
    SetFont(style.font, false);
    GetTextDrawable().SetScaledFontSize(style.fontSize * style.scale);
    if (GetTextDrawable().GetJustification() != style.justification)
        GetTextDrawable().SetJustification(style.justification);
    SetDrawableColour(style.rowColour);
    if (style.borderThickness > 0.0f)
    {
        GetBorder().SetScaledThickness(style.borderThickness);
        SetBorderEnabled(true);
    }
    if (style.cornerSize > 0.0f)
    {
        SetRoundedCorners(ADrawable::AllSides);
        SetScaledCornerSize(style.cornerSize);
    }
    SampleListParts::ColourRemoveButton(mRemoveButton, FaintOf(style.textColour, 26), juce::Colour(style.textColour));
    for (SmartComponent* icon : {mLogo, mExplorerIcon, mFolderIcon})
        if (icon != nullptr)
            icon->SetTextColour(juce::Colour(style.textColour));
    // resized() is called by hand because the text offset may have changed while the row's size
    // has not, and then no resize would place the text anew.
    mTextOffsetX = style.textOffsetX;
    resized();
    repaint();
}

// The component's name stays the full path and only the shown text is derived from it, so the row
// can switch between the two forms at any time.
void NewSampleBrowserItem::ShowFullName(bool full) { SetText(RowText(GetName(), full || mIsFolderRow)); }

void NewSampleBrowserItem::SetOpenGlyph(bool open)
{
    if (mFolderIcon != nullptr)
        mFolderIcon->SetText(open ? kFolderOpenGlyph : kFolderClosedGlyph);
    repaint();
}

// Places the glyphs in squares as high as the row and starts the text after them. With a height of
// 30, an explorer folder row has its open/closed glyph at x 0 and its folder icon at 15, and its
// text moves right by 0.8 * 30 = 24; a sample row's text moves by 12. The text also ends before
// the remove button when there is one.
void NewSampleBrowserItem::resized()
{
    SmartComponent::resized();
    const int h = getHeight();
    const float fh = static_cast<float>(h);
    SampleListParts::PlaceGlyph(mRemoveButton, {std::max(0, getWidth() - h), 0, h, h}, 0.6f * fh);
    SampleListParts::PlaceGlyph(mLogo, {0, 0, h, h}, 0.6f * fh);
    SampleListParts::PlaceGlyph(mExplorerIcon, {mIsFolderRow ? h / 2 : 0, 0, h, h}, 0.6f * fh);
    SampleListParts::PlaceGlyph(mFolderIcon, {0, 0, h, h}, 0.4f * fh);
    // The icons' space: the folder icon decides when both are there.
    float icons = 0.0f;
    if (mFolderIcon != nullptr)
        icons = mIsFolderRow ? 0.8f : 0.4f;
    else if (mLogo != nullptr || mExplorerIcon != nullptr)
        icons = mIsFolderRow ? 0.9f : 0.4f;
    const int i = static_cast<int>(icons * fh);
    SampleListParts::PlaceRowText(*this, mTextOffsetX + i, mRemoveButton != nullptr ? mRemoveButton->getWidth() : 0);
}

void NewSampleBrowserItem::OnGroupEnter(const juce::MouseEvent&)
{
    if (mRemoveButton != nullptr)
        mRemoveButton->setVisible(true);
    SetHoverState(true);
    repaint();
}

void NewSampleBrowserItem::OnGroupExit(const juce::MouseEvent&)
{
    if (mRemoveButton != nullptr)
        mRemoveButton->setVisible(false);
    SetHoverState(false);
    repaint();
}

// Rows without a container, such as factory banks and the default sample, ignore a click on their
// remove glyph.
void NewSampleBrowserItem::onSmartComponentClicked(SmartComponent* component)
{
    if (component != nullptr && component == mRemoveButton && mContainer != nullptr)
        mContainer->RemoveItem(this);
}

void NewSampleBrowserItem::onSmartComponentDeleted(SmartComponent* component)
{
    SampleListParts::ForgetDeletedGlyph(*this, *this, component, mRemoveButton);
}

// ------------------------------------------------------------------ list base

NewSampleBrowserList::NewSampleBrowserList(const std::string& name) : SmartComponent(name)
{
    setWantsKeyboardFocus(true);
}

// The derived part is already gone here, so DeleteRow reaches the base version of OnItemRemoved
// and not the bank list's.
NewSampleBrowserList::~NewSampleBrowserList() { DeleteAllRows(); }

// A position past the end is clamped and appends the row. Rows with a fixed place, such as the
// default user bank or a folder's children, pass their index.
void NewSampleBrowserList::AddRow(NewSampleBrowserItem* row, std::size_t position)
{
    SampleListParts::AttachRow(*this, *row, *this);
    mRows.insert(mRows.begin() + static_cast<std::ptrdiff_t>(std::min(position, mRows.size())), row);
}

// Position must be valid. OnItemRemoved comes first, while the row still exists, so that a
// subclass can drop its own pointer to it. The row leaves mRows before it leaves the component
// tree, so a layout started by that removal cannot touch a row that is about to be deleted.
void NewSampleBrowserList::DeleteRow(std::size_t position)
{
    NewSampleBrowserItem* row = mRows[position];
    OnItemRemoved(row);
    row->RemoveListener(this);
    mRows.erase(mRows.begin() + static_cast<std::ptrdiff_t>(position));
    removeChildComponent(row);
    DeleteChild(row);
}

void NewSampleBrowserList::DeleteAllRows()
{
    while (!mRows.empty())
        DeleteRow(mRows.size() - 1);
}

// Rebuilds the list for a folder. The same folder is skipped unless force is set, which a refresh
// needs when the files changed under an unchanged path. For a folder that does not exist the list
// stays empty but remembers the path.
void NewSampleBrowserList::SetFolder(const std::string& folder, bool force, bool isFactory, bool withDefault)
{
    if (folder == mFolder && !force)
        return;
    mFolder = folder;
    DeleteAllRows();
    std::error_code ec;
    // Tests that the path exists, not that it is a directory: the bank list of linked folders
    // passes the path of a file here.
    if (!fs::exists(files::PathFromUtf8(folder), ec))
        return;
    Populate(isFactory, withDefault);
    // setSize can lead back into UpdateChildrenBounds. The flag stops that call from reading the
    // style again while this layout is being applied.
    mLayingOut = true;
    setSize(getWidth(), Layout());
    mLayingOut = false;
}

// Marks the rows whose name matches and unmarks the rest; slashes and backslashes count as equal.
// An empty name clears the selection. If no row matches, nothing is selected and the index is -1.
void NewSampleBrowserList::SelectByName(const std::string& name, bool)
{
    if (name.empty())
    {
        ClearSelection();
        return;
    }
    mSelectedName.clear();
    mSelectedIndex = -1;
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        const bool match = files::ForwardSlashes(mRows[i]->GetName()) == files::ForwardSlashes(name);
        if (match)
        {
            // Keeps the row's own spelling and not the caller's, because clicks and
            // ApplyStyleToRows compare mSelectedName with GetName() exactly.
            mSelectedName = mRows[i]->GetName();
            mSelectedIndex = static_cast<int64_t>(i);
        }
        MarkSelected(*mRows[i], match);
    }
}

void NewSampleBrowserList::ApplyNormalColours(NewSampleBrowserItem& row) const
{
    row.ApplyColours(mStyle.textColour, mStyle.borderColour, mStyle.backgroundColour, mStyle.rowColour);
}

// Works on a copy, so the rights are looked up each time rows are built and are not stored in
// mStyle.
ItemStyle NewSampleBrowserList::RowStyle() const
{
    ItemStyle style = mStyle;
    style.soundDesignRights = mShared != nullptr && HasSoundDesignRights(mShared->mPresetManager);
    return style;
}

// The base list has a single index and ignores the flag. The sample list overrides both methods to
// keep the selected and the cued index apart.
int64_t NewSampleBrowserList::GetIndex(bool) const { return mSelectedIndex; }
void NewSampleBrowserList::SetIndex(int64_t index, bool) { mSelectedIndex = index; }

// Unmarks the row before the index is reset, since the index is what finds it. The range test
// covers an index that is larger than the present list.
void NewSampleBrowserList::ClearSelection()
{
    if (mSelectedIndex >= 0 && static_cast<std::size_t>(mSelectedIndex) < mRows.size())
        MarkSelected(*mRows[static_cast<std::size_t>(mSelectedIndex)], false);
    mSelectedIndex = -1;
    mSelectedName.clear();
    repaint();
}

// Gives -1 from the first row, which ActivateAt ignores, so Up stops at the top and does not wrap.
// With no current row it gives 0, the first row.
int64_t NewSampleBrowserList::PreviousIndex() const
{
    const int64_t k = GetIndex(false);
    return k == -1 ? 0 : (k == 0 ? -1 : k - 1);
}

// Wraps at the end: with 5 rows, index 4 is followed by 0. An empty list gives -1, which also
// avoids a division by zero.
int64_t NewSampleBrowserList::NextIndex(bool useSelected) const
{
    const int64_t k = GetIndex(useSelected);
    const auto count = static_cast<int64_t>(mRows.size());
    if (count == 0)
        return -1;
    return k == -1 ? 0 : (k + 1) % count;
}

// Moves by target rows from the current one. With 5 rows and current 3, a target of 4 gives 7 % 5
// = 2, and -4 gives -1, which the added count turns into 4. With no current row, target counts
// from one, so 3 picks index 2. From the first row target is used without wrapping, and ActivateAt
// drops a result that is out of range.
void NewSampleBrowserList::SelectWrapped(int64_t target, bool load, bool useSelected)
{
    const auto count = static_cast<int64_t>(mRows.size());
    if (count == 0)
        return;
    const int64_t cur = GetIndex(useSelected);
    int64_t index = 0;
    if (cur == -1)
        index = target <= 0 ? 0 : target - 1;
    else if (cur == 0)
        index = target == count ? count - 1 : target;
    else
        index = ((target + cur) % count + count) % count;
    ActivateAt(index, load);
}

// The load flag also picks the index that is stored: in a sample list true sets the selected one
// and false the cued one. It is set after ActivateItem, so it replaces whatever the owner's calls
// left there.
void NewSampleBrowserList::ActivateAt(int64_t index, bool load)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mRows.size())
        return;
    ActivateItem(mRows[static_cast<std::size_t>(index)], load);
    SetIndex(index, load);
}

// Only the name and a safe pointer go into the callback, because a refresh may have deleted the
// row, or the whole list may be gone, by the time the user answers.
void NewSampleBrowserList::RemoveItem(NewSampleBrowserItem* row)
{
    if (mMessagePopup == nullptr || row == nullptr)
        return;
    const std::string name = row->GetName();
    juce::Component::SafePointer<NewSampleBrowserList> safe(this);
    SampleListParts::ConfirmDeletion(*mMessagePopup, GetDeleteConfirmationText(name), [safe, name] {
        if (NewSampleBrowserList* list = safe.getComponent())
            list->DeleteItem(name);
    });
}

// A click on the row that is already selected does nothing, so the same sample or bank is not
// chosen twice. Other clicks pass load as false, which in a cue list only cues the sample.
void NewSampleBrowserList::onSmartComponentClicked(SmartComponent* component)
{
    auto* row = dynamic_cast<NewSampleBrowserItem*>(component);
    if (row == nullptr || row->GetName() == mSelectedName)
        return;
    ActivateItem(row, false);
}

// Needs the complete GUI, because the popup is looked up among the shared components. A list with
// shared data but no popup throws here and not later, when the user tries to delete something.
void NewSampleBrowserList::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (mShared != nullptr)
    {
        const auto it = mShared->mComponents.find("MessagePopup");
        mMessagePopup = it != mShared->mComponents.end() ? dynamic_cast<MessagePopup*>(it->second) : nullptr;
        if (mMessagePopup == nullptr)
            throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
    }
    mViewport = &SampleListParts::RequireZoomParent(*this, GetName());
}

void NewSampleBrowserList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    RefreshStyleFromDrawable(true);
}

// With all set, which happens once after loading, the colours and the justification are read too.
// Later calls only read what can change with the scale or the layout: font, text offset, border,
// corners and the scale itself.
void NewSampleBrowserList::RefreshStyleFromDrawable(bool all)
{
    const TextDrawable& text = GetTextDrawable();
    if (all)
    {
        mStyle.justification = text.GetJustification();
        // A list without a text colour of its own keeps white rows.
        if (const uint32_t colour = text.GetTextColour().getARGB(); colour != 0)
            mStyle.textColour = colour;
        mStyle.borderColour = GetBorder().GetColour().getARGB();
        const std::optional<juce::Colour>& background = GetBackground().GetOwnColour();
        mStyle.backgroundColour = background ? background->getARGB() : ItemStyle::kNone;
        mStyle.rowColour = GetDrawableColour();
    }
    mStyle.font = text.GetFont();
    mStyle.textOffsetX = static_cast<int>(text.GetLocalBounds().getX());
    float thickness = GetBorderEnabled() ? GetBorder().GetScaledThickness() : 0.0f;
    // A border that is present but very thin is raised to 0.1, so that it does not count as no
    // border when ApplyStyle tests for more than 0.
    if (thickness > 0.0f && thickness < 0.1f)
        thickness = 0.1f;
    mStyle.borderThickness = thickness;
    mStyle.cornerSize = GetScaledCornerSize();
    mStyle.scale = GetScaleFactor();
}

void NewSampleBrowserList::ApplyStyleToRows()
{
    // A new layout keeps the marks of the selected (and cued) rows.
    for (NewSampleBrowserItem* row : mRows)
    {
        // ApplyStyle writes the normal text and background colours, so the selected row has to be
        // marked after it. It sets no border colour, which is why the border of a cued row
        // survives a new layout.
        row->ApplyStyle(mStyle);
        if (!mSelectedName.empty() && row->GetName() == mSelectedName)
            MarkSelected(*row, true);
    }
}

void NewSampleBrowserList::MarkSelected(NewSampleBrowserItem& row, bool selected)
{
    if (selected)
        row.ApplyColours(mStyle.selectedTextColour, mStyle.selectedBorderColour, mStyle.selectedBackgroundColour,
                         mStyle.selectedBackgroundColour);
    else
        ApplyNormalColours(row);
}

void NewSampleBrowserList::UpdateChildrenBounds()
{
    // The base places the rows where they were added; the layout places them
    // where they belong, also while SetFolder resizes the list.
    SmartComponent::UpdateChildrenBounds();
    // The height that Layout returns is not used here; only the callers that rebuild rows resize
    // the list with it. Resizing from this method would start another round of bounds updates.
    if (!mLayingOut)
        RefreshStyleFromDrawable(false);
    Layout();
}

// When the list is selected or deselected, its chosen row is scrolled into view. The index test
// also ensures that there is a first row whose height can be read.
void NewSampleBrowserList::SetSelected(bool selected)
{
    if (mViewport != nullptr && mSelectedIndex >= 0 && mSelectedIndex < static_cast<int64_t>(mRows.size()))
    {
        const int rowHeight = mRows.front()->getHeight();
        mViewport->AutoScrollAt(0, rowHeight * static_cast<int>(mSelectedIndex), 3 * rowHeight, INT_MAX);
    }
    SmartComponent::SetSelected(selected);
}

bool NewSampleBrowserList::RegisterSlotImpl(const std::string& name)
{
    using Text = void(const std::string&);
    // A pointer to the member picks the colour, so one handler serves three slots; other names go
    // to the base class. The handler only stores the colour, and rows take it over the next time
    // they are marked.
    uint32_t ItemStyle::* field = nullptr;
    if (name == "SetTextColorSelected")
        field = &ItemStyle::selectedTextColour;
    else if (name == "SetBorderColorSelected")
        field = &ItemStyle::selectedBorderColour;
    else if (name == "SetBgColorSelected")
        field = &ItemStyle::selectedBackgroundColour;
    else
        return SmartComponent::RegisterSlotImpl(name);
    RegisterSlot<Text>(name, [this, field](const std::string& text) {
        if (mShared != nullptr)
            mStyle.*field = AColour::ParseColour(*mShared, text).getARGB();
        else
            mStyle.*field = AColour::ParseColourOrThrow(text).getARGB();
    });
    return true;
}

// mSavedWantsFocus is shared with TakeFocus and focusLost, where the list's own focus setting is
// put back. Without a row the helper gets no viewport and thus has nothing to scroll.
void NewSampleBrowserList::BringIntoView(NewSampleBrowserItem* row)
{
    if (row == nullptr)
        SampleListParts::ScrollIntoView(nullptr, *this, {}, 0, mSavedWantsFocus);
    else
        SampleListParts::ScrollIntoView(mViewport, *this, {row->getX(), row->getBounds().getCentreY()},
                                        row->getHeight(), mSavedWantsFocus);
}

void NewSampleBrowserList::focusLost(FocusChangeType cause)
{
    SmartComponent::focusLost(cause);
    SampleListParts::RestoreWantsFocus(*this, mSavedWantsFocus);
}

void NewSampleBrowserList::TakeFocus() { SampleListParts::TakeFocus(*this, mSavedWantsFocus); }

// ------------------------------------------------------------------ bank list

NewSampleBankList* NewSampleBankList::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    // The unique_ptr owns the list while the attributes are read, so an exception there does not
    // leak it. From release() on the caller owns it.
    auto list = std::make_unique<NewSampleBankList>(title);
    ReadCommon(*list, node, shared);
    list->mIgnoredBanks = files::SplitOn(Resolved("ignore-banks", node, shared, ""), ',', true);
    return list.release();
}

NewSampleBankList::NewSampleBankList(const std::string& name) : NewSampleBrowserList(name) {}

// Also keeps a pointer to the selected row, which OnItemRemoved clears as soon as that row is
// deleted.
void NewSampleBankList::SelectByName(const std::string& name, bool cue)
{
    NewSampleBrowserList::SelectByName(name, cue);
    if (mSelectedIndex >= 0 && static_cast<std::size_t>(mSelectedIndex) < mRows.size())
        mSelectedRow = mRows[static_cast<std::size_t>(mSelectedIndex)];
}

// Leaves out the banks named in "ignore-banks". They are compared exactly, including case, with
// the name as it is on disk, before its slashes are converted.
std::vector<std::string> NewSampleBankList::ListSubfolders(const std::string& folder, std::error_code* error) const
{
    std::vector<std::string> names;
    for (const std::string& bank : files::ListBanks(folder, error))
        if (std::find(mIgnoredBanks.begin(), mIgnoredBanks.end(), bank) == mIgnoredBanks.end())
            names.push_back(files::ForwardSlashes(bank));
    return names;
}

void NewSampleBankList::Populate(bool, bool)
{
    // In this mode mFolder is the path of the file that lists the linked folders, and each entry
    // becomes one row. Nothing is created on disk.
    if (!mIsFactory)
    {
        const ItemStyle style = RowStyle();
        for (const std::string& folder : files::LinkedFolders(mFolder).Read())
        {
            // A linked folder is no bank: its row shows the folder icon.
            auto* row = new NewSampleBrowserItem(folder, false, false, style, false, true, false);
            row->SetContainer(this);
            AddRow(row, mRows.size());
        }
        return;
    }
    // A factory row shows its remove glyph only with the sound-design rights,
    // and has no container: the factory banks are never deleted from here.
    const ItemStyle style = RowStyle();
    for (const std::string& bank : ListSubfolders(files::JoinPath({mFolder, files::kFactoryFolder, mBankSubfolder})))
        AddRow(new NewSampleBrowserItem(bank, true, true, style, false, true, false), mRows.size());
    // Marks where the user rows begin. With 3 factory rows the default user bank is inserted at
    // index 3, ahead of the user banks already added, while the others go to the end.
    const std::size_t factoryRows = mRows.size();
    const std::string user = files::JoinPath({mFolder, files::kUserFolder, mBankSubfolder});
    std::error_code ec;
    // The user folder and the default bank are created when missing, so that the default bank has
    // a row even on first use. One error code runs through all the steps: a failure is logged and
    // leaves only the factory rows.
    fs::create_directories(files::PathFromUtf8(user), ec);
    if (!ec && !mDefaultUserBank.empty())
        fs::create_directories(files::PathFromUtf8(files::JoinPath({user, mDefaultUserBank})), ec);
    // A user folder that cannot be read makes no user row either.
    std::vector<std::string> banks;
    if (!ec)
        banks = ListSubfolders(user, &ec);
    if (ec)
    {
        KLOG("sample", kLogError, "Failed to create sample default user bank directory: ", ec.message());
        return;
    }
    for (const std::string& bank : banks)
    {
        const bool isDefault = bank == mDefaultUserBank;
        auto* row = new NewSampleBrowserItem(bank, false, true, style, isDefault, true, false);
        row->SetContainer(this);
        AddRow(row, isDefault ? factoryRows : mRows.size());
    }
}

// Uses the given sizes times the scale, or else shares of the width. With a width of 200 and
// nothing given, the height is 34, the right margin 16 and the gap 6, so rows lie 40 apart. Four
// rows return 40 * 5 = 200: one extra row of space stays free at the end.
int NewSampleBankList::Layout()
{
    const auto w = static_cast<float>(getWidth());
    const float s = GetScaleFactor();
    const float h = mStyle.itemHeight != 0.0f ? mStyle.itemHeight * s : w * 0.17f;
    const int p = mStyle.itemMarginX >= 0.0f ? static_cast<int>(s * mStyle.itemMarginX) : static_cast<int>(w * 0.084f);
    const int g = mStyle.itemMarginY >= 0.0f ? static_cast<int>(s * mStyle.itemMarginY)
                                             : static_cast<int>(static_cast<float>(static_cast<int>(h)) * 0.2f);
    const int pitch = g + static_cast<int>(h);
    for (std::size_t i = 0; i < mRows.size(); ++i)
        mRows[i]->setBounds(0, pitch * static_cast<int>(i), getWidth() - p, static_cast<int>(h));
    ApplyStyleToRows();
    return pitch * static_cast<int>(mRows.size() + 1);
}

void NewSampleBankList::DeleteItem(const std::string& name)
{
    if (mOwner != nullptr)
        mOwner->DeleteBank(name);
}

// The load flag has no meaning for banks. A bank with the default user bank's name is reported as
// a user bank even when its row is a factory row.
void NewSampleBankList::ActivateItem(NewSampleBrowserItem* row, bool)
{
    if (row == nullptr)
        return;
    mSelectedRow = row;
    const std::string name = row->GetName();
    const bool factory = row->IsFactory() && name != mDefaultUserBank;
    if (mOwner != nullptr)
        mOwner->OnBankChosen(name, factory);
    BringIntoView(row);
}

void NewSampleBankList::OnItemRemoved(NewSampleBrowserItem* row)
{
    if (row == mSelectedRow)
        mSelectedRow = nullptr;
}

std::string NewSampleBankList::GetDeleteConfirmationText(const std::string& name)
{
    return SampleListParts::BankDeletionText(mSampleType, name, "");
}

// Up and Down choose the bank at once. A handled key returns true even if nothing moved, for
// example Up on the first row, so that it is not passed on to another component. Left is not
// handled here.
bool NewSampleBankList::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        ActivateAt(PreviousIndex(), true);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        ActivateAt(NextIndex(true), true);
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

// ------------------------------------------------------------------ sample list

void NewSampleList::ReadAttributes(NewSampleList& list, const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    list.mExtensions = files::ParseWildcard(Resolved("wildcard", node, shared, "*.wav"));
    list.mUseCueItem = GetLiteralBoolAttribute("use-cue-item", node, style, false);
    list.mHighlightLastLine = GetLiteralBoolAttribute("highlight-last-line", node, style, true);
    list.mCloseOnDoubleClick = GetLiteralBoolAttribute("close-on-item-double-click", node, style, false);
    ReadCommon(list, node, shared);
    // Here 0 cannot mean "take it from the width" as in the bank list: Layout multiplies the
    // height directly, and the rows would have no height.
    if (list.mStyle.itemHeight == 0.0f)
        list.mStyle.itemHeight = 30.0f;
}

NewSampleList* NewSampleList::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    auto list = std::make_unique<NewSampleList>(title);
    ReadAttributes(*list, node, shared);
    return list.release();
}

NewSampleList::NewSampleList(const std::string& name) : NewSampleBrowserList(name) {}

// A cue changes borders only, and the selection stays as it is. The name of a cue must already use
// forward slashes, because only the row's name is converted and mCuedName is later compared in
// that form. An empty name clears the selection whichever flag is given.
void NewSampleList::SelectByName(const std::string& name, bool cue)
{
    if (name.empty())
    {
        ClearSelection();
        return;
    }
    if (!cue)
    {
        NewSampleBrowserList::SelectByName(name, cue);
        return;
    }
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        const bool match = files::ForwardSlashes(mRows[i]->GetName()) == name;
        if (match)
        {
            mCuedName = name;
            mCueIndex = static_cast<int64_t>(i);
        }
        mRows[i]->SetBorderColour(juce::Colour(match ? mStyle.selectedBorderColour : mStyle.borderColour));
        mRows[i]->repaint();
    }
}

void NewSampleList::MarkSelected(NewSampleBrowserItem& row, bool selected)
{
    // With a cued row the border marks the cue, not the selection.
    row.SetRowTextColour(selected ? mStyle.selectedTextColour : mStyle.textColour);
    row.SetBackgroundColour(juce::Colour(selected ? mStyle.selectedBackgroundColour : mStyle.backgroundColour));
    row.SetDrawableColour(selected ? mStyle.selectedBackgroundColour : mStyle.rowColour);
    // In a cue list, unselecting a row leaves its border alone, since the border may mark the cue.
    // Only the cued row gets the selected border again.
    if (!mUseCueItem)
        row.SetBorderColour(juce::Colour(selected ? mStyle.selectedBorderColour : mStyle.borderColour));
    else if (!mCuedName.empty() && files::ForwardSlashes(row.GetName()) == mCuedName)
        row.SetBorderColour(juce::Colour(mStyle.selectedBorderColour));
    row.repaint();
}

void NewSampleList::PaintContent(juce::Graphics& g)
{
    NewSampleBrowserList::PaintContent(g);
    if (mRows.empty())
        return;
    float thickness = GetBorderEnabled() ? GetBorder().GetScaledThickness() : 0.0f;
    if (thickness > 0.0f && thickness < 0.1f)
        thickness = 0.1f;
    // Without a border this is 0 and the rectangles below are empty. Otherwise each row has a line
    // along its top and the last row one below it as well.
    const int line = static_cast<int>(thickness);
    g.setColour(juce::Colour(mStyle.textColour).withAlpha(static_cast<uint8_t>(26)));
    for (const NewSampleBrowserItem* row : mRows)
        g.fillRect(row->getX(), row->getY(), row->getWidth(), line);
    const NewSampleBrowserItem* last = mRows.back();
    // The closing line takes the selected text colour when the last row is the selected one;
    // otherwise it keeps the faint colour set above.
    if (mHighlightLastLine && mSelectedIndex == static_cast<int64_t>(mRows.size()) - 1)
        g.setColour(juce::Colour(mStyle.selectedTextColour));
    g.fillRect(last->getX(), last->getBottom(), last->getWidth(), line);
}

// True stands for the selected (loaded) row, false for the cued one. ActivateAt relies on this
// when it passes its load flag to SetIndex.
int64_t NewSampleList::GetIndex(bool selected) const { return selected ? mSelectedIndex : mCueIndex; }

void NewSampleList::SetIndex(int64_t index, bool selected)
{
    if (selected)
        mSelectedIndex = index;
    else
        mCueIndex = index;
}

void NewSampleList::Populate(bool isFactory, bool withDefault)
{
    // With the sound-design rights factory samples can be removed too; the
    // default row has no container, so its glyph does nothing.
    const ItemStyle style = RowStyle();
    if (withDefault)
    {
        // The default row shows its text with the extension, while sample rows show the stem. A
        // copy is changed so that the setting does not reach the rows added after it.
        ItemStyle full = style;
        full.showFullName = true;
        AddRow(new NewSampleBrowserItem(mDefaultRowText, true, false, full, true, false, false), mRows.size());
    }
    for (const std::string& path : files::ListSamples(mFolder, mExtensions))
    {
        auto* row = new NewSampleBrowserItem(path, isFactory, false, style, false, false, false);
        row->SetContainer(this);
        AddRow(row, mRows.size());
    }
}

// With an item height of 30, a vertical margin of 2 and a scale of 1.5, rows are 45 high with gaps
// of 3, thus 48 apart; ten rows return 48 * 11 = 528. A missing right margin becomes 3.1 percent
// of the width, 12 for a width of 400.
int NewSampleList::Layout()
{
    mStyle.showFullName = false;
    const float s = GetScaleFactor();
    const int h = static_cast<int>(mStyle.itemHeight * s);
    const int p = mStyle.itemMarginX >= 0.0f ? static_cast<int>(s * mStyle.itemMarginX)
                                             : static_cast<int>(static_cast<float>(getWidth()) * 0.031f);
    const int g = mStyle.itemMarginY >= 0.0f ? static_cast<int>(s * mStyle.itemMarginY) : 0;
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        mRows[i]->ShowFullName(mRows[i]->IsDefault());
        mRows[i]->setBounds(0, (h + g) * static_cast<int>(i), getWidth() - p, h);
    }
    ApplyStyleToRows();
    return (h + g) * static_cast<int>(mRows.size() + 1);
}

void NewSampleList::DeleteItem(const std::string& name)
{
    if (mOwner != nullptr)
        mOwner->DeleteSample(name);
}

// Without cue items each activation loads the sample. In a cue list it loads only when load is set
// and otherwise cues. Folder rows are ignored here; the explorer's override opens them.
void NewSampleList::ActivateItem(NewSampleBrowserItem* row, bool load)
{
    if (row == nullptr || row->IsFolderRow())
        return;
    if (mOwner != nullptr)
    {
        if (!mUseCueItem || load)
            mOwner->LoadSample(row->GetName(), row->IsDefault(), row->GetFolderDepth());
        else
            mOwner->CueSample(row->GetName(), row->GetFolderDepth());
    }
    BringIntoView(row);
}

std::string NewSampleList::GetDeleteConfirmationText(const std::string& name)
{
    return SampleListParts::SampleDeletionText(mSampleType, files::Stem(name), "");
}

bool NewSampleList::keyPressed(const juce::KeyPress& key)
{
    // Up and Down move the cue index; in a list without cue items the row
    // they reach is loaded all the same (ActivateItem).
    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        ActivateAt(PreviousIndex(), false);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        ActivateAt(NextIndex(false), false);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::leftKey)
    {
        if (mOwner != nullptr)
            mOwner->FocusBankList();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (mOwner != nullptr && mSelectedIndex >= 0 && static_cast<std::size_t>(mSelectedIndex) < mRows.size())
            mOwner->LoadSample(mSelectedName, false, 0);
        return true;
    }
    return false;
}

void NewSampleList::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    auto* row = dynamic_cast<NewSampleBrowserItem*>(component);
    if (row == nullptr || mOwner == nullptr)
        return;
    // In a cue list a single click only cues, so the double click has to load the sample before
    // the owner is told of it. In other lists the click itself loads, and the double click is
    // reported only when "close-on-item-double-click" is set.
    if (mUseCueItem)
    {
        if (row->IsFolderRow())
            return;
        mOwner->LoadSample(row->GetName(), row->IsDefault(), row->GetFolderDepth());
        mOwner->OnSampleDoubleClicked(row->GetName());
    }
    else if (mCloseOnDoubleClick)
        mOwner->OnSampleDoubleClicked(row->GetName());
}

// ------------------------------------------------------------------ folder explorer

SampleFolderExplorer* SampleFolderExplorer::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    auto list = std::make_unique<SampleFolderExplorer>(title);
    ReadAttributes(*list, node, shared);
    list->mFolderIndent = static_cast<float>(GetAttributeValue<double>(
        "folder-item-offsetx", node, shared.GetStyle(node), 20.0, shared.mNumericConstants, 1.0e6));
    return list.release();
}

SampleFolderExplorer::SampleFolderExplorer(const std::string& name) : NewSampleList(name) {}

// The explorer mode at the time of insertion decides which icons the row gets, so changing the
// mode needs the rows to be built again. The depth is stored on the row because indenting and
// closing folders both depend on it.
void SampleFolderExplorer::InsertRow(const std::string& path, std::size_t index, bool isFolder, uint64_t depth,
                                     bool isFactory)
{
    auto* row = new NewSampleBrowserItem(path, isFactory, !mExplorerMode, RowStyle(), false, isFolder, mExplorerMode);
    row->SetFolderDepth(depth);
    row->SetContainer(this);
    AddRow(row, index);
}

// Inserts the entries of one folder, without their subfolders' contents, as a block and returns
// their number. With index 4 and three entries they take 4, 5 and 6, and later rows move down.
std::size_t SampleFolderExplorer::PopulateLevel(const std::string& folder, std::size_t index, uint64_t depth,
                                                bool isFactory)
{
    std::size_t inserted = 0;
    for (const auto& [path, isFolder] : files::ListFolderLevel(folder, mExtensions))
        InsertRow(path, index + inserted++, isFolder, depth, isFactory);
    return inserted;
}

void SampleFolderExplorer::Populate(bool isFactory, bool)
{
    PopulateLevel(mFolder, 0, 0, isFactory);
    ReopenRememberedPath();
}

// Opens the remembered folders again in one pass. With "Drums" and "Kicks", the row Drums is
// opened first; its children go in right behind it, so the same loop meets Kicks further on. The
// size is read anew in each round because the list grows meanwhile. A folder that no longer exists
// ends the reopening at that level.
void SampleFolderExplorer::ReopenRememberedPath()
{
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < mRows.size() && cursor < mExpandedPath.size(); ++i)
    {
        NewSampleBrowserItem* row = mRows[i];
        if (!row->IsFolderRow() || RowText(row->GetName(), true) != mExpandedPath[cursor])
            continue;
        row->mOpen = true;
        row->SetOpenGlyph(true);
        PopulateLevel(row->GetName(), i + 1, row->GetFolderDepth() + 1, false);
        ++cursor;
    }
}

// Stores the folder names from the list's root down to this row, so that SetFolder can restore
// them. With the root "/Lib", the row "/Lib/Drums/Kicks" leaves "/Drums/Kicks", whose parts are
// "/", "Drums" and "Kicks"; the size test drops the "/".
void SampleFolderExplorer::RememberPath(const NewSampleBrowserItem& row)
{
    mExpandedPath.clear();
    const std::string folder = files::ForwardSlashes(mFolder);
    std::string rest = files::ForwardSlashes(row.GetName());
    if (rest.rfind(folder, 0) == 0)
        rest = rest.substr(folder.size());
    for (const fs::path& part : files::PathFromUtf8(rest))
    {
        const std::string name = files::Utf8FromPath(part);
        if (name.size() > 1)
            mExpandedPath.push_back(name);
    }
}

// Carries out the requests that ActivateItem left on the rows. The tree is a flat vector in which
// a folder's contents follow it directly with greater depths.
void SampleFolderExplorer::ApplyExpansion()
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        NewSampleBrowserItem* row = mRows[i];
        if (row->mOpenRequested)
        {
            PopulateLevel(row->GetName(), i + 1, row->GetFolderDepth() + 1, false);
            row->mOpenRequested = false;
            row->mOpen = true;
            row->SetOpenGlyph(true);
        }
        else if (row->mCloseRequested)
        {
            // Deletes the whole subtree, including open folders inside it. With the depths 0, 1,
            // 2, 1, 0, closing the first row removes the next three and stops at the second 0.
            while (i + 1 < mRows.size() && mRows[i + 1]->GetFolderDepth() > row->GetFolderDepth())
                DeleteRow(i + 1);
            row->mCloseRequested = false;
            row->mOpen = false;
            row->SetOpenGlyph(false);
        }
    }
}

void SampleFolderExplorer::ActivateItem(NewSampleBrowserItem* row, bool load)
{
    if (row == nullptr)
        return;
    // Found before the tree changes. Opening or closing only affects rows after this one, so the
    // index stays right.
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i]->GetName() == row->GetName())
        {
            mHighlightedIndex = static_cast<int64_t>(i);
            break;
        }
    if (row->IsFolderRow())
    {
        // Only the path of the folder used last is remembered. After opening it ends with this
        // folder; after closing the last name is taken off, so a refresh opens the parents but not
        // the closed folder.
        RememberPath(*row);
        if (row->mOpen)
        {
            row->mCloseRequested = true;
            if (!mExpandedPath.empty())
                mExpandedPath.pop_back();
        }
        else
            row->mOpenRequested = true;
        ApplyExpansion();
        // As in SetFolder, the flag keeps the style from being read again while the list takes its
        // new height.
        mLayingOut = true;
        setSize(getWidth(), Layout());
        mLayingOut = false;
        TakeFocus();
        return;
    }
    if (mOwner != nullptr)
    {
        if (!mUseCueItem || load)
            mOwner->LoadSample(row->GetName(), row->IsDefault(), row->GetFolderDepth());
        else
            mOwner->CueSample(row->GetName(), row->GetFolderDepth());
    }
    BringIntoView(row);
}

int SampleFolderExplorer::Layout()
{
    mStyle.showFullName = false;
    const float s = GetScaleFactor();
    const int h = static_cast<int>(mStyle.itemHeight * s);
    const int p = mStyle.itemMarginX >= 0.0f ? static_cast<int>(s * mStyle.itemMarginX)
                                             : static_cast<int>(static_cast<float>(getWidth()) * 0.031f);
    const int g = mStyle.itemMarginY >= 0.0f ? static_cast<int>(s * mStyle.itemMarginY) : 0;
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        // Each level is indented by mFolderIndent and loses that much width, so the right edges
        // stay in line. With an indent of 20, depth 2 starts at 40; with a list width of 400 and a
        // margin of 12 it is 348 wide.
        const int x = static_cast<int>(static_cast<float>(mRows[i]->GetFolderDepth()) * mFolderIndent);
        mRows[i]->ShowFullName(false);
        mRows[i]->setBounds(x, (h + g) * static_cast<int>(i), std::max(0, getWidth() - p - x), h);
    }
    ApplyStyleToRows();
    return h * static_cast<int>(mRows.size() + 1);
}

// The index must be valid; HandleKey checks this before it calls. Moving onto a sample cues it,
// while a folder is only highlighted. An unchanged index returns early, so the sample is not cued
// again.
void SampleFolderExplorer::Highlight(int64_t index)
{
    if (index == mHighlightedIndex)
        return;
    mHighlightedIndex = index;
    NewSampleBrowserItem* row = mRows[static_cast<std::size_t>(index)];
    if (!row->IsFolderRow() && mOwner != nullptr)
        mOwner->CueSample(row->GetName(), row->GetFolderDepth());
    BringIntoView(row);
}

bool SampleFolderExplorer::keyPressed(const juce::KeyPress& key)
{
    // Until a row has been activated nothing is highlighted and keys are not handled. The test
    // also ensures that HandleKey can index mRows and that its count is not 0.
    if (mHighlightedIndex < 0 || static_cast<std::size_t>(mHighlightedIndex) >= mRows.size())
        return false;
    const int64_t before = mHighlightedIndex;
    const bool handled = HandleKey(key);
    // The highlighted row shows the selected border, the one it leaves the normal one.
    if (handled && mHighlightedIndex != before)
    {
        const auto count = static_cast<int64_t>(mRows.size());
        // The count is taken after the key was handled, because the rows may have changed by then
        // and the old index may lie past the end.
        if (before < count)
        {
            mRows[static_cast<std::size_t>(before)]->SetBorderColour(juce::Colour(mStyle.borderColour));
            mRows[static_cast<std::size_t>(before)]->repaint();
        }
        if (mHighlightedIndex >= 0 && mHighlightedIndex < count)
        {
            NewSampleBrowserItem* row = mRows[static_cast<std::size_t>(mHighlightedIndex)];
            row->SetBorderColour(juce::Colour(mStyle.selectedBorderColour));
            BringIntoView(row);
            row->repaint();
        }
    }
    return handled;
}

bool SampleFolderExplorer::HandleKey(const juce::KeyPress& key)
{
    NewSampleBrowserItem* r = mRows[static_cast<std::size_t>(mHighlightedIndex)];
    const int code = key.getKeyCode();
    const auto count = static_cast<int64_t>(mRows.size());
    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::rightKey)
    {
        // Return opens or closes a folder and loads a sample. Right only opens a closed folder,
        // and on a sample it cues, or loads if the list has no cue items.
        const bool force = code == juce::KeyPress::returnKey;
        if (r->IsFolderRow())
        {
            if (force || !r->mOpen)
                ActivateItem(r, force);
        }
        else
        {
            // Acts on the cued row, or on the first when nothing is cued. The modulo keeps the
            // index inside a list that has become shorter.
            const int64_t index = ((mCueIndex < 0 ? 0 : mCueIndex) % count + count) % count;
            ActivateItem(mRows[static_cast<std::size_t>(index)], force);
            SetIndex(index, force);
        }
        return true;
    }
    if (code == juce::KeyPress::leftKey)
    {
        // At the top level Left goes to the bank list, even from an open folder. Deeper down it
        // closes an open folder, and on other rows it does nothing but still counts as handled.
        if (r->GetFolderDepth() == 0)
        {
            if (mOwner != nullptr)
                mOwner->FocusBankList();
        }
        else if (r->IsFolderRow() && r->mOpen)
            ActivateItem(r, false);
        return true;
    }
    if (code == juce::KeyPress::upKey)
    {
        // Up and Down stop at the ends here, while Down in the flat lists wraps to the first row.
        if (mHighlightedIndex > 0)
            Highlight(mHighlightedIndex - 1);
        return true;
    }
    if (code == juce::KeyPress::downKey)
    {
        if (mHighlightedIndex + 1 < count)
            Highlight(mHighlightedIndex + 1);
        return true;
    }
    return false;
}

}  // namespace Korvane::JuceKorvaneLib
