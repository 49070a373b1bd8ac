#pragma once
// The "localpresetmanager" action: saves and restores the values of chosen
// groups of parameters (targets: widgets, actions and single parameters of
// one "controlled-block") as local preset files, independent of the
// instrument's presets. A load is one undo step; browsing widgets
// (GuiHandlers) read the preset lists, call the manager and hear when a
// target's current preset name changes.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"
#include "jucekorvanelib/actions/LocalPresetFile.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;
class IUndoSystem;

class LocalPresetManager : public DeclarativeUI::IViewControlled, public ISmartComponentListener, public Slots,
                           public Signals
{
public:
    // A widget that browses the manager's presets.
    class GuiHandler
    {
    public:
        virtual ~GuiHandler() { mManager = nullptr; }
        virtual void OnPresetNameChanged(uint32_t target, const std::string& name)
        {
            (void)target;
            (void)name;
        }
        LocalPresetManager* mManager = nullptr;
    };

    // A widget or action bound to parameters (paramId -1), or one parameter
    // (view null).
    struct TargetEntry
    {
        DeclarativeUI::IViewControlled* view = nullptr;
        int32_t paramId = -1;
    };
    using Target = std::vector<TargetEntry>;

    struct Options
    {
        std::string historyDescription;
        bool saveOnlyShownTargets = false;
        bool saveAllTargets = false;
        bool reverseUndo = false;
        bool verboseSave = false;
        int32_t prioritaryParam = -1;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    LocalPresetManager(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<int>& ids, IPresetManager* presetManager, IUndoSystem* undo);
    ~LocalPresetManager() override = default;

    void SetTargets(std::vector<Target> targets, std::vector<int32_t> presetNameParams);
    void AddHandler(GuiHandler* handler);
    Options& GetOptions() { return mOptions; }
    LocalPresetFolder& GetFolder() { return mFolder; }
    // The folder that saved sample paths are relative to.
    void SetSamplesRoot(std::string root) { mSamplesRoot = std::move(root); }

    bool LoadPreset(uint32_t preset, uint32_t target);
    bool SavePreset(const std::string& name, uint32_t target, bool failIfExisting);
    bool DeletePreset(uint32_t preset) { return mFolder.DeletePreset(preset); }
    bool InitParamIdsFromTarget(uint32_t target);
    void SetTargetPresetName(uint32_t target, const std::string& name);
    void UpdateViewFromModel(int paramId) override;

    void RefreshPresetLists() { mFolder.RefreshPresetLists(); }
    std::string GetPresetNameFromIdx(uint32_t index) { return mFolder.GetPresetNameFromIdx(index); }
    std::string GetErrorMessage() const { return mFolder.GetErrorMessage(); }
    int32_t GetLastError() const { return mFolder.GetLastError(); }
    const std::vector<std::string>& GetFactoryNames() const { return mFolder.GetFactoryNames(); }
    const std::vector<std::string>& GetUserNames() const { return mFolder.GetUserNames(); }
    std::size_t GetPresetCount() const { return mFolder.GetPresetCount(); }
    const std::vector<std::string>& GetCurrentNames() const { return mCurrentNames; }
    uint32_t GetCurrentTarget() const { return mCurrentTarget; }
    uint32_t GetCurrentPreset() const { return mCurrentPreset; }
    IPresetManager* GetPresetManager() const { return mPresetManager; }
    std::size_t GetTargetCount() const { return mTargets.size(); }
    bool IsBusy() const { return mBusy; }

    // One parameter of the work list: its id, whether it is saved (shown)
    // and the binding that holds its controller.
    struct WorkEntry
    {
        int32_t id = -1;
        bool shown = true;
        DeclarativeUI::IViewControlled* owner = nullptr;
    };
    const std::vector<WorkEntry>& GetWorkList() const { return mWorkList; }

private:
    DeclarativeUI::IParameterController* ControllerOf(const WorkEntry& entry);
    std::string EncodeValue(DeclarativeUI::IParameterController& c) const;
    void ApplyValue(const WorkEntry& entry, const LocalPresetRecord& record, std::size_t recordNumber);

    LocalPresetFolder mFolder;
    IPresetManager* mPresetManager;
    IUndoSystem* mUndo;
    std::vector<Target> mTargets;
    std::vector<int32_t> mPresetNameParams;
    std::vector<std::string> mCurrentNames;
    Options mOptions;
    bool mBusy = false;
    std::vector<WorkEntry> mWorkList;
    std::vector<GuiHandler*> mHandlers;
    uint32_t mCurrentTarget = 0;
    uint32_t mCurrentPreset = 0;
    std::string mSamplesRoot;
    boost::signals2::signal<void(int)> mLoading;
};

}  // namespace Korvane::JuceKorvaneLib
