#include "VST3/VuvivGuiBase.h"

#include <algorithm>
#include <filesystem>

#include "VST3/EditorThreads.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"

namespace Korvane::WrapperLib {

GuiViewComp::~GuiViewComp() = default;

void GuiViewComp::SetBaseView(GuiBaseView* view)
{
    AttachToBaseView(view);
}

GuiBaseView* GuiViewComp::GetBaseView() const
{
    return dynamic_cast<GuiBaseView*>(ViewComp::GetBaseView());
}

void GuiViewComp::SetScaledSize(int width, int height)
{
    SetComponentSize(width, height);
}

void GuiViewComp::UpdateBaseViewSize()
{
    if (!mSyncingBounds)
    {
        mSyncingBounds = true;
        SyncBaseViewSize();
        mSyncingBounds = false;
    }
}

GuiBuilder::GuiBuilder(GuiViewComp* root, int32_t slot)
    : mRoot(root), mSlot(slot), mResolutions(DefaultResolutions())
{
    // The product opens at 100 %.
    for (std::size_t i = 0; i < mResolutions.size(); ++i)
        if (mResolutions[i].name == "100%")
            mCurrent = i;
}

std::vector<GuiResolution> GuiBuilder::DefaultResolutions()
{
    return {{"75%", 900, 600}, {"100%", 1200, 800}, {"125%", 1500, 1000}, {"150%", 1800, 1200}};
}

bool GuiBuilder::BuildUI()
{
    if (mRoot == nullptr)
        return false;
    ApplyResolution();
    return true;
}

bool GuiBuilder::SetResolution(const std::string& name)
{
    for (std::size_t i = 0; i < mResolutions.size(); ++i)
    {
        if (mResolutions[i].name == name)
        {
            mCurrent = i;
            ApplyResolution();
            return true;
        }
    }
    return false;
}

void GuiBuilder::FitResolution(int width, int height, float scale)
{
    const auto fits = [&](const GuiResolution& r) {
        return static_cast<float>(r.width) * scale <= static_cast<float>(width) &&
               static_cast<float>(r.height) * scale <= static_cast<float>(height);
    };
    if (fits(mResolutions[mCurrent]))
        return;
    for (std::size_t i = mResolutions.size(); i-- > 0;)
    {
        if (fits(mResolutions[i]))
        {
            mCurrent = i;
            ApplyResolution();
            return;
        }
    }
    // Nothing fits: the smallest one.
    mCurrent = 0;
    ApplyResolution();
}

bool GuiBuilder::ZoomIn()
{
    if (mCurrent + 1 >= mResolutions.size())
        return false;
    ++mCurrent;
    ApplyResolution();
    return true;
}

bool GuiBuilder::ZoomOut()
{
    if (mCurrent == 0)
        return false;
    --mCurrent;
    ApplyResolution();
    return true;
}

void GuiBuilder::ApplyResolution()
{
    if (mRoot != nullptr)
        mRoot->SetScaledSize(mResolutions[mCurrent].width, mResolutions[mCurrent].height);
}

void GuiBuilder::ShowNotification(const std::string& text, int milliseconds)
{
    mNotification = text;
    CLog::Log("gui", kLogInfo, "Notification (", milliseconds, " ms): ", text);
}

bool GuiBuilder::IsMode(const std::string& mode) const
{
    const std::string base = Resources::GetInstance().GetProgramDataPath();
    if (base.empty())
        return false;
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(base) / "Korvane" / (mode + "mode.txt"), ec);
}

struct GuiBaseView::RebuildTimer : juce::Timer
{
    explicit RebuildTimer(GuiBaseView& view) : mView(view) {}
    ~RebuildTimer() override { stopTimer(); }
    void timerCallback() override
    {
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
    mRebuildTimer.reset();
}

void GuiBaseView::SetUIBuilder(GuiBuilder* builder)
{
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
    mRebuildTimer->startTimer(milliseconds);
}

void GuiBaseView::DisplayChanged()
{
    if (mUIBuilder != nullptr)
        mUIBuilder->ApplyResolution();
}

} // namespace Korvane::WrapperLib
