#pragma once
// A slot that holds a further instrument beside the plug-in's own: its
// description, actions file, preferences and editor description live in a
// folder of its own, and its parameters are kept by the slot (the host does
// not see them). Its editor is built into a slot view handler inside the
// main editor; the hosted-view variant builds it as a separate editor view
// that the handler embeds as a native child window.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wrapperlib/Slots/InternalSlot.h"
#include "wrapperlib/Params/VstParam.h"
#include "wrapperlib/VST3/SlotViewHandler.h"
#include "base/source/fobject.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SmartComponent;
}
namespace Korvane::JuceKorvaneLib::Performance {
class BuilderStageTimes;
}

namespace Korvane::WrapperLib {

class BaseController;
class GuiBuilder;
class VuvivBaseView;
class VuvivViewComp;

class InternalInstrumentSlot : public InternalSlot
{
public:
    // `folder` holds "<name>.xml", "<name>_actions.xml" and "<name>_gui.xml",
    // where <name> is the product display name of the slot's instrument.
    InternalInstrumentSlot(BaseController* controller, ParameterNotifier* notifier, int32_t slotIndex,
                           std::string folder);
    ~InternalInstrumentSlot() override;

    // Reads the instrument's description (false when it cannot be read: the
    // id is stored, the rest of the slot stays as it was), rebuilds the
    // parameters unless the instrument and its parameters are already
    // there, reads the actions file, then loads and applies the preferences.
    bool LoadInstrument(uint32_t instrumentId) override;
    void ClearActions() override;
    void ReloadActions() override;

    uint64_t GetVstParamCount() const override { return mVstParams.size(); }
    const VstParam* GetVstParam(uint32_t index) const override;
    VstParam* GetVstParam(uint32_t index) override;

    // Builds the editor into a new slot view handler that the container
    // then owns.
    bool BuildEditor(JuceKorvaneLib::DeclarativeUI::SmartComponent* container, bool sidePanelOnly,
                     bool caseCheck) override;
    void ReleaseEditor() override;
    bool TakeEditor(ISlot& other) override;
    void SetResolution(const std::string& resolution) override;
    ComponentPair GetToolbarComponents() const override;
    ComponentPair GetBottomToolbarComponents() const override;
    ComponentPair GetSettingsPanelComponents() const override;

    // Builds the instrument's editor description into `component`.
    virtual bool BuildSlotGui(JuceKorvaneLib::DeclarativeUI::SmartComponent* component, bool sidePanelOnly,
                              bool caseCheck);

    // Reads a description file for the slot's instrument unless this process
    // read it already; false when nothing is at the path or it cannot be
    // read.
    bool LoadParameterDescriptions(const std::string& path);

    const std::string& GetFolder() const noexcept { return mFolder; }
    // The slot's builders are the controller's editor builders.
    GuiBuilder* GetEditorBuilder() const noexcept { return static_cast<GuiBuilder*>(mEditorBuilder.get()); }
    SlotViewHandler* GetViewHandler() const noexcept { return mViewHandler.getComponent(); }

protected:
    void CreateVstParams() override;
    // The product's own actions of the instrument's actions file.
    std::unique_ptr<IParamAction> CreateSpecificAction(const XmlNode* node, SShared& context) override;
    // "<folder>/<name><suffix>".
    std::string FolderFile(const std::string& suffix) const;
    // The components of the builder's table by name (null when absent).
    ComponentPair NamedComponents(const char* first, const char* second) const;
    // A new builder for this slot's editor into `root`, set up as every slot
    // build wants it.
    std::unique_ptr<GuiBuilder> MakeSlotBuilder(JuceKorvaneLib::DeclarativeUI::SmartComponent* root);
    // Before the builder goes: its editor's drawing resources are released
    // in the persistent root's OpenGL context, and the root's signal
    // connections with the editor's components and listeners end.
    void ReleaseFromPersistentRoot();

    BaseController* mBase;
    // The SDK's parameter objects are reference counted: each is held by
    // one reference, in descriptor order.
    std::vector<Steinberg::IPtr<VstParam>> mVstParams;
    std::string mFolder;
    // Owned by the container it was built into, which may delete it first.
    juce::Component::SafePointer<SlotViewHandler> mViewHandler;
    Steinberg::IPtr<VuvivBaseView> mHostedView;
    // What the slot's builders report their stage times through; outlives them.
    std::unique_ptr<JuceKorvaneLib::Performance::BuilderStageTimes> mStageTimes;
};

class InternalInstrumentSlotWithHostedView : public InternalInstrumentSlot
{
public:
    InternalInstrumentSlotWithHostedView(BaseController* controller, ParameterNotifier* notifier, int32_t slotIndex,
                                         std::string folder);
    ~InternalInstrumentSlotWithHostedView() override;

    void ReleaseEditor() override;
    // The hosted view's root component moves with the editor.
    bool TakeEditor(ISlot& other) override;
    void SetResolution(const std::string& resolution) override;
    void AttachHostedView() override;
    void DetachHostedView() override;
    JuceKorvaneLib::DeclarativeUI::SmartComponent* GetMessageManager() const override { return nullptr; }
    ComponentPair GetToolbarComponents() const override { return {nullptr, nullptr}; }
    ComponentPair GetBottomToolbarComponents() const override { return {nullptr, nullptr}; }
    ComponentPair GetSettingsPanelComponents() const override { return {nullptr, nullptr}; }

    // Side-panel-only builds nothing; otherwise the editor is built into its
    // own root component and wrapped in an editor view.
    bool BuildSlotGui(JuceKorvaneLib::DeclarativeUI::SmartComponent* component, bool sidePanelOnly,
                      bool caseCheck) override;

    VuvivBaseView* GetHostedView() const noexcept { return mHostedView.get(); }
    VuvivViewComp* GetHostedRoot() const noexcept { return mHostedRoot.get(); }

private:
    std::unique_ptr<VuvivViewComp> mHostedRoot;
};

} // namespace Korvane::WrapperLib
