#pragma once
// The basic stand-alone model: a GUI description built and run without the
// plug-in's controller. Widgets take their parameters from a process-wide
// descriptor store (which holds no descriptor of its own, so every id reads
// the default descriptor), the builder gets process-wide basic preset and
// MIDI-assignment managers, and a builder's end deletes those two (a later
// use makes new ones).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "basictools/Singleton.h"
#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"

namespace Korvane::JuceKorvaneLib {

class BasicMidiAssignmentManager;

struct BasicParameterDescriptor
{
    bool holdsData = false;
    int32_t id = 0;
    int32_t secondId = -1;
    std::string name;
    std::string displayName;
    bool flagA = false;
    bool flagB = true;
    float defaultValue = 0.5f;
    float value = 0.5f;
    std::string thirdText;
    std::vector<std::string> valueNames;
    std::vector<std::string> secondList;
    // How the widgets show the value: linear 0..1 unless set.
    MappingTools::MappingHolder mapping{0.0f, 1.0f, 0, 1.0f};
    int32_t integers[4] = {0, 1, -1, 0};
    std::string textValue = "Hello world !";
    std::set<DeclarativeUI::IViewControlled*> views;
    std::string data;
    uint32_t lastInteger = 0xFFFFFFFFu;
    // Appended to the value texts.
    std::string unit;
    int32_t kind = 0;
};

// Process-wide, made on first use (GetInstance) and deleted at process exit.
class BasicParametersDescriptors : public CSingleton<BasicParametersDescriptors>
{
public:

    // The descriptor of the id, or the default descriptor.
    BasicParameterDescriptor& Get(int32_t id);
    bool Has(int32_t id) const { return mDescriptors.count(static_cast<uint32_t>(id)) != 0; }
    std::size_t GetCount() const { return mDescriptors.size(); }
    const std::map<uint32_t, BasicParameterDescriptor>& GetDescriptors() const { return mDescriptors; }
    const BasicParameterDescriptor& GetDefault() const { return mDefault; }

    // The value of the id; its views are told when asked. Nothing for an id
    // without a descriptor.
    void SetValue(int32_t id, float value, bool notify);
    // Stores bytes (none given: `size` zero bytes); the descriptor holds data
    // from then on, also with size 0.
    static void SetData(BasicParameterDescriptor& descriptor, const uint8_t* bytes, std::size_t size);
    static const std::string& GetData(const BasicParameterDescriptor& descriptor) { return descriptor.data; }
    // The views of the id are told of a change, in set order.
    void NotifyViews(int32_t id);

    // Nothing happens for an id without a descriptor.
    void AddListener(int32_t id, DeclarativeUI::IViewControlled* view);
    void RemoveListener(int32_t id, DeclarativeUI::IViewControlled* view);
    // For tests of a model with parameters: the store holds none otherwise.
    void AddDescriptor(const BasicParameterDescriptor& descriptor);
    void Clear() { mDescriptors.clear(); }

private:
    friend class CSingleton<BasicParametersDescriptors>;
    BasicParametersDescriptors() = default;

    std::map<uint32_t, BasicParameterDescriptor> mDescriptors;
    std::string mText;
    BasicParameterDescriptor mDefault;
};

class BasicParameterController : public DeclarativeUI::IParameterController
{
public:
    // The view is one of the id's listeners for as long as the controller
    // lives: the controller goes with its widget, and the store must not keep
    // telling a view that is gone.
    BasicParameterController(int32_t id, DeclarativeUI::IViewControlled* view);
    ~BasicParameterController() override;
    BasicParameterController(const BasicParameterController&) = delete;
    BasicParameterController& operator=(const BasicParameterController&) = delete;

    float GetValue() const override { return Descriptor().value; }
    bool IsDiscrete() const override { return !Descriptor().valueNames.empty(); }
    int GetNbValues() const override { return static_cast<int>(Descriptor().valueNames.size()); }
    float GetDefaultValue() const override { return Descriptor().defaultValue; }
    const std::string& GetName() const override { return Descriptor().name; }
    const std::string& GetDisplayName() const override { return Descriptor().displayName; }
    // The value name of a discrete parameter, else the view's own text of the
    // value (the descriptor's text when it has none); then the unit. Without
    // a view and without names: empty.
    std::string GetValueText() const override;
    std::string GetUnit() const override { return Descriptor().unit; }
    const MappingTools::MappingHolder* GetMapping() const override { return &Descriptor().mapping; }
    // The value name's index: count x value, kept within the names; 0
    // without names.
    int GetDiscreteIndex() const;
    // The colour of a 4-byte data parameter; 0xFFFFFF otherwise.
    uint32_t GetColour() const;
    const std::vector<std::string>& GetItemList() const override { return Descriptor().valueNames; }
    bool IsData() const override { return Descriptor().holdsData; }
    int32_t GetDataSize() const override { return static_cast<int32_t>(Descriptor().data.size()); }
    DeclarativeUI::DataView GetData() const override;
    void SetValueFromGui(float value, bool notify) override;
    void SetDataFromGui(DeclarativeUI::DataView data, bool notify) override;
    int32_t GetParamId() const override { return mId; }

    // Moves the view from the listeners of the old id to those of the new one.
    void SetParamId(int32_t id);
    DeclarativeUI::IViewControlled* GetView() const { return mView; }

private:
    BasicParameterDescriptor& Descriptor() const { return BasicParametersDescriptors::GetInstance().Get(mId); }

    int32_t mId;
    DeclarativeUI::IViewControlled* mView;
};

// The preset-parameter wrapper of the basic model: a parameter's preset key
// is its descriptor's name; data parameters travel as texts, the others as
// their value.
class BasicPresetParamWrapper : public IPresetParamWrapper
{
public:
    using IPresetParamWrapper::IPresetParamWrapper;
    // The listeners are not told.
    void ApplyParamValue(PresetData& preset, int32_t id, int32_t set) override;
    void StoreParamValue(PresetData& preset, int32_t id, int32_t set) override;
    std::string GetParamDisplayName(int32_t id) override;
    std::string GetParamName(int32_t id) override;
    // The descriptor's kind.
    int32_t GetParamPart(int32_t id) override { return GetParamKind(id); }
    std::vector<int32_t> GetPresetParamIds(int32_t, int32_t) override;
    int32_t GetParamKind(int32_t id) const;
    // 3: "2.2", 6: "3.3", 60: "1.1.1.1", others empty.
    std::string GetInstrumentVersion(int32_t productId) override;
};

// The process-wide basic managers, made on first use and deleted by a basic
// builder's end.
BasicPresetManager& GetBasicPresetManager();
void DeleteBasicPresetManager();
BasicMidiAssignmentManager& GetBasicMidiAssignmentManager();
void DeleteBasicMidiAssignmentManager();

class BasicUIBuilder : public DeclarativeUI::UIBuilder
{
public:
    explicit BasicUIBuilder(DeclarativeUI::SmartComponent* root);
    ~BasicUIBuilder() override;

    DeclarativeUI::IParameterController* CreateParameterController(int paramId, DeclarativeUI::SmartComponent* component,
                                                                   DeclarativeUI::IViewControlled* view) override;
    void RebindParameterController(DeclarativeUI::IParameterController* controller, int newParamId) override;
    void DumpParameters(bool withMidiCcParams) override;
    // Throws "Param not found: <name>" when no descriptor has that name.
    std::pair<int32_t, bool> FindParamId(const std::string& name) override;
};

} // namespace Korvane::JuceKorvaneLib
