/*
 * Turns each tile of a filled list into a store entry for one pack, with texts, icon, action
 * button, download controls and a progress ring. The controls are described by hidden template
 * components: PlaceItemExtras makes them once per tile and afterwards only places them again,
 * while UpdateItemExtras fills in the pack's data. A tile's own text is the pack name and serves
 * as the key for updates, and a control is found again by the tile's component name plus a suffix.
 * Status and download state are asked of the store controller, and clicks on the controls are sent
 * back to it. Templates must therefore be collected before tiles are laid out.
 */
#include "jucekorvanelib/widgets/soundstore/PurchasablePacksFilter.h"

#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ShapeDrawables.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/soundstore/PackInfoViewer.h"
#include "jucekorvanelib/widgets/text/ParamLabel.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

namespace {

// The names by which the GUI's drawables are found, on the list and on its tiles. A name that
// doesn't match gives null, and that part of the tile is then skipped without an error.
constexpr const char* kNameDrawable = "Sound Bank Name";
constexpr const char* kCountDrawable = "Sound Bank Count";
constexpr const char* kBaselineDrawable = "Sound Bank Baseline";
constexpr const char* kIconDrawable = "Sound Bank Icon";
constexpr const char* kNewIconDrawable = "Sound Bank New Icon";
constexpr const char* kPrice1Drawable = "Sound Bank Price 1";
constexpr const char* kPrice2Drawable = "Sound Bank Price 2";
constexpr const char* kStrikethroughDrawable = "Sound Bank Price Strikethrough";
constexpr const char* kDelimiterDrawable = "Sound Bank Price Delimiter";
constexpr const char* kPlayDrawable = "Sound Bank Play";

// Returns the first drawable of that name, or null. The component keeps ownership, so the pointer
// is valid only as long as the drawable stays there.
IDrawable* FindDrawable(const SmartComponent& component, const char* name)
{
    for (const auto& d : component.GetExtraDrawables())
        if (d != nullptr && d->GetName() == name)
            return d.get();
    return nullptr;
}

// Gives null for a missing drawable and for one of another type alike, so callers need a single
// test.
ADrawable* FindSet(const SmartComponent& component, const char* name)
{
    return dynamic_cast<ADrawable*>(FindDrawable(component, name));
}

// The bounds the GUI declares for a template (its parent may have placed it
// elsewhere before it was taken out of the placement).
juce::Rectangle<float> DeclaredBounds(const SmartComponent& templ)
{
    // The parent's entry holds the bounds in unscaled GUI units. Without a parent or an entry, the
    // current bounds are the only ones to go by.
    if (const auto* parent = dynamic_cast<const SmartComponent*>(templ.getParentComponent()))
        if (const SmartComponent::ChildEntry* entry = parent->GetChildEntry(&templ))
            return {static_cast<float>(entry->ux), static_cast<float>(entry->uy), static_cast<float>(entry->uw),
                    static_cast<float>(entry->uh)};
    return templ.getBounds().toFloat();
}

// The template's bounds in a tile of the list's scale.
juce::Rectangle<int> Scaled(const SmartComponent& templ, float scale)
{
    // Rounds outwards so that no edge is cut: x 5 and width 21 at scale 1.5 run from 7.5 to 39,
    // which becomes x 7 and width 32.
    return (DeclaredBounds(templ) * scale).getSmallestIntegerContainer();
}

// What a tile's control takes over from its template: text, font and text
// layout (justification, size, margin), the colours of its background, border
// and text, its border, corner and mouse behaviour, and for buttons the texts,
// tints and colours of both toggle states.
void CopyLook(SmartComponent& to, SmartComponent& from)
{
    // The text goes first, and for buttons the on and off texts are set further below as well.
    to.SetText(from.GetText());
    TextDrawable& text = to.GetTextDrawable();
    const TextDrawable& source = from.GetTextDrawable();
    text.SetFont(source.GetBaseFont());
    // The template's own size, whatever scale either drawable has now.
    if (source.GetScale() > 0.0f)
        text.SetScaledFontSize(source.GetScaledFontSize() / source.GetScale() * text.GetScale());
    text.SetTextColour(source.GetTextColour());
    text.SetJustification(source.GetJustification());
    to.SetTextMargin(from.GetTextMargin());
    to.GetBackground().SetColour(from.GetBackground().GetColour());
    to.GetBorder().SetColour(from.GetBorder().GetColour());
    to.GetBorder().SetScaledThickness(from.GetBorder().GetScaledThickness());
    to.SetBorderEnabled(from.GetBorderEnabled());
    to.SetScaledCornerSize(from.GetScaledCornerSize());
    to.SetRoundedCorners(from.GetRoundedCorners());
    to.SetDrawableColour(from.GetDrawableColour());
    // The disabled look, when the template declares one.
    to.SetDisabledOverlayColour(from.GetDisabledOverlayColour());
    // Copied only when the template has a disabled background of its own; otherwise the target
    // keeps the disabled colours it has.
    if (const auto& disabled = from.GetDisabledDrawable().GetBackground().GetOwnColour())
    {
        to.GetDisabledDrawable().SetBackgroundColour(*disabled);
        to.GetDisabledDrawable().GetTextDrawable().SetTextColour(
            from.GetDisabledDrawable().GetTextDrawable().GetTextColour());
    }
    bool self = true;
    bool children = true;
    // JUCE returns both flags through its reference arguments. Copying them keeps a click-through
    // template click-through in the tile as well.
    from.getInterceptsMouseClicks(self, children);
    to.setInterceptsMouseClicks(self, children);
    auto* button = dynamic_cast<Button*>(&to);
    const auto* templ = dynamic_cast<const Button*>(&from);
    // Toggle looks exist only between two buttons. A plain component or a spinner is finished
    // here.
    if (button != nullptr && templ != nullptr)
    {
        // Comes first, so that the texts and colours set below have the last word.
        button->CopyStateLook(*templ);
        // A template that declares no text for a toggle state lends its plain text instead, so the
        // button isn't blank in that state.
        button->SetInactiveText(templ->GetTextOff().empty() ? from.GetText() : templ->GetTextOff());
        button->SetActiveText(templ->GetTextOn().empty() ? from.GetText() : templ->GetTextOn());
        button->SetTextColorInactive(source.GetTextColour().getARGB());
        // The "no colour" value means the template declares none, and the button's own colour must
        // then stay.
        if (templ->GetBackgroundColorInactive() != SmartComponent::kNoColour)
            button->SetBackgroundColorInactive(templ->GetBackgroundColorInactive());
        if (templ->GetBackgroundColorActive() != SmartComponent::kNoColour)
            button->SetColour(templ->GetBackgroundColorActive());
    }
}

} // namespace

// Differs from the look on the pack's page: statuses 2 and 5 read "Owned" and are disabled here,
// because installing is started from the tile's separate download button. An empty label hides the
// action button, which also holds for unknown statuses.
PurchasablePacksFilter::TileLook PurchasablePacksFilter::TileStatusLook(int32_t status)
{
    switch (status)
    {
    case 0: return {"Add to Cart", true};
    case 1: return {"Get", true};
    case 2: return {"Owned", false};
    case 3: return {"Installed", false};
    case 4: return {"", true, true};
    case 5: return {"Owned", false};
    case 6: return {"Syncing...", false};
    case 7: return {"Retry", true};
    case 8: return {"In Cart", false};
    default: return {"", false};
    }
}

// Builds the list from its XML node and style. It throws before anything is allocated when there
// is no store controller, which includes the case of no preset manager.
DeclarativeUI::SmartComponent* PurchasablePacksFilter::Create(const XmlNode* node, const std::string& name,
                                                              DeclarativeUI::SShared& shared)
{
    IPresetManager* manager = shared.mPresetManager;
    auto* store = manager == nullptr ? nullptr
                                     : dynamic_cast<SoundStoreController*>(manager->FindPresetBrowserController());
    if (store == nullptr)
        throw CException("Can't use PurchasablePacksFilter if there's no SoundStoreController !", __FILE__, __LINE__);
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    const Options options = ReadOptions(node, name, shared);
    // The default is fully transparent, so without a declared colour the mark for new packs stays
    // invisible.
    const uint32_t notification =
        AColour::GetColourAttribute("notification-color", node, style, juce::Colour(0u), shared).getARGB();
    const bool countBaseline = GetBoolAttribute("preset-count-color-as-baseline", node, style, false, k);
    auto* list = new PurchasablePacksFilter(name, *store, options, notification, countBaseline);
    list->SetBuildContext(&shared);
    return list;
}

PurchasablePacksFilter::PurchasablePacksFilter(const std::string& name, SoundStoreController& controller,
                                               const Options& options, uint32_t notificationColour,
                                               bool countUsesBaselineColour)
    : SmartFilledComponent(name, options), mStoreController(controller), mNotificationColour(notificationColour),
      mCountUsesBaselineColour(countUsesBaselineColour)
{
    // Filters through the list's controller, when there is one, and repaints in either case.
    RegisterSlot<void(const std::string&)>("FilterBanks", [this](const std::string& text) {
        if (PurchasablePacksController* list = GetPacksList())
            list->RefreshItemsByName(text);
        repaint();
    });
}

PurchasablePacksFilter::~PurchasablePacksFilter()
{
    // The controller refers to this component, so it has to let go of it before the list is
    // destroyed.
    if (mController != nullptr)
        mController->RemoveComponent(this);
}

// Changes the action button and busy element of one tile without reading the pack again. A name
// without a tile is ignored, since a status may concern a pack that this list doesn't show.
void PurchasablePacksFilter::SetPackTileState(const std::string& name, int32_t status)
{
    if (EditableButton* tile = FindTile(name))
        SetTileState(*tile, status, name, false);
}

// Updates only the download pair of the tile. RefreshPack is the one that renews the texts, icon
// and status too.
void PurchasablePacksFilter::RefreshPackTile(const std::string& name)
{
    if (EditableButton* tile = FindTile(name))
        RefreshTileDownloadState(*tile);
}

// ---------------------------------------------------------------- loading

void PurchasablePacksFilter::UpdateAfterChildrenLoading()
{
    // Must run first: the base copies the declared drawables into the tiles, and the loop below
    // then empties the list's own ones.
    SmartFilledComponent::UpdateAfterChildrenLoading();
    // The declared drawables are the tiles' (the base copied them into every
    // tile); the list itself draws none of them.
    const float scale = GeometryScale();
    for (const auto& d : GetExtraDrawables())
        if (d != nullptr)
        {
            const juce::Rectangle<float> r = d->GetLocalBounds();
            // Kept without the scale, so that every layout can apply its own: x 20 and width 100
            // at scale 2 are stored as 10 and 50. GeometryScale returns a positive value in all
            // its branches, so the division has no zero case.
            mDrawableBounds[d->GetName()] = {r.getX() / scale, r.getY() / scale, r.getWidth() / scale,
                                             r.getHeight() / scale};
            // Empty bounds leave the list's own copy with no area, while its name and colours can
            // still be read.
            d->SetBounds({});
        }
    // Remembered here because a tile's baseline is recoloured when it is selected and needs its
    // normal colour back afterwards.
    if (const ADrawable* baseline = FindSet(*this, kBaselineDrawable))
        mBaselineColour = baseline->GetTextDrawable().GetTextColour().getARGB();
    const std::string& name = GetComponentName();
    // Templates are named after the list: for a list called "Packs" the action template is "Packs
    // Action Template". A missing one, or one of the wrong type, stays null and its control is
    // then not made.
    const auto find = [&](const char* suffix) { return GetChild(name + suffix, true); };
    mActionTemplate = dynamic_cast<Button*>(find(" Action Template"));
    mBusyTemplate = dynamic_cast<Spinner*>(find(" Busy Template"));
    mDeleteTemplate = dynamic_cast<Button*>(find(" Delete Template"));
    mDownloadTemplate = dynamic_cast<Button*>(find(" Download Template"));
    mDownloadedTemplate = find(" Downloaded Template");
    mStatusBarTemplate = dynamic_cast<CircularStatusBar*>(find(" Status Bar Template"));
    for (SmartComponent* templ : std::initializer_list<SmartComponent*>{
             mActionTemplate, mBusyTemplate, mDeleteTemplate, mDownloadTemplate, mDownloadedTemplate,
             mStatusBarTemplate})
        if (templ != nullptr)
        {
            // Hidden but not removed: their bounds and looks are read again whenever tiles are
            // laid out.
            templ->setVisible(false);
            templ->SetScaleMode(0);
        }
}

void PurchasablePacksFilter::InitAfterAllGUILoaded()
{
    SmartFilledComponent::InitAfterAllGUILoaded();
    // The reference width for the delete button. PlaceItemExtras compares it with the width at
    // layout time; as long as it is zero, no correction is made.
    if (mDeleteTemplate != nullptr && mDeleteTemplate->getParentComponent() != nullptr)
        mDeleteTemplateParentWidth = mDeleteTemplate->getParentComponent()->getWidth();
}

// ---------------------------------------------------------------- tiles

void PurchasablePacksFilter::AttachControl(EditableButton& tile, SmartComponent* control, bool listened)
{
    // Placed once, in the tile's pixels.
    control->SetScaleMode(0);
    // JUCE adds the child without making it visible, so each caller sets the visibility itself
    // afterwards.
    tile.addChildComponent(control);
    tile.AddSmartChild(control);
    control->UpdateAfterChildrenLoading();
    control->AttachToParentRenderContext();
    // Only controls that report clicks are listened to; the spinner and the progress ring are not.
    if (listened)
        control->AddListener(this);
}

// Runs on every layout of a tile. Each control follows one pattern: if the tile has a child of
// that name it gets new bounds, otherwise it is made from its template. Making it anew each time
// would pile up duplicates under the same name.
void PurchasablePacksFilter::PlaceItemExtras(size_t index)
{
    SmartFilledComponent::PlaceItemExtras(index);
    EditableButton* tile = GetItemButton(index);
    if (tile == nullptr)
        return;
    // The tile's component name, not its pack name, is the prefix of its controls' names, so they
    // are still found when the tile is given another pack.
    const std::string t = tile->GetComponentName();
    const float s = GeometryScale();
    // The drawables keep their declared place in the tile.
    for (const auto& d : tile->GetExtraDrawables())
        if (d != nullptr)
            if (const auto it = mDrawableBounds.find(d->GetName()); it != mDrawableBounds.end())
                d->SetLocalBounds(it->second * s);
    // A control made on an earlier layout is only placed again (the tile may
    // have been rescaled); the others are made once.
    const auto existing = [&](const char* control) { return tile->GetChild(t + control, false); };

    if (mActionTemplate != nullptr)
    {
        if (SmartComponent* action = existing(kAction))
            action->setBounds(Scaled(*mActionTemplate, s));
        else
        {
            // The button carries the tile's index and its kind. The click handler needs nothing
            // more, as it reads the pack name from the tile when the click comes.
            auto* made = new IndexedButton(t + kAction, false, index, IndexedButton::kAction);
            made->setBounds(Scaled(*mActionTemplate, s));
            AttachControl(*tile, made, true);
            // Follows AttachControl, since the font size is converted to the scale the control's
            // text has at this moment.
            CopyLook(*made, *mActionTemplate);
            made->setVisible(true);
        }
    }
    if (mBusyTemplate != nullptr)
    {
        if (SmartComponent* busy = existing(kBusy))
            busy->setBounds(Scaled(*mBusyTemplate, s));
        else
        {
            auto* made = new Spinner(t + kBusy, mBusyTemplate->GetPeriodSeconds());
            made->setBounds(Scaled(*mBusyTemplate, s));
            AttachControl(*tile, made, false);
            CopyLook(*made, *mBusyTemplate);
            // Starts hidden; SetTileState shows it for the busy status only.
            made->setVisible(false);
        }
    }
    if (mDeleteTemplate != nullptr)
    {
        // The delete button keeps its place when the list's container grew
        // or shrank since the GUI was loaded.
        float scale = s;
        const juce::Component* parent = mDeleteTemplate->getParentComponent();
        // Replaces the list's scale rather than multiplying it: a container that was 400 wide
        // after loading and is 600 now gives 1.5, whatever s is. With an unchanged width, s
        // applies.
        if (parent != nullptr && mDeleteTemplateParentWidth > 0 && parent->getWidth() != mDeleteTemplateParentWidth)
            scale = static_cast<float>(parent->getWidth()) / static_cast<float>(mDeleteTemplateParentWidth);
        const juce::Rectangle<int> bounds = (DeclaredBounds(*mDeleteTemplate) * scale).toNearestInt();
        if (SmartComponent* remove = existing(kDelete))
        {
            remove->setBounds(bounds);
            // An existing delete button is also shown again here, unlike the other controls, whose
            // visibility is left to the state methods.
            remove->setVisible(true);
        }
        else
        {
            auto* made = new IndexedButton(t + kDelete, false, index, IndexedButton::kDelete);
            made->setBounds(bounds);
            AttachControl(*tile, made, true);
            CopyLook(*made, *mDeleteTemplate);
            made->setVisible(true);
        }
    }
    if (mDownloadTemplate != nullptr)
    {
        if (SmartComponent* download = existing(kDownload))
            download->setBounds(Scaled(*mDownloadTemplate, s));
        else
        {
            auto* made = new IndexedButton(t + kDownload, true, index, IndexedButton::kDownload);
            made->setBounds(Scaled(*mDownloadTemplate, s));
            AttachControl(*tile, made, true);
            CopyLook(*made, *mDownloadTemplate);
            made->setVisible(true);
            // Sets the toggle and enabled state at once, so the new button doesn't offer a
            // download that is already running.
            RefreshTileDownloadState(*tile);
        }
    }
    if (mDownloadedTemplate != nullptr)
    {
        if (SmartComponent* downloaded = existing(kDownloaded))
            downloaded->setBounds(Scaled(*mDownloadedTemplate, s));
        else
        {
            auto* made = new SmartComponent(t + kDownloaded);
            made->setBounds(Scaled(*mDownloadedTemplate, s));
            // Its clicks do reach the list, but it is not an indexed button, so only the base's
            // click handling applies to it.
            AttachControl(*tile, made, true);
            CopyLook(*made, *mDownloadedTemplate);
            made->setVisible(true);
            // Called again now that both halves exist: the new mark was just made visible, and
            // this hides whichever of the two doesn't apply.
            RefreshTileDownloadState(*tile);
        }
    }
    if (mStatusBarTemplate != nullptr)
    {
        if (SmartComponent* ring = existing(kProgress))
            ring->setBounds(Scaled(*mStatusBarTemplate, s));
        else
        {
            auto* made = new CircularStatusBar(t + kProgress, mStatusBarTemplate->GetRadius(),
                                               mStatusBarTemplate->GetThickness());
            made->setBounds(Scaled(*mStatusBarTemplate, s));
            AttachControl(*tile, made, false);
            CopyLook(*made, *mStatusBarTemplate);
            // Hidden until SetTileProgress reports something other than zero.
            made->setVisible(false);
        }
    }
    // Comes last, because the state methods find the controls by name and need them all in place.
    UpdateItem(index);
}

void PurchasablePacksFilter::UpdateItemExtras(EditableButton& tile, const std::string& name, bool selected, bool)
{
    // The pack's texts are the drawables': the tile's own text is not shown.
    tile.SetTextDisplay(false);
    // The colour of the name and, by default, the count. A selected tile uses the active text
    // colour if one is declared; otherwise it looks like the others and takes the list's text
    // colour.
    const uint32_t b = selected && GetOptions().textColourActive != kNoColour
                           ? GetOptions().textColourActive
                           : GetTextDrawable().GetTextColour().getARGB();
    // The same choice for the baseline, which falls back on its declared colour. When selected
    // with an active colour, both colours are equal.
    const uint32_t c = selected && GetOptions().textColourActive != kNoColour ? GetOptions().textColourActive
                                                                            : mBaselineColour;
    const PurchasablePackShortInfo info = mStoreController.GetPresetPackShortInfo(name);
    // Remembers the product id by name, so RefreshTileDownloadState can do without asking the
    // controller for it.
    mProductIds[info.name] = info.productId;
    if (ADrawable* d = FindSet(tile, kNameDrawable))
    {
        d->GetTextDrawable().SetTextColour(juce::Colour(b));
        d->SetText(info.name);
    }
    if (ADrawable* d = FindSet(tile, kCountDrawable))
    {
        d->GetTextDrawable().SetTextColour(juce::Colour(mCountUsesBaselineColour ? c : b));
        d->SetText(std::to_string(info.presetCount) + " presets");
    }
    // Comes after the count's text is set; it also moves the count to the left edge.
    FillPriceArea(tile);
    if (ADrawable* d = FindSet(tile, kBaselineDrawable))
    {
        d->GetTextDrawable().SetTextColour(juce::Colour(c));
        d->SetText(info.baseline);
    }
    if (auto* icon = dynamic_cast<DrawableImage*>(FindDrawable(tile, kIconDrawable)))
    {
        const std::string path = PackInfoViewer::GetIconPath(info);
        // The key is set only when the path differs, so updating a tile for a selection change
        // leaves its picture alone.
        if (path != icon->GetImageKey())
            icon->SetImageKey(path);
    }
    // Written in both cases, since a tile can pass from a new pack to an older one and must then
    // lose the mark. Zero is fully transparent.
    if (ADrawable* d = FindSet(tile, kNewIconDrawable))
        d->SetBackgroundColour(juce::Colour(info.isNew ? mNotificationColour : 0u));
    RefreshTileDownloadState(tile);
    // The last step: it chooses between button, busy element and neither, and repaints the tile
    // with all that was set above.
    SetTileState(tile, TileStatus(info), name, false);
}

// Leaves the price area empty. Both price drawables have to exist; with only one of them nothing
// is changed, the delimiter and count included.
void PurchasablePacksFilter::FillPriceArea(EditableButton& tile)
{
    ADrawable* price1 = FindSet(tile, kPrice1Drawable);
    ADrawable* price2 = FindSet(tile, kPrice2Drawable);
    if (price1 == nullptr || price2 == nullptr)
        return;
    const juce::Colour text = GetTextDrawable().GetTextColour();
    for (ADrawable* price : {price1, price2})
    {
        price->GetTextDrawable().SetTextColour(text);
        price->SetText({});
    }
    // The line stays in the tile without a colour, so that no stroke remains where a price was.
    if (auto* line = dynamic_cast<DrawableLine*>(FindDrawable(tile, kStrikethroughDrawable)))
        line->SetColour(juce::Colour(kNoColour));
    if (ADrawable* delimiter = FindSet(tile, kDelimiterDrawable))
    {
        delimiter->SetText({});
        // Without prices nothing takes up room on the left, so delimiter and count both start at x
        // 0. Only x changes; y and size stay as PlaceItemExtras set them, which is why this has to
        // run after the placement.
        delimiter->SetLocalBounds(delimiter->GetLocalBounds().withX(0.0f));
        if (ADrawable* count = FindSet(tile, kCountDrawable))
            count->SetLocalBounds(count->GetLocalBounds().withX(0.0f));
    }
}

// Gives the controller's status, with one correction: a pack recorded as installed that has
// neither downloaded presets nor an installation here becomes 6, so its tile reads "Syncing..."
// with a disabled button. Either one of the two is enough to keep the status.
int32_t PurchasablePacksFilter::TileStatus(const PurchasablePackShortInfo& info) const
{
    int32_t status = mStoreController.GetPackStatus(info.productId);
    // Installed by the records, but nothing of it is here: it is on its way.
    if (status == SoundStoreController::kStatusInstalled && !mStoreController.HasDownloadedPresets(info.name) &&
        !mStoreController.IsPackInstalled(info.name))
        status = 6;
    return status;
}

// Shows one status on a tile. The action button is the condition for all of it: without one the
// busy element isn't changed either and nothing is repainted.
void PurchasablePacksFilter::SetTileState(EditableButton& tile, int32_t status, const std::string& name,
                                          bool refresh)
{
    const std::string t = tile.GetComponentName();
    auto* action = dynamic_cast<Button*>(tile.GetChild(t + kAction, false));
    if (action == nullptr)
        return;
    SmartComponent* busy = tile.GetChild(t + kBusy, false);
    if (busy != nullptr)
        busy->setVisible(false);
    const TileLook look = TileStatusLook(status);
    if (look.busy)
    {
        action->setVisible(false);
        if (busy != nullptr)
            busy->setVisible(true);
    }
    else if (look.label.empty())
    {
        // Unlike the page, which keeps the old label, a tile shows no button for an empty one.
        action->setVisible(false);
    }
    else
    {
        // The text is set for both toggle states and as the plain text, so the label doesn't
        // depend on how the button is toggled.
        action->SetInactiveText(look.label);
        action->SetActiveText(look.label);
        action->SetText(look.label);
        action->setEnabled(look.enabled);
        action->setVisible(true);
    }
    if (refresh)
        FillPriceArea(tile);
    tile.repaint();
}

// Decides between the download button and the "downloaded" mark. There are three cases:
// downloading shows the button toggled on and disabled, installed shows the mark, and anything
// else shows the button ready to click. The two are never shown together.
void PurchasablePacksFilter::RefreshTileDownloadState(EditableButton& tile)
{
    const std::string t = tile.GetComponentName();
    auto* download = dynamic_cast<Button*>(tile.GetChild(t + kDownload, false));
    SmartComponent* downloaded = tile.GetChild(t + kDownloaded, false);
    // The tile's text is the pack name even though it isn't displayed.
    const std::string name = tile.GetText();
    int32_t id = 0;
    if (const auto it = mProductIds.find(name); it != mProductIds.end())
        id = it->second;
    else
        id = mProductIds[name] = mStoreController.GetPackProductId(name);
    const auto show = [](SmartComponent* c, bool shown) {
        if (c != nullptr)
            c->setVisible(shown);
    };
    // Tested before the installed case, so a pack that is downloaded again while installed still
    // shows its running download.
    if (mStoreController.IsPackDownloading(id))
    {
        if (download != nullptr)
        {
            download->SetToggleState(true);
            download->setEnabled(false);
        }
        show(download, true);
        show(downloaded, false);
    }
    else if (mStoreController.IsPackInstalled(name))
    {
        show(download, false);
        show(downloaded, true);
    }
    else
    {
        if (download != nullptr)
        {
            // Undoes the downloading look, so the button can be used again once a download has
            // ended without an installation.
            download->SetToggleState(false);
            download->setEnabled(true);
        }
        show(download, true);
        show(downloaded, false);
    }
}

// Shows a pack's download progress on its ring. Lists without a ring template and packs without a
// tile are left alone.
void PurchasablePacksFilter::SetTileProgress(const std::string& name, float progress)
{
    if (mStatusBarTemplate == nullptr)
        return;
    EditableButton* tile = FindTile(name);
    if (tile == nullptr)
        return;
    if (auto* ring = dynamic_cast<IStatusBar*>(tile->GetChild(tile->GetComponentName() + kProgress, false)))
    {
        // Only zero hides the ring: at 0.5 and also at 1 it is visible, so the end of a download
        // has to be reported with 0 to remove it.
        ring->setVisible(progress != 0.0f);
        ring->SetProgress(static_cast<double>(progress), false);
    }
    tile->repaint();
}

void PurchasablePacksFilter::RefreshPack(const std::string& name)
{
    // Walks the items itself instead of using FindTile, because UpdateItem needs the index. It
    // stops at the first tile of that name.
    for (size_t i = 0; i < GetItemCount(); ++i)
        if (EditableButton* tile = GetItemButton(i); tile != nullptr && tile->GetText() == name)
        {
            UpdateItem(i);
            return;
        }
}

void PurchasablePacksFilter::RefreshDownloadStates()
{
    // Goes over all tiles but touches only their download pair, which costs less than updating
    // each item with its texts and icon.
    for (size_t i = 0; i < GetItemCount(); ++i)
        if (EditableButton* tile = GetItemButton(i))
            RefreshTileDownloadState(*tile);
}

// ---------------------------------------------------------------- queries

EditableButton* PurchasablePacksFilter::GetTile(size_t index) const
{
    // An index past the end gives null instead of reaching GetItemButton.
    return index < GetItemCount() ? GetItemButton(index) : nullptr;
}

// Searches by pack name and returns the first match, or null. Names are expected to be unique in a
// list; a second tile of the same name would not be reached.
EditableButton* PurchasablePacksFilter::FindTile(const std::string& name) const
{
    for (size_t i = 0; i < GetItemCount(); ++i)
        if (EditableButton* tile = GetItemButton(i); tile != nullptr && tile->GetText() == name)
            return tile;
    return nullptr;
}

// The suffix is one of the control constants, joined to the tile's component name just as
// PlaceItemExtras did. Null means there is no such tile or no such control.
SmartComponent* PurchasablePacksFilter::GetTileControl(size_t index, const char* control) const
{
    EditableButton* tile = GetTile(index);
    return tile == nullptr ? nullptr : tile->GetChild(tile->GetComponentName() + control, false);
}

float PurchasablePacksFilter::GetTileProgress(const std::string& name) const
{
    EditableButton* tile = FindTile(name);
    if (tile == nullptr)
        return 0.0f;
    auto* ring = dynamic_cast<IStatusBar*>(tile->GetChild(tile->GetComponentName() + kProgress, false));
    // A hidden ring counts as 0, whatever value it last held, in line with SetTileProgress hiding
    // it at zero.
    return ring != nullptr && ring->isVisible() ? static_cast<float>(ring->GetProgress()) : 0.0f;
}

juce::Rectangle<int> PurchasablePacksFilter::GetTileBounds(size_t index) const
{
    EditableButton* tile = GetTile(index);
    return tile == nullptr ? juce::Rectangle<int>() : tile->getBounds();
}

juce::Rectangle<int> PurchasablePacksFilter::GetTileButtonBounds(size_t index) const
{
    SmartComponent* action = GetTileControl(index, kAction);
    // The button's bounds are relative to its parent and are converted to the list's: with the
    // parent at (100, 50) in the list, a button at (10, 5) is reported at (110, 55). Without an
    // action button the result is empty.
    return action == nullptr ? juce::Rectangle<int>() : getLocalArea(action->getParentComponent(), action->getBounds());
}

juce::Rectangle<int> PurchasablePacksFilter::GetTileDownloadBounds(size_t index) const
{
    // Converted in the same way. The bounds are also returned while the button is hidden, so they
    // don't tell whether a download is on offer.
    SmartComponent* download = GetTileControl(index, kDownload);
    return download == nullptr ? juce::Rectangle<int>()
                               : getLocalArea(download->getParentComponent(), download->getBounds());
}

std::string PurchasablePacksFilter::GetTileButtonLabel(size_t index) const
{
    SmartComponent* action = GetTileControl(index, kAction);
    // A hidden button still holds its last label, so visibility is checked to avoid reporting a
    // text nobody sees.
    return action == nullptr || !action->isVisible() ? std::string() : action->GetText();
}

// ---------------------------------------------------------------- events

float PurchasablePacksFilter::GeometryScale() const
{
    // The component that declared the list keeps its declared size, also when
    // the list lies in a scrolling area's view below it.
    for (const juce::Component* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (const auto* parent = dynamic_cast<const SmartComponent*>(c))
            if (const SmartComponent::ChildEntry* entry = parent->GetChildEntry(this); entry != nullptr)
            {
                // The scale is the present width over the declared one: 600 pixels for a declared
                // 300 is 2. Both have to be positive, which keeps the result above zero.
                if (entry->uw > 0.0 && getWidth() > 0)
                    return static_cast<float>(getWidth() / entry->uw);
                // The declaring component was found but gives no usable width, for example before
                // the first layout, so the search ends and the list's own scale is used, or 1 when
                // that isn't positive.
                break;
            }
    return GetListScale() > 0.0f ? GetListScale() : 1.0f;
}

void PurchasablePacksFilter::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // The list's own click handling first: a click on a tile picks its pack
    // (alone, or beside the others with Ctrl), which opens the pack's page.
    SmartFilledComponent::onSmartComponentClicked(component, e);
    auto* button = dynamic_cast<IndexedButton*>(component);
    // Ends here for clicks on the tile itself or on the "downloaded" mark, and for a button whose
    // index lies beyond a list that has become shorter.
    if (button == nullptr || button->GetIndex() >= GetItemCount())
        return;
    // Read at click time, so the action concerns the pack the tile shows now, not the one it had
    // when the button was made.
    const std::string name = GetItemButton(static_cast<size_t>(button->GetIndex()))->GetText();
    switch (button->GetKind())
    {
    case IndexedButton::kAction: mStoreController.PackTileAction(name); break;
    case IndexedButton::kDelete:
        // Removing makes sense only in the cart's list; in other lists the delete button does
        // nothing beyond the base's click handling.
        if (GetListKind() == SoundStoreController::kListCart)
            mStoreController.RemoveFromCart(mStoreController.GetPackProductId(name));
        break;
    case IndexedButton::kDownload:
        // Takes both the id and the name. The tile isn't changed here; its look follows when its
        // state is refreshed.
        mStoreController.InstallPack(mStoreController.GetPackProductId(name), name);
        break;
    default: break;
    }
}

void PurchasablePacksFilter::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& e)
{
    SmartFilledComponent::onSmartComponentMouseEnter(component, e);
    // The play sign is looked for on the component the mouse entered, so a control without such a
    // drawable changes nothing.
    if (ADrawable* play = component == nullptr ? nullptr : FindSet(*component, kPlayDrawable))
    {
        // The sign is always in the tile and is shown by colouring it. Background and border are
        // both set, because either one alone would leave part of it unseen.
        play->SetBackgroundColour(juce::Colour(kPlayShown));
        play->SetBorderColour(juce::Colour(kPlayShown));
        component->repaint();
    }
}

void PurchasablePacksFilter::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& e)
{
    SmartFilledComponent::onSmartComponentMouseExit(component, e);
    if (ADrawable* play = component == nullptr ? nullptr : FindSet(*component, kPlayDrawable))
    {
        // Takes both colours away again; a colour left here would keep the sign on a tile the
        // mouse has left.
        play->SetBackgroundColour(juce::Colour(kNoColour));
        play->SetBorderColour(juce::Colour(kNoColour));
        component->repaint();
    }
}

} // namespace Korvane::JuceKorvaneLib
