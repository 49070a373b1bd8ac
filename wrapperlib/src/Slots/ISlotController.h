#pragma once
// What the slots need of their controller: the receiver of their load
// timings, the reactions to the main slot's preference values, the
// controller that their parameter actions keep, the parameter controllers
// that the readers of an actions file bind, the product's own actions and
// the registration of a slot's samples manager, and the making and building
// of a slot's editor.
#include <cstdint>
#include <memory>
#include <string>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParamValue.h"
#include "wrapperlib/actions/IParamAction.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::Performance {
class IPerformanceManager;
}

namespace Korvane::WrapperLib {

class IActionController;
class SamplesManager;

class ISlotController
{
public:
    virtual ~ISlotController() = default;
    // The receiver of the slots' load timings (may be null).
    virtual JuceKorvaneLib::Performance::IPerformanceManager* GetPerformanceManager() = 0;
    // A preference value was set on a parameter of the main slot (`id`
    // slot-qualified): the controller writes it to the idle engine when the
    // parameter is bound to one, reacts to its reserved parameters and
    // follows "MIDI Channel".
    virtual void OnMainSlotPreferenceApplied(uint32_t id, const ParamValue& value,
                                             const ParamDescriptor& descriptor) = 0;

    // The controller that every action of the slots keeps. Null: the slots
    // read no actions file.
    virtual IActionController* GetActionController() { return nullptr; }
    // What the readers of an actions file bind parameter controllers with
    // while the file is read (null: they bind none).
    virtual std::unique_ptr<JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator>
    CreateActionsControllerGenerator()
    {
        return nullptr;
    }
    // The product's own action for an element of the main slot's actions
    // file that the reader does not know; null: the reading fails with
    // "Unknown action: <name>".
    virtual std::unique_ptr<IParamAction> CreateProductAction(const XmlNode* node,
                                                              JuceKorvaneLib::DeclarativeUI::SShared& context)
    {
        (void)node;
        (void)context;
        return nullptr;
    }
    // The same for the actions file of an instrument slot, with the slot's
    // index and instrument.
    virtual std::unique_ptr<IParamAction> CreateInstrumentSlotProductAction(
        int32_t slotIndex, uint32_t instrumentId, const XmlNode* node, JuceKorvaneLib::DeclarativeUI::SShared& context)
    {
        (void)slotIndex;
        (void)instrumentId;
        (void)node;
        (void)context;
        return nullptr;
    }
    // A slot's actions made its samples manager (it replaced the one the
    // slot had): the controller connects what listens to it.
    virtual void RegisterSamplesManager(int32_t slotIndex, SamplesManager* manager)
    {
        (void)slotIndex;
        (void)manager;
    }

    // A new builder of a slot's editor (the slot's instrument) into `root`,
    // set up with the controller's services: the host, its performance
    // manager, the undo history and the preset manager. Null: the slot
    // builds no editor.
    virtual std::unique_ptr<JuceKorvaneLib::DeclarativeUI::UIBuilder> CreateSlotUIBuilder(
        uint32_t slot, uint32_t instrumentId, JuceKorvaneLib::DeclarativeUI::SmartComponent* root)
    {
        (void)slot;
        (void)instrumentId;
        (void)root;
        return nullptr;
    }
    // Builds the editor description at `guiFile` with a builder the
    // controller made (the editor's own build: its root, its resolutions);
    // false when the build failed (the builder's error text tells why).
    virtual bool BuildSlotEditorGui(JuceKorvaneLib::DeclarativeUI::UIBuilder& builder, const std::string& guiFile)
    {
        (void)guiFile;
        (void)builder;
        return false;
    }
    // Switches the case checks of the image manager and the font registry
    // for an editor build; switched off, they forget the names they reported.
    virtual void SetEditorCaseChecks(bool on) { (void)on; }
    // The main slot's editor took a resolution: the other slots' editors follow.
    virtual void PropagateResolution(const std::string& resolution) { (void)resolution; }
};

} // namespace Korvane::WrapperLib
