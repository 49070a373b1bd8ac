#pragma once
// A plug-in controller that reads its main slot's actions file the way the
// product controller does: the slot reads the file when its instrument
// loads, and its actions keep the controller's action host. Tests describe
// a small instrument, write its actions file into a temporary folder and
// load the instrument.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "wrapperlib/VST3/tests/ControllerTestSupport.h"
#include "SlotActionsTestSupport.h"

namespace Korvane::WrapperLib::testsupport {

class ActionsController : public WithSlotActions<TestController>
{
public:
    // Loads the instrument with the actions file of that path; the slot
    // reads it.
    void LoadWithActions(int32_t instrumentId, const std::string& actionsPath)
    {
        mMainSlot0.SetActionsFilePath(actionsPath);
        Load(instrumentId);
    }
};

// A fresh instrument id per fixture (the descriptor store is process-wide),
// a temporary folder for the actions file and the controller over both.
class ActionsControllerFixture : public ::testing::Test
{
protected:
    ActionsControllerFixture() : mInstrumentId(NextInstrumentId()), mSet(CreateSet(mInstrumentId)), mInstrument{mSet}
    {
        std::random_device rd;
        mFolder = std::filesystem::temp_directory_path() / ("qv_real_actions_" + std::to_string(rd()));
        std::filesystem::create_directories(mFolder);
    }
    ~ActionsControllerFixture() override
    {
        if (mController != nullptr)
        {
            mController->DropActions();
            mController->release();
        }
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }
    // The controller with a preset manager, its instrument loaded with the
    // actions file of that text; the preset manager made before the
    // instrument loads, or after it as the plug-in's initialize does.
    ActionsController& Start(const std::string& actions, bool presetManagerFirst = true)
    {
        const auto path = (mFolder / "fixture_actions.xml").string();
        std::ofstream(path) << actions;
        mController = new ActionsController();
        if (presetManagerFirst)
            mController->UsePresetManager<JuceKorvaneLib::PresetBrowserController>();
        mController->LoadWithActions(mInstrumentId, path);
        if (!presetManagerFirst)
            mController->UsePresetManager<JuceKorvaneLib::PresetBrowserController>();
        return *mController;
    }
    void Set(int32_t source, uint32_t id, float value)
    {
        ParamValue v(value);
        mController->SetParamValue(source, id, v);
    }
    // What the host reads of a parameter.
    float Host(uint32_t id) const { return static_cast<float>(mController->getParamNormalized(id)); }

    const int32_t mInstrumentId;
    InstrumentParamDesc& mSet;
    TestInstrument mInstrument;
    std::filesystem::path mFolder;
    ActionsController* mController = nullptr;

private:
    static int32_t NextInstrumentId()
    {
        static std::atomic<int32_t> next{4700};
        return next++;
    }
    static InstrumentParamDesc& CreateSet(int32_t id)
    {
        return InstrumentParamDescArray::Get().CreateInstrumentParamDesc(id);
    }
};

} // namespace Korvane::WrapperLib::testsupport
