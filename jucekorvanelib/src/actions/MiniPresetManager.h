#pragma once
// The "mini_preset_manager" action: a declared subset of the instrument's
// parameters (for example one module's settings) saved into and loaded from
// small XML files, the mini presets. Entries are keyed, may be written only
// while discrete parameters hold given values, and may come from other XML
// files. Loads come from four slots or from a data parameter holding a file
// path; a load can be an undo step and can wait for a preset smoother
// through its state parameter. Errors show in the editor's message popup.
//
// The file operations (value texts, capture and apply, save and load with
// their error codes) live in MiniPresetFile.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class IUndoSystem;
class IPresetMessagePopup;

class MiniPresetManager : public DeclarativeUI::IViewControlled, public ISmartComponentListener, public Slots
{
public:
    struct SaveCondition
    {
        int paramId = -1;
        std::vector<std::string> values;
        DeclarativeUI::IParameterController* controller = nullptr;
    };

    struct MiniPresetParam
    {
        std::string key;
        int paramId = -1;
        std::vector<SaveCondition> conditions;
        DeclarativeUI::IParameterController* controller = nullptr;
    };

    // (key, value text) pairs in the file's value form.
    using CapturedState = std::vector<std::pair<std::string, std::string>>;

    enum class LoadLocation
    {
        AsGiven = 0,
        SampleFolder = 1,
        ResourcesFolder = 2,
    };

    // Results of the file operations.
    enum ErrorCode : int32_t
    {
        kOk = 0,
        kFileNotFound = 1,
        kFileNotReadable = 2,
        kContentCorrupted = 3,
        kDocumentNotCreated = 4,
        kFileNotWritten = 5,
    };

    struct PendingLoad
    {
        std::string path;
        LoadLocation location = LoadLocation::AsGiven;
        std::optional<CapturedState> captured;
    };

    // The parameters of the element named by "load", "preset-loading" and
    // "preset-smoother" (its "<name>_State" parameter); -1 when not given.
    struct RoleParams
    {
        int32_t load = -1;
        int32_t presetLoading = -1;
        int32_t smootherState = -1;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    MiniPresetManager(const std::string& title, SShared& shared, std::vector<MiniPresetParam> params,
                      const RoleParams& roles);
    ~MiniPresetManager() override;

    // ---- file operations ----
    bool IsSaved(const MiniPresetParam& entry);
    std::string GetValueText(const MiniPresetParam& entry);
    int32_t ReadAndNotifyValue(const std::string& key, const std::string& text);
    CapturedState CaptureValues();
    int32_t ApplyValues(const CapturedState& state);
    int32_t SaveInternal(const std::string& path);
    int32_t LoadFile(const std::string& path);

    // ---- requests ----
    void RequestLoad(const std::string& text, LoadLocation location);
    void ReportError(int32_t code, const std::string& path);

    void UpdateViewFromModel(int paramId) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    void SetSampleFolder(std::string folder) { mSampleFolder = std::move(folder); }
    const std::string& GetSampleFolder() const { return mSampleFolder; }
    const std::string& GetCurrentFile() const { return mCurrentFile; }
    const std::vector<MiniPresetParam>& GetParams() const { return mParams; }
    bool HasPendingLoad() const { return mPendingLoad.has_value(); }

protected:
    // The sample folder of the build and the three options.
    void ReadOptions(const XmlNode* node, SShared& shared);
    static RoleParams ReadRoleParams(const XmlNode* node, SShared& shared, const std::string& title,
                                     bool withSmoother);
    // The entries of the element's children: keys, parameters, conditions
    // and parameter files, with an empty key prefix and no open condition.
    static std::vector<MiniPresetParam> CreateImpl(const XmlNode* node, const std::string& title, SShared& shared);
    // The sorted, duplicate-free ids the manager binds.
    static std::vector<int> BoundIds(const std::vector<MiniPresetParam>& params, const RoleParams& roles);

private:
    bool Records() const;
    void SetRecording(bool on);
    void SetPresetLoading(float value);
    void SetSmootherState(int32_t index);
    void ApplyPendingLoad();
    int32_t LoadRootNode(const XmlNode* root);
    // Runs the step unless the manager has ended (undo steps outlive editors).
    std::function<bool()> Guarded(std::function<void()> step);

    std::vector<MiniPresetParam> mParams;
    RoleParams mRoles;
    std::string mResourcesFolder;
    std::string mSampleFolder;
    std::string mCurrentFile;
    bool mDontReload = false;
    bool mUndoRedoTransaction = false;
    bool mReversedUndo = true;
    std::optional<PendingLoad> mPendingLoad;
    std::function<void()> mPendingAction;
    IUndoSystem* mUndo = nullptr;
    SmartComponent* mHost = nullptr;
    IPresetMessagePopup* mMessagePopup = nullptr;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);

    friend class FixedParamsMiniPresetManager;
};

}  // namespace Korvane::JuceKorvaneLib
