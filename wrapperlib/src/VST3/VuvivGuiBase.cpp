/*
 * Ties the declarative UI library to the editor: a builder fills a view component with widgets,
 * and a root view shows that component. Building clears the root, reads the GUI file, makes sure a
 * resolution table exists and then selects a resolution, which a later display change applies
 * again. A process-wide count of builders tells when the last one has gone. Rebuilds can be
 * deferred through a timer owned by the root view.
 */
#include "wrapperlib/VST3/VuvivGuiBase.h"

#include <algorithm>
#include <atomic>

#include "wrapperlib/VST3/EditorThreads.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/widgets/help/MessageManager.h"
#include "wrapperlib/VST3/BaseController.h"

namespace Korvane::WrapperLib {

GuiViewComp::~GuiViewComp() = default;

void GuiViewComp::SetBaseView(GuiBaseView* view)
{
    AttachToBaseView(view);
}

GuiBaseView* GuiViewComp::GetBaseView() const
{
    // Null when no base view is set or when it is not a GuiBaseView.
    return dynamic_cast<GuiBaseView*>(ViewComp::GetBaseView());
}

void GuiViewComp::SetScaledSize(int width, int height)
{
    SetComponentSize(width, height);
}

void GuiViewComp::UpdateBaseViewSize()
{
    // A call that arrives while a synchronisation is running is dropped, so a size change caused
    // by the synchronisation itself cannot recurse.
    if (!mSyncingBounds)
    {
        mSyncingBounds = true;
        SyncBaseViewSize();
        mSyncingBounds = false;
    }
}

namespace {

std::atomic<int> gLiveBuilders{0};

} // namespace

// The library's builder gets a slot of at least 0, while mSlot keeps the value as passed: -1 gives
// 0 there and -1 here. A root that is not a GuiViewComp leaves mRoot null, and BuildUI then
// returns false.
GuiBuilder::GuiBuilder(SmartComponent* root, int32_t slot, JuceKorvaneLib::DeclarativeUI::IGuiMacroStore* presetManager,
                       JuceKorvaneLib::IMidiAssignmentManager* midiAssignmentManager)
    : UIBuilder(presetManager, root, static_cast<uint32_t>(std::max(slot, 0)), midiAssignmentManager),
      mRoot(dynamic_cast<GuiViewComp*>(root)),
      mSlot(slot)
{
    ++gLiveBuilders;
}

GuiBuilder::~GuiBuilder()
{
    // Decrement and test are one atomic step, so only the destructor that brings the count to zero
    // makes the call.
    if (--gLiveBuilders == 0)
        BaseController::OnLastGuiBuilderGone();
}

int32_t GuiBuilder::GetLiveCount()
{
    return gLiveBuilders.load();
}

std::vector<GuiBuilder::ResolutionRecord> GuiBuilder::FallbackResolutions()
{
    return {{"75%", 900, 600, 75.0f}, {"100%", 1200, 800, 100.0f}, {"125%", 1500, 1000, 125.0f},
            {"150%", 1800, 1200, 150.0f}};
}

// With the fallback table, a size value of "125%" is taken as it is, while "90%" is not in the
// table and gives "100%". The last resort is the table's last entry, which is the largest only if
// the table is sorted by ascending size. An empty table gives an empty name, which SetResolution
// refuses.
std::string GuiBuilder::InitialResolution() const
{
    const auto& table = mShared.mResolutions;
    const auto has = [&](const std::string& name) {
        return std::any_of(table.begin(), table.end(), [&](const ResolutionRecord& r) { return r.name == name; });
    };
    if (!mShared.mSizeValue.empty() && has(mShared.mSizeValue))
        return mShared.mSizeValue;
    if (has("100%"))
        return "100%";
    return table.empty() ? std::string() : table.back().name;
}

bool GuiBuilder::BuildUI()
{
    if (mRoot == nullptr)
        return false;
    // A rebuild reuses the root: the widgets of the earlier build go first.
    mRoot->DeleteAllChildren();
    // Stays true without a GUI file: an empty editor does not count as a failed build.
    bool built = true;
    if (!mGuiFilePath.empty())
        built = UIBuilder::BuildUI(mGuiFilePath, "", "", false, nullptr);
    else
        CLog::Log("gui", kLogNotice, "No GUI file: the editor stays empty");
    if (mShared.mResolutions.empty())
    {
        mShared.mResolutions = FallbackResolutions();
        // The paths are refilled together with the table, one name per record in the same order.
        mResolutionPaths.clear();
        for (const ResolutionRecord& record : mShared.mResolutions)
            mResolutionPaths.push_back(record.name);
    }
    // The current resolution survives rebuilds while the table still has it.
    if (!SetResolution(mShared.mCurrentResolution))
        SetResolution(InitialResolution());
    // Reports only the reading of the GUI file; a resolution has been selected even after a
    // failure.
    return built;
}

// An unknown or empty name is refused before the library's builder is called, so the current
// resolution stays as it was.
bool GuiBuilder::SetResolution(const std::string& name)
{
    const auto& table = mShared.mResolutions;
    if (name.empty() ||
        std::none_of(table.begin(), table.end(), [&](const ResolutionRecord& r) { return r.name == name; }))
        return false;
    UIBuilder::SetResolution(name);
    return true;
}

JuceKorvaneLib::MessageManager* GuiBuilder::GetNotificationDisplay() const
{
    return dynamic_cast<JuceKorvaneLib::MessageManager*>(mShared.mMessageManager);
}

void GuiBuilder::ShowNotification(const std::string& text, int milliseconds)
{
    JuceKorvaneLib::MessageManager* display = GetNotificationDisplay();
    if (display == nullptr)
        return;
    // The hold timer keeps the text in place (hover texts and hiding wait
    // for it) and hides it when it fires.
    display->stopTimer(JuceKorvaneLib::MessageManager::kHoldTimer);
    display->ShowText(text);
    // With 0 or less no timer starts. As the earlier one was stopped above, a text shown with 0
    // after one shown for 3000 ms is not hidden by that older timer.
    if (milliseconds > 0)
        display->startTimer(JuceKorvaneLib::MessageManager::kHoldTimer, milliseconds);
}

struct GuiBaseView::RebuildTimer : juce::Timer
{
    explicit RebuildTimer(GuiBaseView& view) : mView(view) {}
    ~RebuildTimer() override { stopTimer(); }
    void timerCallback() override
    {
        // JUCE timers repeat, so stopping makes this a single shot. It comes before the rebuild so
        // that a timer started again during RebuildGui keeps running.
        stopTimer();
        RunGuarded("GUI rebuild", [this] { mView.RebuildGui(); });
    }
    GuiBaseView& mView;
};

GuiBaseView::GuiBaseView(GuiBuilder* builder, GuiViewComp* viewComp, int32_t flags)
    : BaseView(builder, viewComp, true), mUIBuilder(builder), mViewComp(viewComp), mFlags(flags),
      mRebuildTimer(std::make_unique<RebuildTimer>(*this))
{
}

GuiBaseView::~GuiBaseView()
{
    // The timer refers to this view, so it goes first, while the view's members still exist.
    mRebuildTimer.reset();
}

void GuiBaseView::SetUIBuilder(GuiBuilder* builder)
{
    // The pointer is held here with its own type and again in the base class; both must change
    // together.
    mUIBuilder = builder;
    BaseView::SetUIBuilder(builder);
}

void GuiBaseView::SetViewComp(GuiViewComp* comp)
{
    mViewComp = comp;
    BaseView::SetViewComp(comp);
}

void GuiBaseView::StartRebuildTimer(int milliseconds)
{
    // Starting a running JUCE timer restarts its interval, so several requests in quick succession
    // end in one rebuild.
    mRebuildTimer->startTimer(milliseconds);
}

void GuiBaseView::DisplayChanged()
{
    if (mUIBuilder != nullptr)
        mUIBuilder->ApplyResolution();
}

void SwitchEditorCaseChecks(bool on)
{
    auto& images = JuceKorvaneLib::KorvaneImageManager::GetInstance();
    auto& fonts = JuceKorvaneLib::AFont::GetInstance();
    images.SetEnabled(on);
    fonts.SetEnabled(on);
    if (!on)
    {
        images.CaseChecker::Reset();
        fonts.CaseChecker::Reset();
    }
}

} // namespace Korvane::WrapperLib
