/*
 * Fills the store page of one pack and sends the action button's click to the store controller.
 * The parts are child components looked up by name once loading is done, and a part that is not
 * there stays null and is skipped. Pack data enters through UpdatePackInfo, from a slot, from Show
 * or from ShowCurrentPack, and that method also passes on to the install state and the pack
 * status. Status changes and download progress can also arrive alone, through ShowPackStatus and
 * ShowProgress. The controller is held by reference and must outlive the page.
 */
#include "jucekorvanelib/widgets/soundstore/PackInfoViewer.h"

#include <cmath>
#include <filesystem>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"

namespace Korvane::JuceKorvaneLib {

// Maps a pack status to the button's look. Status 4 is the busy one: its label is empty because
// the button is hidden meanwhile. An unknown status also has an empty label, but keeps the button
// shown and enabled with the text it had before.
PackInfoViewer::StatusLook PackInfoViewer::PageStatusLook(int32_t status)
{
    switch (status)
    {
    case 0: return {"Add to cart", true};
    case 1: return {"Get", true};
    case 2: return {"Install", true};
    case 3: return {"Installed", false};
    case 4: return {"", true, true};
    case 5: return {"Installing...", false};
    case 6: return {"Syncing...", false};
    case 7: return {"Retry", true};
    case 8: return {"In cart", false};
    default: return {"", true};
    }
}

// The plural starts at two: 0 gives "0 Sound", 1 gives "1 Sound" and 2 gives "2 Sounds".
std::string PackInfoViewer::SoundCountText(int32_t count)
{
    return std::to_string(count) + " Sound" + (count > 1 ? "s" : "");
}

// With folder "icons" and product 42 this tries "icons/42.png", then "icons/default.png". An empty
// folder adds no slash, so the names are then relative to the working directory.
std::string PackInfoViewer::GetIconPath(const PurchasablePackShortInfo& pack)
{
    const std::string prefix = pack.iconsFolder.empty() ? std::string() : pack.iconsFolder + "/";
    // With an error code passed in, a path that can't be examined counts as missing instead of
    // throwing out of a page refresh.
    std::error_code ec;
    const std::string own = prefix + std::to_string(pack.productId) + ".png";
    if (std::filesystem::exists(std::filesystem::path(own), ec))
        return own;
    const std::string fallback = prefix + "default.png";
    if (std::filesystem::exists(std::filesystem::path(fallback), ec))
        return fallback;
    return {};
}

// Reads the fonts and colours first, then asks for the store controller, so a missing font
// constant is reported before a missing controller. The caller receives a raw pointer to the new
// page.
DeclarativeUI::SmartComponent* PackInfoViewer::Create(const std::string& name, const BasicShared& shared,
                                                      IPresetManager* manager)
{
    Fonts fonts;
    for (const char* constant : {"STORE_FONT", "STORE_BOLD_FONT"})
        fonts[constant] = DeclarativeUI::GetConstStringAlias(shared, constant);
    Colours colours;
    for (const char* constant : {"STORE_TEXT_COLOR", "STORE_BRIGHT_TEXT_COLOR"})
        colours[constant] = AColour::ParseColour(shared, constant);
    // The cast gives null both when there is no browser controller and when it is of another kind,
    // so one test below covers each case, a null manager included.
    auto* store = manager == nullptr ? nullptr
                                     : dynamic_cast<SoundStoreController*>(manager->FindPresetBrowserController());
    if (store == nullptr)
        throw CException("Can't use PackInfoViewer if there's no SoundStoreController !", __FILE__, __LINE__);
    return new PackInfoViewer(name, *store, manager, std::move(fonts), std::move(colours));
}

PackInfoViewer::PackInfoViewer(const std::string& name, SoundStoreController& controller, IPresetManager* manager,
                               Fonts fonts, Colours colours)
    : SmartComponent(name),
      ISmartComponentListener(name + "_Listener"),
      mStoreController(controller),
      mManager(manager),
      mFonts(std::move(fonts)),
      mColours(std::move(colours))
{
    // The slot's number is not used: the pack shown is the one the controller holds as current
    // when the slot runs.
    RegisterSlot<void(int)>("UpdatePackInfo", [this](int) { UpdatePackInfo(mStoreController.GetCurrentPack()); });
    RegisterSlot<void()>("PackStateChanged", [this] { ShowInstallState(mStoreController.GetStoreState()); });
}

PackInfoViewer::~PackInfoViewer()
{
    // The button keeps a pointer to this page as its listener, so it has to be dropped before the
    // page is gone.
    if (mActionButton != nullptr)
        mActionButton->RemoveListener(this);
    // A page that goes before the store view is no longer told anything.
    if (mStoreController.GetPackInfoViewer() == this)
        mStoreController.SetPackInfoViewer(nullptr);
}

void PackInfoViewer::UpdateAfterChildrenLoading()
{
    const auto child = [this](const char* name) { return GetChild(name, true); };
    mNameText = child("Pack Info Name");
    mBaselineText = child("Pack Info Baseline");
    mDescriptionText = child("Pack Info Description");
    mShortDescriptionText = child("Pack Info Description Short");
    mIconImage = child("Pack Info Icon");
    mInstrumentIcons = dynamic_cast<SmartFilledComponent*>(child("Pack Info Inst Icons"));
    mPriceText = child("Pack Info Price");
    mCountText = child("Pack Info Count");
    // The action must be a button: another component of that name is left
    // alone (neither labelled nor listened to).
    mActionButton = dynamic_cast<Button*>(child("Pack Action Button"));
    mBusyIndicator = child("Pack Action Busy");
    mInstrumentsText = child("Pack Info Instruments");
    mStatusBar = dynamic_cast<IStatusBar*>(child("Pack Status Bar"));
    if (mActionButton != nullptr)
        mActionButton->AddListener(this);
    // Busy only while a status says so; the bar only while a download runs.
    if (mBusyIndicator != nullptr)
        mBusyIndicator->setVisible(false);
    if (auto* bar = dynamic_cast<juce::Component*>(mStatusBar))
        bar->setVisible(false);
}

// Brings the whole page in line with one pack. Nothing is kept of the pack but its preset count,
// which ShowInstallState needs when it is called later without a pack.
void PackInfoViewer::UpdatePackInfo(const PurchasablePackInfo& pack)
{
    if (mNameText != nullptr)
        mNameText->SetText(pack.name);
    if (mBaselineText != nullptr)
        mBaselineText->SetText(pack.baseline);
    if (mIconImage != nullptr && !pack.iconsFolder.empty())
    {
        const std::string icon = GetIconPath(pack);
        // The image is touched only when its path changes, so a repeated refresh of the same pack
        // doesn't set it again. An empty path means that neither the pack's own icon nor the
        // default exists, and the old picture is then removed.
        if (icon != mIconImage->GetImagePath("bg-image"))
        {
            if (icon.empty())
                mIconImage->RemoveImage("bg-image");
            else
                mIconImage->SetImage("bg-image", icon);
        }
    }
    if (mInstrumentsText != nullptr)
    {
        std::string names;
        // Joins the names with a comma before each one but the first: "A" and "B" become "A, B". A
        // pack without parents clears the text.
        for (const auto& [id, name] : pack.parents)
            names += (names.empty() ? "" : ", ") + name;
        mInstrumentsText->SetText(names);
    }
    if (mInstrumentIcons != nullptr)
    {
        // The special products get their name in the text but no icon.
        std::vector<std::string> icons;
        for (const auto& [id, name] : pack.parents)
        {
            (void)name;
            if (mManager != nullptr &&
                (mManager->IsInstrumentIdA(id) || mManager->IsInstrumentIdB(id) || mManager->IsInstrumentIdC(id) ||
                 mManager->IsInstrumentIdD(id) || mManager->IsInstrumentIdE(id)))
                continue;
            icons.push_back(pack.iconsFolder + "/" + std::to_string(id) + ".png");
        }
        mInstrumentIcons->FillWithNames(icons, false, true);
    }
    // Stored before ShowInstallState runs, since that method writes the count text from this
    // field; the other way round the page would show the previous pack's count.
    mPresetCount = pack.presetCount;
    ShowInstallState(mStoreController.GetStoreState());
    ShowPackStatus(pack.state);
    repaint();
    if (mDescriptionText != nullptr)
        mDescriptionText->SetText(pack.description);
    if (mShortDescriptionText != nullptr)
        mShortDescriptionText->SetText(pack.description);
}

// Visibility follows the choice, but the contents are refreshed in both cases, so a hidden page is
// already up to date when it appears.
void PackInfoViewer::ShowCurrentPack(const PurchasablePackInfo& pack, bool chosen)
{
    setVisible(chosen);
    UpdatePackInfo(pack);
}

void PackInfoViewer::ShowInstallState(int32_t state)
{
    // The install-flow state moves nothing on this page but the count's
    // place: the status (ShowPackStatus) labels the button.
    (void)state;
    if (mPriceText != nullptr)
    {
        mPriceText->SetText({});
        mPriceText->repaint();
    }
    if (mCountText != nullptr)
    {
        mCountText->SetText(SoundCountText(mPresetCount));
        if (mPriceText != nullptr)
        {
            // The count follows the (empty) price.
            const std::string price = mPriceText->GetText();
            const int priceWidth =
                price.empty() ? 0 : static_cast<int>(std::ceil(juce::Font().getStringWidthFloat(juce::String(price))));
            // With the price at x 100, an empty price text and a scale of 1.5, the count goes to
            // 100 + 0 + 12 = 112. The comparison below skips the move when it is already there.
            const int x = mPriceText->getX() + priceWidth + static_cast<int>(8.0f * GetScaleFactor());
            if (x != mCountText->getX())
            {
                mCountText->setBounds(x, mCountText->getY(), mCountText->getWidth(), mCountText->getHeight());
                mCountText->UpdateFromParentBounds();
            }
        }
    }
    // Runs on each call, also without a price or count, and so puts the instrument icons back
    // above the busy element.
    UpdateChildrenBounds();
}

void PackInfoViewer::UpdateChildrenBounds()
{
    // The base places the children first; the icons are then moved relative to the busy element's
    // fresh position. Done earlier, the move would rest on old bounds.
    SmartComponent::UpdateChildrenBounds();
    if (mInstrumentIcons == nullptr || mBusyIndicator == nullptr)
        return;
    // The instrument icons sit above the busy element.
    const int gap = static_cast<int>(10.0f * GetScaleFactor());
    // For a busy element at y 200, icons 30 high and a scale of 2, the gap is 20 and the icons
    // start at 200 - 30 - 20 = 150.
    mInstrumentIcons->setBounds(mBusyIndicator->getX(), mBusyIndicator->getY() - mInstrumentIcons->getHeight() - gap,
                                mInstrumentIcons->getWidth(), mInstrumentIcons->getHeight());
    mInstrumentIcons->UpdateFromParentBounds();
}

void PackInfoViewer::Show()
{
    SmartComponent::Show();
    UpdatePackInfo(mStoreController.GetCurrentPack());
}

// Button and busy element take turns: one is visible exactly when the other is not. Without an
// action button the busy element is left alone too.
void PackInfoViewer::ShowPackStatus(int32_t status)
{
    if (mActionButton == nullptr)
        return;
    const StatusLook look = PageStatusLook(status);
    mActionButton->setVisible(!look.busy);
    if (mBusyIndicator != nullptr)
        mBusyIndicator->setVisible(look.busy);
    // An empty label keeps the former text, so a button that returns from the busy state with an
    // unknown status shows what it said before.
    if (!look.label.empty())
        mActionButton->SetText(look.label);
    mActionButton->setEnabled(look.enabled);
    mActionButton->repaint();
}

void PackInfoViewer::ShowProgress(float progress)
{
    if (mStatusBar == nullptr)
        return;
    mStatusBar->SetProgress(progress, false);
    // The bar is visible strictly between the ends: 0.4 shows it, while 0 and 1 both hide it. The
    // value is set first, so the bar never appears with the last download's progress.
    if (auto* bar = dynamic_cast<juce::Component*>(mStatusBar))
        bar->setVisible(progress > 0.0f && progress < 1.0f);
}

void PackInfoViewer::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    // No pack is passed along; the controller decides what the action means and for which pack.
    // Clicks from other components are ignored.
    if (component != nullptr && component == mActionButton)
        mStoreController.PackInfoViewerAction();
}

} // namespace Korvane::JuceKorvaneLib
