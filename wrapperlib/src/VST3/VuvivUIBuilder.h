#pragma once
// The plug-in's GUI builder and the parameter controllers it gives the
// widgets: each controller binds one widget to one parameter of the
// controller, carries GUI edits to the parameter and parameter changes back
// to the widget, and formats the value texts.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"

namespace Korvane::JuceKorvaneLib {
class BrowserToolbarPreset;
class ButtonBase;
class SmartSearchBarPresetBrowser;
class TagsListComponent;
}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::WrapperLib {

class BaseController;
class IParamManager;
class ParamMappingMgr;
struct ParamDescriptor;

class GuiParamController : public IParamListener
{
public:
    GuiParamController(IParamManager& manager, uint32_t id, SmartComponent* component);
    ~GuiParamController() override;

    void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) override;
    virtual void ValueChanged(const ParamValue& value) = 0;
    virtual void ValueChangedByHardware(const ParamValue& /*value*/) {}

    uint32_t GetParamId() const { return mParamId; }
    int32_t GetControllerId() const { return mControllerId; }
    void Rebind(uint32_t newId);

protected:
    IParamManager& mManager;
    uint32_t mParamId;
    int32_t mControllerId;
    SmartComponent* mComponent;
};

class VuvivGuiParamController : public GuiParamController
{
public:
    // Also listens to the reserved parameters that announce MIDI and macro
    // assignments, as far as the parameter's descriptor allows them.
    VuvivGuiParamController(IParamManager& manager, uint32_t id, SmartComponent* component, IViewControlled* view,
                            ParamMappingMgr* mapping = nullptr);
    ~VuvivGuiParamController() override;

    // Assignment announcements update the overlay; changes of the bound
    // parameter reach the widget.
    void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) override;
    void SetOverlay(MidiAssignableOverlay* overlay) { mOverlay = overlay; }
    bool IsMidiAssignable() const;
    bool IsMappable() const;
    bool IsAutomatableSingle() const;
    bool HasTransferFlag() const;

    // The parameter's value; while the owner is being taken down, the last
    // value read.
    float GetValue() const;
    std::string GetName() const;
    std::string GetUnit() const;
    int GetItemCount() const;
    int GetItemIndex() const;
    bool IsDiscrete() const;
    // Text of the current value, and of a given normalized value.
    std::string GetValueText() const;
    std::string GetValueTextOf(double normalized) const;

    bool BeginEdit();
    bool EndEdit();
    // The widget was picked (a click while MIDI learn or macro assignment
    // may be on): the pick goes to the controller's MIDI learn. True when the
    // widget is in an assignment state and must not edit the parameter.
    bool Select(bool unassign, bool switchLearn);
    // While MIDI learn is on: this parameter is the one selected for it.
    bool IsSelectedForAssignment() const;
    // A GUI edit: the parameter takes the value; with notify, the widget
    // redraws from the model. False when that redraw failed.
    bool SetValueFromGui(float value, bool notify);

    void ValueChanged(const ParamValue& value) override;
    void ValueChangedByHardware(const ParamValue& value) override;
    const ParamDescriptor& GetDescriptor() const { return *mDescriptor; }
    void SetDescriptor(const ParamDescriptor& descriptor) { mDescriptor = &descriptor; }

protected:
    IViewControlled* GetView() const { return mView; }

private:
    std::string ItemOrNumberText(double normalized, const std::optional<std::string>& number) const;
    void UpdateOverlay(uint32_t id, const ParamValue& value, bool mapped, int32_t mappingSource);
    void Repaint() const;

    IViewControlled* mView;
    const ParamDescriptor* mDescriptor;
    ParamMappingMgr* mMapping;
    MidiAssignableOverlay* mOverlay = nullptr;
    mutable float mLastValue = 0.0f;
    // The reserved parameters listened to, in registration order.
    std::vector<uint32_t> mReservedIds;
};

// The controller that the builder gives to widgets and to the parameter-bound
// constants of GUI files: the plug-in's parameter controller seen through
// the declarative UI's controller interface, over the widget's view. Each
// change reaches the widget once, through the view's guarded notifications:
// edits with notify and changes from elsewhere as one model update, hardware
// values as one value notification.
class BuilderParamController : public VuvivGuiParamController,
                               public JuceKorvaneLib::DeclarativeUI::IParameterController
{
public:
    BuilderParamController(IParamManager& manager, uint32_t id, SmartComponent* component,
                           JuceKorvaneLib::DeclarativeUI::IViewControlled* view, ParamMappingMgr* mapping);

    float GetValue() const override { return VuvivGuiParamController::GetValue(); }
    bool IsDiscrete() const override { return VuvivGuiParamController::IsDiscrete(); }
    int GetNbValues() const override;
    float GetDefaultValue() const override;
    const std::string& GetName() const override;
    std::string GetValueText() const override { return VuvivGuiParamController::GetValueText(); }
    const std::vector<std::string>& GetItemList() const override;
    void SetValueFromGui(float value, bool notify) override;
    int32_t GetParamId() const override { return static_cast<int32_t>(VuvivGuiParamController::GetParamId()); }
    // A widget's drag is one host edit gesture; what sliders read of the
    // parameter: whether it resets to a default, its mapping, unit and texts.
    void BeginGesture() override { BeginEdit(); }
    void EndGesture() override { EndEdit(); }
    // A click on the widget and the editor's selection signals pick the
    // parameter for MIDI learn.
    bool NotifyMouseDown(bool rightButton, bool flag) override { return Select(rightButton, flag); }
    void SelectForAssignment(bool unselect, bool flag) override { Select(unselect, flag); }
    // The widget's MIDI-learn state is the overlay this controller writes;
    // the kinds it shows follow the descriptor.
    bool IsMidiAssignable() const override { return VuvivGuiParamController::IsMidiAssignable(); }
    void AttachMidiAssignable(JuceKorvaneLib::DeclarativeUI::MidiAssignable* assignable) override
    {
        SetOverlay(assignable);
    }
    JuceKorvaneLib::DeclarativeUI::MidiOverlayKinds GetMidiOverlayKinds() const override;
    bool IsResetable() const override;
    const MappingTools::MappingHolder* GetMapping() const override;
    std::string GetTextForValue(float normalized) const override { return GetValueTextOf(normalized); }
    std::string GetUnit() const override { return VuvivGuiParamController::GetUnit(); }
    // Data parameters: their bytes as the parameter holds them, and edits of
    // them; the descriptor flags that actions read.
    bool IsData() const override;
    bool IsStreamParam() const override;
    int32_t GetDataSize() const override;
    JuceKorvaneLib::DeclarativeUI::DataView GetData() const override;
    void SetDataFromGui(JuceKorvaneLib::DeclarativeUI::DataView data, bool notify) override;
    bool IsSavedInPreset() const override;
    bool IsSamplePath() const override;
    bool IsAudioSampleObject() const override;
    // The plug-in's controller is loading a preset or restoring a state.
    bool IsStateChanging() const override;
    // ... or applying one drain of the host's automation.
    bool IsChangeBatch() const override;
    // The plug-in's controller reports itself blocked.
    bool IsBlocked() const override;
    // ... or busy.
    bool IsBusy() const override;
    // The engine parameter, the parameter's own current name, and what its
    // description says further.
    int GetProcessorParamId() const override;
    const std::string& GetDisplayName() const override;
    const std::string& GetMidiPrefixName() const override;
    std::string GetDescription() const override;
    std::string GetDataText() const override;
    uint32_t GetFirstFourBytes() const override;
    bool IsNotMeterValue() const override;
    bool IsOptimizedSaveAndLoad() const override;
    bool IsBypass() const override;
    bool IsMappable() const override { return VuvivGuiParamController::IsMappable(); }
    bool IsAutomatableSingle() const override { return VuvivGuiParamController::IsAutomatableSingle(); }
    bool HasTransferFlag() const override { return VuvivGuiParamController::HasTransferFlag(); }
    bool IsSelectedForAssignment() const override { return VuvivGuiParamController::IsSelectedForAssignment(); }
    void NotifyAssignmentSelection(int32_t paramId, bool unassign, bool switchLearn) override;
    bool IsGuiBuilding() const override;
    bool IsPresetManagerFlagSet() const override;
};

class VuvivUIBuilder : public GuiBuilder
{
public:
    VuvivUIBuilder(BaseController& controller, SmartComponent* root, int32_t slot);

    std::unique_ptr<VuvivGuiParamController> CreateParameterController(uint32_t id, SmartComponent* component,
                                                                       IViewControlled* view);
    void RebindParameterController(VuvivGuiParamController* controller, uint32_t newId);
    // The builder's side: a controller of that parameter for a widget (or
    // for a parameter-bound constant, without component and view); the
    // caller owns it.
    JuceKorvaneLib::DeclarativeUI::IParameterController*
    CreateParameterController(int paramId, SmartComponent* component,
                              JuceKorvaneLib::DeclarativeUI::IViewControlled* view) override;
    void RebindParameterController(JuceKorvaneLib::DeclarativeUI::IParameterController* controller,
                                   int newParamId) override;
    // A parameter name of the GUI files: its slot-qualified id; a number is
    // taken as an id.
    std::pair<int32_t, bool> FindParamId(const std::string& name) override;
    BaseController& GetController() const { return mController; }
    // The product information's "ResourcesUrl" link, from the preset manager.
    std::optional<std::string> GetResourcesUrl() const override;
    // The preset browser's toolbar, search bar, "All Sounds" and library
    // buttons and tags list of the last build, those the GUI holds.
    void FindBrowserComponents() override;
    JuceKorvaneLib::BrowserToolbarPreset* GetBrowserToolbar() const { return mBrowserToolbar; }
    JuceKorvaneLib::SmartSearchBarPresetBrowser* GetSearchBar() const { return mSearchBar; }
    JuceKorvaneLib::ButtonBase* GetAllSoundsButton() const { return mAllSoundsButton; }
    JuceKorvaneLib::ButtonBase* GetPresetLibraryButton() const { return mPresetLibraryButton; }
    JuceKorvaneLib::TagsListComponent* GetTagsList() const { return mTagsList; }

    // A parameter of the slot's instrument by name: its slot-qualified id.
    virtual std::optional<uint32_t> GetParamIdFromName(const std::string& name) const;
    // The builder's fall-back for elements of GUI files: the macro widgets
    // ("param-selector", "macro-content-panel") over the controller's
    // mapping manager; null for any other name.
    SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                          const std::string& title) override;
    // The slot's parameter list into "param.txt" on the user's Desktop
    // (MIDI CC helper parameters only with `withMidiHelpers`).
    virtual void WriteParametersInfos(bool withMidiHelpers);
    // The same list into a stream.
    void WriteParametersInfos(std::ostream& out, bool withMidiHelpers);
    // The generic builder's parameter dump writes that list.
    void DumpParameters(bool withMidiCcParams) override { WriteParametersInfos(withMidiCcParams); }

private:
    BaseController& mController;
    JuceKorvaneLib::BrowserToolbarPreset* mBrowserToolbar = nullptr;
    JuceKorvaneLib::SmartSearchBarPresetBrowser* mSearchBar = nullptr;
    JuceKorvaneLib::ButtonBase* mAllSoundsButton = nullptr;
    JuceKorvaneLib::ButtonBase* mPresetLibraryButton = nullptr;
    JuceKorvaneLib::TagsListComponent* mTagsList = nullptr;
};

// The parameter list of WriteParametersInfos: one line per parameter (name,
// id, value), then one per item; VST indexes first, then the internal ones.
void WriteParameterList(std::ostream& out, IParamManager& manager, std::size_t vstCount, std::size_t internalCount,
                        bool withMidiHelpers);

} // namespace Korvane::WrapperLib
