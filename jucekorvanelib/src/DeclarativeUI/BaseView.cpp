#include "jucekorvanelib/DeclarativeUI/BaseView.h"

#include <exception>
#include <filesystem>
#include <fstream>

#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace fs = std::filesystem;

namespace {

// The resources folder as a native path (the base tools keep it with
// backslash separators).
fs::path ResourcesFolder()
{
    const std::string folder = Resources::GetInstance().GetResourcesFolder();
    return folder.empty() ? fs::path() : fs::path(Platform::ToNativePath(folder)).lexically_normal();
}

// True when `path` names a place inside `folder` once both are made absolute
// and normal ("..", symbolic links to elsewhere and absolute escapes fail).
bool IsInside(const fs::path& folder, const fs::path& path)
{
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec || base.empty())
        return false;
    const fs::path target = fs::weakly_canonical(path.is_absolute() ? path : base / path, ec);
    if (ec)
        return false;
    auto b = base.begin(), t = target.begin();
    for (; b != base.end(); ++b, ++t)
    {
        if (b->empty() && std::next(b) == base.end())
            break;  // trailing separator
        if (t == target.end() || *b != *t)
            return false;
    }
    return true;
}

}  // namespace

BaseView::BaseView(UIBuilder* builder, ViewComp* viewComp, bool guiLoaded)
    : SmartComponent("JUCE_BASE_VIEW"), mViewComp(viewComp), mBuilder(builder), mGuiLoaded(guiLoaded)
{
    CLog::Log("gui", kLogNotice, "CTOR BaseView");
    if (mBuilder != nullptr)
        mBuilder->SetBaseView(this);
    const fs::path folder = ResourcesFolder();
    if (!folder.empty())
        mXmlFiles = ReadXmlFilesList((folder / "tmp" / "xml_files.txt").string());
}

BaseView::~BaseView()
{
    if (mViewComp != nullptr)
    {
        mViewComp->ReleaseOpenGLContext();
        if (mViewComp->GetBaseView() == this)
            mViewComp->AttachToBaseView(nullptr);
        if (mViewComp->getParentComponent() == this)
            removeChildComponent(mViewComp);
    }
    if (mBuilder != nullptr && mBuilder->GetBaseView() == this)
        mBuilder->SetBaseView(nullptr);
    CLog::Log("gui", kLogNotice, "DTOR BaseView");
    mRebuildTimer.stopTimer();
}

void BaseView::SetUIBuilder(UIBuilder* builder)
{
    mBuilder = builder;
    if (mBuilder != nullptr)
        mBuilder->SetBaseView(this);
}

std::map<std::string, std::set<std::string>> BaseView::ReadXmlFilesList(const std::string& path)
{
    std::map<std::string, std::set<std::string>> list;
    std::error_code ec;
    if (!fs::exists(path, ec))
        return list;
    try
    {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line))
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const auto at = line.find(';');
            if (at == std::string::npos)
                continue;
            list[line.substr(0, at)].insert(line.substr(at + 1));
        }
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "Error while reading xml_files.txt", e.what());
    }
    return list;
}

void BaseView::ReloadResourcePaths()
{
    // Development copies only: they overwrite files, so they run only in the
    // builder's "debug" mode and only into the resources folder.
    if (mXmlFiles.empty())
        return;
    if (mBuilder == nullptr || !mBuilder->IsModeEnabled("debug"))
    {
        CLog::Log("gui", kLogInfo, "GUI files not copied: debug mode is off");
        return;
    }
    const fs::path folder = ResourcesFolder();
    for (const auto& [source, destinations] : mXmlFiles)
        for (const std::string& destination : destinations)
        {
            const fs::path from(Platform::ToNativePath(source));
            const fs::path to(Platform::ToNativePath(destination));
            if (folder.empty() || !IsInside(folder, to))
            {
                CLog::Log("gui", kLogError, "Error while copying xml file ", source, " to ", destination,
                          " : destination outside the resources folder");
                continue;
            }
            try
            {
                const fs::path target = to.is_absolute() ? to : folder / to;
                fs::remove(target);
                fs::copy_file(from, target);
            }
            catch (const std::exception& e)
            {
                CLog::Log("gui", kLogError, "Error while copying xml file ", source, " to ", destination, e.what());
            }
        }
}

void BaseView::RequestRebuild()
{
    ReloadResourcePaths();
    if (mViewComp != nullptr)
        mViewComp->Emit<void()>("GuiWillRebuild");
    mRebuildTimer.mOwner = this;
    mRebuildTimer.startTimer(200);
}

bool BaseView::IsRebuildPending() const
{
    return mRebuildTimer.isTimerRunning();
}

void BaseView::RebuildHelper::timerCallback()
{
    stopTimer();
    if (mOwner == nullptr)
        return;
    try
    {
        mOwner->Rebuild();
        mOwner->grabKeyboardFocus();
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "GUI rebuild failed : ", e.what());
    }
}

bool BaseView::NeedsSoftwarePaint() const
{
    return mViewComp == nullptr || !mViewComp->HasRenderedFrame();
}

void BaseView::RefreshLayout()
{
    SmartComponent::RefreshLayout();
    if (mBuilder != nullptr)
    {
        mBuilder->ApplyResolutionScale();
        if (mViewComp != nullptr)
            mViewComp->RefreshLayout();
    }
    repaint();
}

void BaseView::PaintDebugBounds(juce::Graphics& g)
{
    SmartComponent::PaintDebugBounds(g);
    if (mGuiLoaded)
        return;
    const int w = getWidth(), h = getHeight();
    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(128)));
    g.fillAll();
    const juce::Rectangle<int> panel(w / 4, h / 4, w / 2, h / 2);
    g.setColour(juce::Colours::black);
    g.fillRect(panel);
    g.setColour(juce::Colours::white);
    g.drawRect(panel, 1);
    g.drawText("Unexpected error on gui loading", juce::Rectangle<int>(w / 4, h / 4, w / 2, h / 8),
               juce::Justification::centred);
    const std::string error = mBuilder != nullptr ? mBuilder->GetErrorText() : std::string("Unkwown error");
    const int x = w / 4 + w / 16;
    if (g.getClipBounds().getX() <= x && x < g.getClipBounds().getRight())
        // From the top of (x, h/4 + h/8): the first baseline is one ascent lower.
        g.drawMultiLineText(juce::String(error), x, h / 4 + h / 8 + juce::roundToInt(g.getCurrentFont().getAscent()),
                            w / 2 - w / 8, juce::Justification::left);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
