#pragma once
// The component that each editor opening creates around the persistent view
// component: it holds the result of the GUI build, paints an error panel when
// the build failed, and schedules rebuilds of the GUI.
#include <map>
#include <set>
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class ViewComp;

class BaseView : public SmartComponent
{
public:
    BaseView(UIBuilder* builder, ViewComp* viewComp, bool guiLoaded);
    ~BaseView() override;

    // Copies the development GUI files listed in "tmp/xml_files.txt".
    void ReloadResourcePaths();
    // Rebuilds the GUI 200 ms from now.
    void RequestRebuild();

    void PaintDebugBounds(juce::Graphics& g) override;
    void RefreshLayout() override;
    bool NeedsSoftwarePaint() const override;
    virtual bool CanRenderOpenGL() { return true; }
    virtual bool Rebuild() { return false; }

    UIBuilder* GetUIBuilder() const { return mBuilder; }
    void SetUIBuilder(UIBuilder* builder);
    ViewComp* GetViewComp() const { return mViewComp; }
    void SetViewComp(ViewComp* viewComp) { mViewComp = viewComp; }
    bool IsGuiLoaded() const { return mGuiLoaded; }
    void SetGuiLoaded(bool loaded) { mGuiLoaded = loaded; }
    const std::string& GetOpenGLVersion() const { return mOpenGLVersion; }
    void SetOpenGLVersion(const std::string& version) { mOpenGLVersion = version; }
    const std::map<std::string, std::set<std::string>>& GetXmlFiles() const { return mXmlFiles; }
    bool IsRebuildPending() const;

    // Reads a development copy list: "source;destination" per line.
    static std::map<std::string, std::set<std::string>> ReadXmlFilesList(const std::string& path);

    class RebuildHelper : public juce::Timer
    {
    public:
        void timerCallback() override;
        BaseView* mOwner = nullptr;
    };

private:
    std::map<std::string, std::set<std::string>> mXmlFiles;
    ViewComp* mViewComp = nullptr;
    UIBuilder* mBuilder = nullptr;
    bool mGuiLoaded = false;
    std::string mOpenGLVersion;
    RebuildHelper mRebuildTimer;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
