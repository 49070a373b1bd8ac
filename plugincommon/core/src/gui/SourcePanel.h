#pragma once
// The modulation source panel ("source-panel"): for one source of the
// modulation matrix, one row per destination that the source modulates (its
// amount away from 0.5). Each row is a clone of a row template declared
// inside the panel (name label, on/off button, amount slider and, when the
// template has them, curve, range, sidechain and Clear parts), bound to the
// matrix parameters of that source and destination. Rows come with amount
// changes and drops in the source editor, go with their Clear button or
// "ClearModulations"; both are undo steps.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/widgets/layout/Flex.h"
#include "jucekorvanelib/widgets/modulation/ModulationMatrix.h"
#include "jucekorvanelib/widgets/modulation/SourceEditorBase.h"

namespace Korvane::JuceKorvaneLib {
class IUndoSystem;
}

namespace Korvane::PluginCommon {

class SourcePanel : public JuceKorvaneLib::DeclarativeUI::Flex,
                    public JuceKorvaneLib::ModulationMatrixParamController,
                    public JuceKorvaneLib::SourceEditorBase::Listener,
                    public juce::MessageListener
{
public:
    using SShared = JuceKorvaneLib::DeclarativeUI::SShared;
    using XmlNode = JuceKorvaneLib::XmlNode;
    using ParametersAttributes = JuceKorvaneLib::DeclarativeUI::ParametersAttributes;

    // The parts of the row template, by the suffix of their names.
    enum TemplatePart : std::size_t
    {
        kContainer = 0,
        kOnOff,
        kName,
        kAmount,
        kMinRange,
        kMaxRange,
        kSidechainSource,
        kSidechainAmount,
        kClear,
        kCurve,
        kNbTemplateParts
    };
    static const char* TemplateSuffix(TemplatePart part);

    // The template nodes whose parameter attributes serve the clones'
    // tooltips, in this order.
    enum TooltipOptions : std::size_t
    {
        kAmountOptions = 0,
        kOnOffOptions,
        kCurveOptions,
        kMinRangeOptions,
        kMaxRangeOptions,
        kSidechainSourceOptions,
        kSidechainAmountOptions,
        kNbTooltipOptions
    };

    struct ConnectRecord
    {
        std::string src;
        std::string signal;
        std::string dest;
        std::string slot;
    };

    struct DestRow
    {
        uint32_t destIndex = 0;
        std::string name;
        int amountId = -1;
        int onOffId = -1;
        int curveId = -1;
        int minId = -1;
        int maxId = -1;
        int sidechainSourceId = -1;
        int sidechainAmountId = -1;
        SmartComponent* container = nullptr;
        SmartComponent* clearButton = nullptr;
        SmartComponent* amountSlider = nullptr;
        SmartComponent* nameLabel = nullptr;
        SmartComponent* sidechainSourceBox = nullptr;
        SmartComponent* sidechainAmountSlider = nullptr;
        SmartComponent* onOffButton = nullptr;
    };

    // Clicks on the Clear buttons, hovering of the amount sliders.
    class ListenerHelper : public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener
    {
    public:
        explicit ListenerHelper(SourcePanel& panel) : ISmartComponentListener("ListenerHelper"), mPanel(panel) {}
        void onSmartComponentClicked(SmartComponent* component) override;
        void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
        void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;

    private:
        SourcePanel& mPanel;
    };

    // The removal of a cleared row, handled after the click.
    class RemoveDestMessage : public juce::Message
    {
    public:
        explicit RemoveDestMessage(uint32_t destIndex) : mDestIndex(destIndex) {}
        uint32_t mDestIndex;
    };

    // The amount of the panel's source for every destination, in destination
    // order; tells the callback (destination, value) of every change while
    // the controller is not applying a state.
    class AmountParamListener : public JuceKorvaneLib::DeclarativeUI::IViewControlled
    {
    public:
        using Callback = std::function<void(unsigned, float)>;
        AmountParamListener(JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                            const std::vector<int>& ids, Callback callback);
        void UpdateViewFromModel(int paramId) override;
        // The amount of destination d; none when it has no parameter.
        std::optional<float> ValueAt(uint32_t d);

    private:
        Callback mCallback;
    };

    static SourcePanel* Create(const XmlNode* node, const std::string& title, SShared& shared);
    SourcePanel(const std::string& title, SShared& shared, const JuceKorvaneLib::DeclarativeUI::ParamList& params,
                uint8_t sourceIndex, uint32_t nbDest, uint32_t nbSrc, std::string sourceEditorName);
    ~SourcePanel() override;

    // ---- slots ----
    void ClearModulations();
    void SetSourceIndex(int index);
    void SetDestName(const std::string& name, int destIndex);
    void HideDest(int destIndex, int hide);

    // ---- rows ----
    void AddDest(uint32_t destIndex, bool checkDuplicate);
    void RemoveDest(uint32_t destIndex);
    void RefreshDests();
    void OnDestAmountChanged(unsigned destIndex, float value);
    void OnClearClicked(SmartComponent* button);
    const std::vector<DestRow>& GetRows() const { return mRows; }
    const DestRow* FindRow(uint32_t destIndex) const;

    // ---- SourceEditorBase::Listener ----
    void ModulationDropped(uint32_t destIndex) override;
    void EditorHidden() override;

    // ---- juce::MessageListener ----
    void handleMessage(const juce::Message& message) override;

    // ---- SmartComponent and Flex ----
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    // Selected, the rows are rebuilt; the state is not passed on to them.
    void SetSelected(bool selected) override;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // ---- ModulationMatrixParamController ----
    void OnPresetLoading(bool loading) override;
    void UpdateViewFromModel(int paramId) override;

    // ---- what the tests read ----
    uint8_t GetSourceIndex() const { return mSourceIndex; }
    const std::vector<std::string>& GetDestNames() const { return mDestNames; }
    const std::vector<uint8_t>& GetHiddenFlags() const { return mHiddenDests; }
    bool IsHidingEmptySidechain() const { return mHideEmptySidechain; }
    SmartComponent* GetTemplatePart(TemplatePart part) const { return mTemplate[part]; }
    const std::vector<ConnectRecord>& GetConnectRecords() const { return mConnects; }
    JuceKorvaneLib::SourceEditorBase* GetSourceEditor() const { return mSourceEditor; }

private:
    void ReadConnects(const XmlNode* node, SShared& shared);
    void ReadTemplateOptions(const XmlNode* node, SShared& shared);
    void ResolveTemplate();
    std::string PartName(TemplatePart part) const;
    SmartComponent* CloneTemplateComponent(DestRow& row, SmartComponent& parent, SmartComponent& templatePart);
    SmartComponent* CloneSlider(DestRow& row, SmartComponent& parent, SmartComponent& templatePart,
                                const std::vector<int>& ids);
    SmartComponent* Attach(SmartComponent& parent, std::unique_ptr<SmartComponent> clone,
                           const SmartComponent& templatePart);
    void ConnectRow(const DestRow& row);
    void RegisterTooltip(SmartComponent* clone, JuceKorvaneLib::DeclarativeUI::IViewControlled& view,
                         TooltipOptions options);
    int CellId(ModulationMatrixParamController::Role role) const;
    int CellId(ModulationMatrixParamController::Role role, uint32_t destIndex) const;
    JuceKorvaneLib::IUndoSystem* Undo() const;
    bool IsHidden(uint32_t destIndex) const
    {
        return !mHiddenDests.empty() && destIndex < mHiddenDests.size() && mHiddenDests[destIndex] != 0;
    }

    ListenerHelper mListenerHelper{*this};
    std::unique_ptr<AmountParamListener> mAmountListener;
    std::string mSourceEditorName;
    JuceKorvaneLib::SourceEditorBase* mSourceEditor = nullptr;
    // Whether the source editor still exists when the panel goes.
    juce::Component::SafePointer<juce::Component> mSourceEditorAlive;
    uint8_t mSourceIndex = 0;
    SShared& mShared;
    SmartComponent* mTemplate[kNbTemplateParts] = {};
    std::optional<ParametersAttributes> mTemplateOptions[kNbTooltipOptions];
    std::vector<ConnectRecord> mConnects;
    std::vector<DestRow> mRows;
    std::vector<std::string> mDestNames;
    std::vector<uint8_t> mHiddenDests;
    bool mHideEmptySidechain = true;
    std::unique_ptr<boost::signals2::signal<void(int)>> mNbDestUpdated;
};

}  // namespace Korvane::PluginCommon
