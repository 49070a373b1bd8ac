#pragma once
// A preset manager with a map-backed parameter wrapper and the stand-in
// browser controller, for the preset loader components. Components are made
// off-screen; the toolkit's message manager runs on the test thread.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetPopupMenu.h"

namespace LoaderTest {

using namespace Korvane::JuceKorvaneLib;

inline PresetDataId Id(const std::string& name, int32_t mode = 0, int32_t instrument = 66,
                       const std::string& pack = "Factory", bool factory = true)
{
    PresetDataId id;
    id.mName = name;
    id.mPack = pack;
    id.mType = "Keys";
    id.mMode = mode;
    id.mInstrumentId = instrument;
    id.mIsFactory = factory;
    return id;
}

// Two parameters per part; counts what the loaders ask of it.
class CountingWrapper : public IPresetParamWrapper
{
public:
    using IPresetParamWrapper::IPresetParamWrapper;
    int partOperations = 0;
    std::vector<int32_t> applied;
    void UseCategory2Source2() override { ++partOperations; }
    void ApplyParamValue(PresetData&, int32_t id, int32_t) override { applied.push_back(id); }
    void StoreParamValue(PresetData& p, int32_t id, int32_t) override { p.mParameters[GetParamName(id)] = 0.5f; }
    std::string GetParamDisplayName(int32_t id) override { return "Display " + std::to_string(id); }
    std::string GetParamName(int32_t id) override { return "P" + std::to_string(id); }
    int32_t GetParamPart(int32_t id) override { return id / 2; }
    std::vector<int32_t> GetPresetParamIds(int32_t, int32_t) override { return {0, 1, 2, 3, 4, 5}; }
};

// Shows nothing: records the menu and answers the result set beforehand.
struct MenuRecorder
{
    PresetMenu last;
    juce::Component* anchor = nullptr;
    int shown = 0;
    int answer = 0;

    auto Runner()
    {
        return [this](const PresetMenu& menu, juce::Component* a, std::function<void(int)> done) {
            last = menu;
            anchor = a;
            ++shown;
            done(answer);
        };
    }
};

// Result id of the first item with that text, searched in sub-menus too; 0 when none.
inline int32_t FindResultId(const std::vector<PresetMenu::Entry>& entries, const std::string& text)
{
    for (const auto& e : entries)
    {
        if (e.kind == PresetMenu::Kind::Item && e.text == text)
            return e.resultId;
        if (const int32_t id = FindResultId(e.subMenu, text); id != 0)
            return id;
    }
    return 0;
}

// A mouse event at the component's top-left corner.
inline juce::MouseEvent PressOn(juce::Component& c)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {},
                            juce::Time::getCurrentTime(), 1, false);
}

// Press and release on a component, as the toolkit would deliver them.
template <class C>
void Click(C* c)
{
    if (c->getWidth() == 0)
        c->setSize(10, 10);
    const juce::MouseEvent e = PressOn(*c);
    c->mouseDown(e);
    c->mouseUp(e);
}

class LoaderFixture : public ::testing::Test
{
protected:
    LoaderFixture()
    {
        auto wrapper = std::make_unique<CountingWrapper>(nullptr);
        mWrapper = wrapper.get();
        mManager = std::make_unique<BasicPresetManager>(std::move(wrapper));
    }

    // The manager gets the browser controller with these presets.
    PresetBrowserController& AddBrowser(const std::vector<PresetDataId>& presets)
    {
        auto browser = std::make_unique<PresetBrowserController>("", &*mManager);
        for (const auto& p : presets)
            browser->AddOrUpdatePreset(p, "/nonexistent/" + p.mName, 1);
        PresetBrowserController& ref = *browser;
        mManager->SetPresetBrowserController(std::move(browser));
        return ref;
    }

    juce::ScopedJuceInitialiser_GUI mJuce;
    CountingWrapper* mWrapper = nullptr;
    std::unique_ptr<BasicPresetManager> mManager;
};

} // namespace LoaderTest
