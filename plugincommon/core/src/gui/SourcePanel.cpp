/*
 * Shows one modulation source as a list of rows, one per destination that has an amount. The
 * markup supplies a single template container, which ResolveTemplate checks and hides; AddDest
 * then clones it and ties the copies to the parameters of one matrix cell. Rows open when an
 * amount changes, a modulation is dropped or the list is rebuilt, and close through the clear
 * button, an undo step or EditorHidden. mRows is the shared record of what is open, keyed by
 * destination index. The template must be resolved before the first row, and the source editor is
 * looked up only after the whole GUI has loaded.
 */
#include "plugincommon/core/gui/SourcePanel.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "jucekorvanelib/widgets/modulation/ModulationSupport.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"
#include "jucekorvanelib/widgets/sliders/Sliders.h"
#include "jucekorvanelib/widgets/sliders/features/WithParamConstrainer.h"
#include "jucekorvanelib/widgets/sliders/views/CurveSlopeSlider.h"
#include "jucekorvanelib/widgets/sliders/views/TextSlider.h"

namespace Korvane::PluginCommon {

namespace DUI = JuceKorvaneLib::DeclarativeUI;
using DUI::SmartComponent;
using DUI::SShared;
using JuceKorvaneLib::XmlNode;
using JuceKorvaneLib::IButton;
using JuceKorvaneLib::ISlider;
using JuceKorvaneLib::ModulationSupport::kNoModulation;

namespace {

constexpr const char* kPanelSource = "Korvane::PluginCommon::SourcePanel";

// The suffixes of the template nodes whose parameter attributes are read,
// in the order of SourcePanel::TooltipOptions.
constexpr const char* kOptionSuffixes[] = {"Amount",   "OnOff",           "Curve",           "MinRange",
                                           "MaxRange", "Sidechain Source", "Sidechain Amount"};

// The slot name of a slot text: up to its "(" when it is an adapter form.
std::string SlotNameOf(const std::string& text)
{
    // "SetValue(1)" gives "SetValue", and a plain "SetValue" comes back unchanged. A text that
    // ends in ")" without any "(" is also returned whole.
    if (!text.empty() && text.back() == ')') {
        const std::size_t open = text.find('(');
        if (open != std::string::npos)
            return text.substr(0, open);
    }
    return text;
}

}  // namespace

// The table follows the order of TemplatePart, which is used as the index, so a new part needs its
// suffix at the same place. A value past the end gives an empty text.
const char* SourcePanel::TemplateSuffix(TemplatePart part)
{
    static const char* const kSuffixes[kNbTemplateParts] = {"Container", "OnOff",           "Name",
                                                            "Amount",    "MinRange",        "MaxRange",
                                                            "Sidechain Source", "Sidechain Amount", "Clear",
                                                            "Curve"};
    return part < kNbTemplateParts ? kSuffixes[part] : "";
}

// ------------------------------------------------------------ amount listener

SourcePanel::AmountParamListener::AmountParamListener(DUI::IParameterControllerGenerator* generator,
                                                      const std::vector<int>& ids, Callback callback)
    : IViewControlled(generator, ids, nullptr), mCallback(std::move(callback))
{
}

// Turns a parameter id back into a destination index and passes the new value on. This works
// because the ids are listed in destination order, with the position in the list being the
// destination.
void SourcePanel::AmountParamListener::UpdateViewFromModel(int paramId)
{
    // The id -1 stands for a cell without parameter and can occur many times in the list, so it
    // can't be traced to one destination.
    if (paramId == -1 || GetEntries().empty())
        return;
    // While the controller is busy (an editor being built, a preset or a
    // state being applied) the amounts move without the user: the panel
    // rebuilds its rows afterwards. An undo or redo step is no such time:
    // undoing a Clear brings its row back here.
    if (DUI::IParameterController* first = GetParameterControllerAt(0); first != nullptr && first->IsBusy())
        return;
    const int index = GetParamIdxFromId(paramId);
    if (index < 0)
        return;
    DUI::IParameterController* c = GetParameterControllerAt(static_cast<std::size_t>(index));
    if (c != nullptr && mCallback)
        mCallback(static_cast<unsigned>(index), c->GetValue());
}

// Gives no value for an index past the list, a cell without parameter or a missing controller. The
// callers replace that with kNoModulation, so such a destination counts as unassigned.
std::optional<float> SourcePanel::AmountParamListener::ValueAt(uint32_t d)
{
    if (d >= GetEntries().size() || GetEntries()[d].paramId == -1)
        return std::nullopt;
    DUI::IParameterController* c = GetParameterControllerAt(d);
    if (c == nullptr)
        return std::nullopt;
    return c->GetValue();
}

// ------------------------------------------------------------------ creation

SourcePanel* SourcePanel::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    DUI::ParamList params = JuceKorvaneLib::ModulationSupport::DeclaredList(node, title, shared);
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    // The upper bound of 255 matches the 8 bits in which the panel keeps its source index.
    const auto source =
        JuceKorvaneLib::GetRequiredAttributeValue<unsigned char>("source-index", node, style, constants, title, 255);
    const int nbDest = JuceKorvaneLib::GetRequiredAttributeValue<int>("nb-dest", node, style, constants, title, INT_MAX);
    const int nbSrc = JuceKorvaneLib::GetRequiredAttributeValue<int>("nb-src", node, style, constants, title, INT_MAX);
    std::string editorName = shared.GetRequiredAttribute("source-editor-name", node, style, title);
    // Negative counts become 0 before the cast, which would otherwise turn -1 into about four
    // billion destinations. The smart pointer frees the panel if one of the reads below throws.
    auto panel = std::make_unique<SourcePanel>(title, shared, params, source, static_cast<uint32_t>(std::max(nbDest, 0)),
                                               static_cast<uint32_t>(std::max(nbSrc, 0)), std::move(editorName));
    panel->ReadAttributes(node, shared, style, false);
    panel->ReadConnects(node, shared);
    panel->ReadTemplateOptions(node, shared);
    // From here on the caller owns the panel.
    return panel.release();
}

SourcePanel::SourcePanel(const std::string& title, SShared& shared, const DUI::ParamList& params,
                         uint8_t sourceIndex, uint32_t nbDest, uint32_t nbSrc, std::string sourceEditorName)
    : Flex(title, true),
      ModulationMatrixParamController(params.generator, this, params, nbDest, nbSrc),
      mSourceEditorName(std::move(sourceEditorName)), mSourceIndex(sourceIndex), mShared(shared)
{
    // The preset flag and the destination names are the two parameters the panel can't do without;
    // the other roles may be absent and then give the id -1.
    if (GetOrderedId(kPresetLoading) == -1 || GetOrderedId(kDestNames) == -1)
        throw CException(title + ": Missing required parameter .", kPanelSource, __LINE__);
    // The panel keeps its own copy of the names, and SetDestName changes only this copy.
    if (DUI::IParameterController* names = GetParameterControllerAt(kDestNames))
        mDestNames = names->GetItemList();
    SetAdaptToChildren(true);
    // One entry per destination, with -1 kept where there is no parameter. Leaving those out would
    // shift the later ones and break the rule that the position is the destination index.
    std::vector<int> amounts;
    amounts.reserve(nbDest);
    for (uint32_t d = 0; d < nbDest; ++d)
        amounts.push_back(CellId(kFirstAmount, d));
    mAmountListener = std::make_unique<AmountParamListener>(
        params.generator, amounts, [this](unsigned d, float value) { OnDestAmountChanged(d, value); });
}

// The editor may be gone before the panel, so the plain pointer is used only while
// mSourceEditorAlive is still set. The index is checked too, since SetSourceIndex can have changed
// it.
SourcePanel::~SourcePanel()
{
    if (mSourceEditor != nullptr && mSourceEditorAlive != nullptr && mSourceIndex < mSourceEditor->mNbSrc)
        mSourceEditor->SetListener(mSourceIndex, nullptr);
}

// Only records the connections, as their ends usually name parts of the template; ConnectRow makes
// them for each row. The first "content" child is read and later ones are passed over.
void SourcePanel::ReadConnects(const XmlNode* node, SShared& shared)
{
    for (const XmlNode* child : DUI::ElementChildren(node)) {
        if (DUI::NodeNameOf(child) != "content")
            continue;
        DUI::ParseMacroNode(
            child, shared, "connect",
            [&](const XmlNode* connect) {
                ConnectRecord r;
                r.src = shared.GetRequiredAttribute("src", connect, nullptr, "connect");
                r.signal = shared.GetRequiredAttribute("signal", connect, nullptr, "connect");
                r.dest = shared.GetRequiredAttribute("dest", connect, nullptr, "connect");
                r.slot = shared.GetRequiredAttribute("slot", connect, nullptr, "connect");
                mConnects.push_back(std::move(r));
            },
            0);
        break;
    }
}

void SourcePanel::ReadTemplateOptions(const XmlNode* node, SShared& shared)
{
    // For a panel named "Env" the first title is "Env Dest Amount". A node that is not found
    // leaves its option unset, and RegisterTooltip then does nothing for that part.
    for (std::size_t k = 0; k < kNbTooltipOptions; ++k) {
        const std::string title = GetComponentName() + " Dest " + kOptionSuffixes[k];
        if (const XmlNode* found = DUI::FindNodeByTitle(node, title, shared))
            mTemplateOptions[k] = DUI::GetParametersAttributes(found, title, shared, "param");
    }
}

// An empty mHiddenDests means that hiding is not allowed, so the list is filled only when the
// attribute says so. A second read finds it filled and keeps the flags already set.
void SourcePanel::ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared)
{
    Flex::ReadWidgetAttributes(node, styleNode, shared);
    const auto& constants = shared.mNumericConstants;
    if (JuceKorvaneLib::GetBoolAttribute("allow-hiding-dests", node, styleNode, false, constants) &&
        mHiddenDests.empty()) {
        mHiddenDests.assign(mMatrixNbDest, 0);
        RegisterSlot<void(int, int)>(
            "HideDest", std::function<void(int, int)>([this](int d, int hide) { HideDest(d, hide); }));
    }
    mHideEmptySidechain = JuceKorvaneLib::GetBoolAttribute("hide-empty-sidechain", node, styleNode, true, constants);
}

// The signal object is made on the first request for its name. Until then RefreshDests finds a
// null pointer and has nobody to tell.
bool SourcePanel::RegisterSignalImpl(const std::string& name)
{
    if (name == "NbDestUpdated") {
        if (!mNbDestUpdated) {
            mNbDestUpdated = std::make_unique<boost::signals2::signal<void(int)>>();
            RegisterSignal<void(int)>(name, mNbDestUpdated.get());
        }
        return true;
    }
    return Flex::RegisterSignalImpl(name);
}

// Slots are registered when a connection first asks for them by name; a name not known here goes
// on to Flex.
bool SourcePanel::RegisterSlotImpl(const std::string& name)
{
    if (name == "ClearModulations") {
        RegisterSlot<void()>(name, std::function<void()>([this] { ClearModulations(); }));
        return true;
    }
    if (name == "SetSourceIndex") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int index) { SetSourceIndex(index); }));
        return true;
    }
    if (name == "SetDestName") {
        RegisterSlot<void(const std::string&, int)>(
            name, std::function<void(const std::string&, int)>(
                      [this](const std::string& text, int d) { SetDestName(text, d); }));
        return true;
    }
    if (name == "HideDest") {
        // Registered by the attribute reader when hiding is allowed; asked for
        // without it, every call is logged and changes nothing.
        RegisterSlot<void(int, int)>(
            name, std::function<void(int, int)>([this](int d, int hide) { HideDest(d, hide); }));
        return true;
    }
    return Flex::RegisterSlotImpl(name);
}

// ------------------------------------------------------------------ template

std::string SourcePanel::PartName(TemplatePart part) const
{
    // Every part is found by this name, so a panel called "Env" needs children such as "Env Dest
    // Container" and "Env Dest OnOff". Renaming the panel in the markup means renaming these too.
    return GetComponentName() + " Dest " + TemplateSuffix(part);
}

// Finds the parts once and keeps plain pointers to them. Cloning later compares against these
// pointers to know what it has in hand. A missing required part throws, so no row is ever built
// from half a template.
void SourcePanel::ResolveTemplate()
{
    // Indexed by TemplatePart, so the texts cover only the required parts and those must come
    // first in the enum.
    static const char* const kMissing[] = {"[SourcePanel] No dest container found",
                                           "[SourcePanel] No dest on/off button found",
                                           "[SourcePanel] No dest label component found",
                                           "[SourcePanel] No dest amount found"};
    // Cleared first, so that a lookup that throws midway leaves no pointer from an earlier run.
    for (auto& part : mTemplate)
        part = nullptr;
    SmartComponent* container = GetChild(PartName(kContainer), false);
    if (container == nullptr)
        throw CException(kMissing[kContainer], kPanelSource, __LINE__);
    mTemplate[kContainer] = container;
    // The required parts: present, and of their kind.
    const auto required = [&](TemplatePart part, bool (*isKind)(SmartComponent*)) {
        const std::string name = PartName(part);
        SmartComponent* c = container->GetChild(name, true);
        if (c == nullptr)
            throw CException(kMissing[part], kPanelSource, __LINE__);
        if (isKind != nullptr && !isKind(c))
            throw CException("[SmartComponent] Mandatory child " + name + " was found but didn't have the expected type",
                             kPanelSource, __LINE__);
        mTemplate[part] = c;
    };
    required(kOnOff, [](SmartComponent* c) { return dynamic_cast<IButton*>(c) != nullptr; });
    required(kName, nullptr);
    required(kAmount, [](SmartComponent* c) { return dynamic_cast<ISlider*>(c) != nullptr; });
    // The optional parts: another kind counts as absent.
    const auto optional = [&](TemplatePart part, bool (*isKind)(SmartComponent*)) {
        SmartComponent* c = container->GetChild(PartName(part), true);
        // The kind is tested here because the cloning code later casts the part without asking
        // again.
        mTemplate[part] = c != nullptr && isKind(c) ? c : nullptr;
    };
    const auto isSlider = [](SmartComponent* c) { return dynamic_cast<ISlider*>(c) != nullptr; };
    optional(kMinRange, isSlider);
    optional(kMaxRange, isSlider);
    optional(kSidechainSource,
             [](SmartComponent* c) { return dynamic_cast<JuceKorvaneLib::Combobox*>(c) != nullptr; });
    optional(kSidechainAmount, isSlider);
    optional(kClear, [](SmartComponent* c) { return dynamic_cast<IButton*>(c) != nullptr; });
    optional(kCurve, [](SmartComponent* c) { return dynamic_cast<JuceKorvaneLib::CurveSlopeSlider*>(c) != nullptr; });
    // A range slider is paired with the other bound through its constrainer:
    // checked here, while the editor is built, and not at the first row
    // (which may come from a parameter change, far from any builder).
    for (const auto& [part, what] : {std::pair{kMinRange, "Min"}, std::pair{kMaxRange, "Max"}})
        if (mTemplate[part] != nullptr &&
            dynamic_cast<JuceKorvaneLib::WithParamConstrainer*>(mTemplate[part]) == nullptr)
            throw CException(std::string("[SourcePanel] ") + what +
                                 " Range Slider requires constrainer feature. (component: " +
                                 mTemplate[part]->GetComponentName() + ")",
                             kPanelSource, __LINE__);
    // The template itself is never shown as a row; Attach makes each copy visible on its own.
    container->setVisible(false);
}

// The template is resolved before the base class goes on, so bad markup fails while the editor is
// being built.
void SourcePanel::UpdateAfterChildrenLoading()
{
    ResolveTemplate();
    Flex::UpdateAfterChildrenLoading();
}

// The rows are rebuilt each time the panel is selected, and leaving it changes nothing.
void SourcePanel::SetSelected(bool selected)
{
    if (selected)
        RefreshDests();
}

// The template takes part in the base layout by being visible for just that call. It needs
// up-to-date bounds, because Attach copies them into each new row.
void SourcePanel::UpdateChildrenBounds()
{
    SmartComponent* container = mTemplate[kContainer];
    if (container != nullptr)
        container->setVisible(true);
    Flex::UpdateChildrenBounds();
    if (container != nullptr)
        container->setVisible(false);
}

// The source editor is another component found by name, so the lookup has to wait until all of
// them exist. The panel then registers as the listener for its source index; the destructor and
// SetSourceIndex take that back.
void SourcePanel::InitAfterAllGUILoaded()
{
    mSourceEditor = mShared.GetRequiredComponentAs<JuceKorvaneLib::SourceEditorBase>(
        mSourceEditorName, "source-panel", "Should be based on a Source Editor.");
    mSourceEditorAlive = mSourceEditor;
    mSourceEditor->SetListener(mSourceIndex, this);
    Flex::InitAfterAllGUILoaded();
}

// ------------------------------------------------------------------ cloning

SmartComponent* SourcePanel::Attach(SmartComponent& parent, std::unique_ptr<SmartComponent> clone,
                                    const SmartComponent& templatePart)
{
    // Bounds and attributes are copied while the clone has no parent yet, so it joins the tree
    // already looking like its template.
    clone->setBounds(templatePart.getBounds());
    clone->CopyAttributesFrom(templatePart);
    // A drawable that can't be copied gives a null pointer and is left out, without failing the
    // row.
    for (const auto& drawable : templatePart.GetExtraDrawables())
        if (auto extra = SmartComponent::CopyDrawable(drawable.get()))
            clone->AddExtraDrawable(std::move(extra));
    // Ownership passes from the smart pointer to the component tree here. The rows keep plain
    // pointers, and DeleteChild on the row's container ends their life.
    SmartComponent* c = clone.release();
    parent.addAndMakeVisible(c);
    c->setVisible(true);
    parent.AddSmartChild(c);
    c->AttachToParentRenderContext();
    return c;
}

void SourcePanel::RegisterTooltip(SmartComponent* clone, DUI::IViewControlled& view, TooltipOptions options)
{
    if (mTemplateOptions[options])
        DUI::RegisterParamTooltip(clone, view, mShared.mParamTooltipManager, *mTemplateOptions[options]);
}

SmartComponent* SourcePanel::CloneSlider(DestRow& row, SmartComponent& parent, SmartComponent& templatePart,
                                         const std::vector<int>& ids)
{
    // The reference cast throws if the part is no slider; the callers pass only parts that
    // ResolveTemplate has checked.
    auto& slider = dynamic_cast<ISlider&>(templatePart);
    const std::string name = templatePart.GetComponentName() + row.name;
    const JuceKorvaneLib::ISliderAttribute& attributes = slider;
    // View and type are taken by name from the template, so the copy behaves like it, but it is
    // bound to the ids of this row. The order of the ids matters: the first is the slider's own
    // parameter.
    std::unique_ptr<ISlider> clone(JuceKorvaneLib::CreateSliderFromNames(
        slider.GetViewName(), slider.GetComboName(), name, attributes, GetGenerator(), ids));
    // An unknown pair of view and type gives a null pointer, and the error names both to help find
    // the markup.
    if (!clone)
        throw CException("[SourcePanel] No slider of view " + slider.GetViewName() + " and type " +
                             std::string(slider.GetComboName()) + " for " + name,
                         kPanelSource, __LINE__);
    ISlider* s = clone.get();
    Attach(parent, std::move(clone), templatePart);
    RegisterTooltip(s, *s, kAmountOptions);
    if (dynamic_cast<JuceKorvaneLib::CurveSlopeSlider*>(s) != nullptr)
        RegisterTooltip(s, *s, kCurveOptions);
    if (dynamic_cast<JuceKorvaneLib::TextSlider*>(s) != nullptr) {
        // Minimum and maximum are the same kind of slider, so only the identity of the template
        // part tells which tooltip belongs to the copy.
        if (&templatePart == mTemplate[kMinRange])
            RegisterTooltip(s, *s, kMinRangeOptions);
        else if (&templatePart == mTemplate[kMaxRange])
            RegisterTooltip(s, *s, kMaxRangeOptions);
    }
    return s;
}

// Copies the template tree recursively. A part known from mTemplate becomes a live control tied to
// the row's parameter and is noted in the row; anything else becomes a plain component with its
// children copied. Names get the destination name added: "Env Dest Amount" for "Cutoff" becomes
// "Env Dest AmountCutoff", and ConnectRow finds the copies by that rule.
SmartComponent* SourcePanel::CloneTemplateComponent(DestRow& row, SmartComponent& parent,
                                                    SmartComponent& templatePart)
{
    const std::string name = templatePart.GetComponentName() + row.name;
    // Used only for the container and the plain parts. The controls make their own contents, so
    // children placed under them in the template are not copied.
    const auto cloneChildren = [&](SmartComponent& copy) {
        for (std::size_t i = 0; i < templatePart.GetChildCount(); ++i)
            if (SmartComponent* child = templatePart.GetChildAt(i))
                CloneTemplateComponent(row, copy, *child);
    };
    SmartComponent* clone = nullptr;
    if (&templatePart == mTemplate[kContainer]) {
        clone = Attach(parent, std::make_unique<SmartComponent>(name), templatePart);
        row.container = clone;
        cloneChildren(*clone);
        // Connections come last, because both ends may be children of the row and must exist by
        // then.
        ConnectRow(row);
    } else if (&templatePart == mTemplate[kClear]) {
        clone = Attach(parent, std::make_unique<IButton>(name), templatePart);
        // The clear button has no parameter. Its click goes through the shared listener to
        // OnClearClicked, which finds the row by the button's address.
        SmartComponent::AddListener(clone, &mListenerHelper);
        row.clearButton = clone;
    } else if (&templatePart == mTemplate[kOnOff]) {
        auto* button = new IButton(name, GetGenerator(), row.onOffId);
        clone = Attach(parent, std::unique_ptr<SmartComponent>(button), templatePart);
        RegisterTooltip(button, *button, kOnOffOptions);
        row.onOffButton = clone;
    } else if (&templatePart == mTemplate[kName]) {
        clone = Attach(parent, std::make_unique<SmartComponent>(name), templatePart);
        clone->SetText(row.name);
        row.nameLabel = clone;
    } else if (&templatePart == mTemplate[kAmount]) {
        clone = CloneSlider(row, parent, templatePart, {row.amountId});
        // The same listener follows the mouse on the amount slider, to show and hide the
        // modulation in the source editor.
        SmartComponent::AddListener(clone, &mListenerHelper);
        row.amountSlider = clone;
    } else if (&templatePart == mTemplate[kCurve]) {
        clone = CloneSlider(row, parent, templatePart, {row.curveId});
    } else if (&templatePart == mTemplate[kMinRange] || &templatePart == mTemplate[kMaxRange]) {
        const bool minimum = &templatePart == mTemplate[kMinRange];
        // Each slider gets its own bound first and the opposite one second. The index 1 given to
        // the constrainer below therefore means the other bound: the upper limit for the minimum
        // slider and the lower limit for the maximum slider.
        clone = CloneSlider(row, parent, templatePart,
                            minimum ? std::vector<int>{row.minId, row.maxId} : std::vector<int>{row.maxId, row.minId});
        // The template was checked for the constrainer when it was resolved.
        if (auto* constrainer = dynamic_cast<JuceKorvaneLib::WithParamConstrainer*>(clone)) {
            if (minimum)
                constrainer->SetConstrainUpperParamIdx(1);
            else
                constrainer->SetConstrainLowerParamIdx(1);
        }
        auto* slider = dynamic_cast<ISlider*>(clone);
        // Both bounds are loaded at once, so the new slider starts with its own value and with the
        // limit set by the other.
        slider->UpdateViewFromModel(row.minId);
        slider->UpdateViewFromModel(row.maxId);
    } else if (&templatePart == mTemplate[kSidechainSource]) {
        auto* box = new JuceKorvaneLib::Combobox(name, GetGenerator(), row.sidechainSourceId);
        clone = Attach(parent, std::unique_ptr<SmartComponent>(box), templatePart);
        RegisterTooltip(box, *box, kSidechainSourceOptions);
        box->UpdateViewFromModel(row.sidechainSourceId);
        row.sidechainSourceBox = clone;
    } else if (&templatePart == mTemplate[kSidechainAmount]) {
        clone = CloneSlider(row, parent, templatePart, {row.sidechainAmountId});
        row.sidechainAmountSlider = clone;
        auto* slider = dynamic_cast<ISlider*>(clone);
        // Compares the value as displayed and not the raw parameter value, since the raw value for
        // a shown zero depends on the parameter's range. AddDest later reads this visibility to
        // hide the source box as well.
        if (mHideEmptySidechain && row.sidechainAmountId != -1)
            if (DUI::IParameterController* c = slider->GetParameterController(row.sidechainAmountId))
                if (slider->GetDisplayValue(c->GetValue(), *c) == 0.0f)
                    clone->setVisible(false);
    } else {
        clone = Attach(parent, std::make_unique<SmartComponent>(name), templatePart);
        cloneChildren(*clone);
        return clone;
    }
    clone->UpdateAfterChildrenLoading();
    return clone;
}

// Makes the recorded connections for one row. Each end is judged on its own: a name found inside
// the template is taken from this row's copy, with the row name added, and any other name is
// looked up among the shared components.
void SourcePanel::ConnectRow(const DestRow& row)
{
    SmartComponent* templateContainer = mTemplate[kContainer];
    for (const ConnectRecord& c : mConnects) {
        DUI::Signals* signals = nullptr;
        DUI::Slots* slots = nullptr;
        if (templateContainer->GetChild(c.src, true) != nullptr)
            signals = row.container->GetChild(c.src + row.name, true);
        else
            signals = mShared.GetSignals(c.src);
        if (templateContainer->GetChild(c.dest, true) != nullptr)
            slots = row.container->GetChild(c.dest + row.name, true);
        else
            slots = mShared.GetSlots(c.dest);
        // An end that can't be found is logged and skipped, so one bad record does not cost the
        // row its other connections.
        if (signals == nullptr || slots == nullptr) {
            CLog::Log("gui", kLogError, "[SourcePanel] ", GetComponentName(), ": connect ", c.src, ".", c.signal,
                      " to ", c.dest, ".", c.slot, " has no ", signals == nullptr ? "source" : "destination",
                      " in row ", row.name);
            continue;
        }
        DUI::SignalConnector connector(signals, slots);
        // When both ends lie outside the template, each new row would make the same connection
        // again and the slot would run several times per signal.
        if (connector.IsConnected(c.signal, SlotNameOf(c.slot)))
            continue;
        if (!connector.Connect(c.signal, c.slot))
            CLog::Log("gui", kLogError, "[SourcePanel] ", GetComponentName(), ": can't connect ", c.src, ".",
                      c.signal, " to ", c.dest, ".", c.slot);
    }
}

// ------------------------------------------------------------------ rows

int SourcePanel::CellId(Role role) const
{
    return CellId(role, 0);
}

// Gives the parameter id of one cell for the current source. A role that the parameter list does
// not reach gives -1, which the callers treat as a missing control.
int SourcePanel::CellId(Role role, uint32_t destIndex) const
{
    if (static_cast<std::size_t>(role) >= GetOrderedIds().size())
        return -1;
    return GetCellParamId(GetOrderedId(role), mSourceIndex, destIndex);
}

JuceKorvaneLib::IUndoSystem* SourcePanel::Undo() const
{
    return mShared.mUndoSystem;
}

// The pointer leads into mRows, so it is good only until a row is added or removed.
const SourcePanel::DestRow* SourcePanel::FindRow(uint32_t destIndex) const
{
    for (const DestRow& row : mRows)
        if (row.destIndex == destIndex)
            return &row;
    return nullptr;
}

// Opens a row for one destination unless it is hidden or there is no template yet. It neither lays
// out the panel nor records an undo step; that is left to the callers.
void SourcePanel::AddDest(uint32_t destIndex, bool checkDuplicate)
{
    if (IsHidden(destIndex) || mTemplate[kContainer] == nullptr)
        return;
    DestRow row;
    row.destIndex = destIndex;
    row.amountId = CellId(kFirstAmount, destIndex);
    row.onOffId = CellId(kFirstActivated, destIndex);
    row.curveId = CellId(kFirstCurve, destIndex);
    row.minId = CellId(kFirstMinRange, destIndex);
    row.maxId = CellId(kFirstMaxRange, destIndex);
    row.sidechainSourceId = CellId(kFirstSidechain, destIndex);
    row.sidechainAmountId = CellId(kFirstSidechainAmount, destIndex);
    // Rows are compared by amount id. RefreshDests skips this check, as it has just emptied the
    // list and visits each destination once.
    if (checkDuplicate)
        for (const DestRow& existing : mRows)
            if (existing.amountId == row.amountId)
                return;
    // A destination beyond the names has no name of its own.
    row.name = destIndex < mDestNames.size() ? mDestNames[destIndex] : std::string();
    // The row is filled in while its parts are cloned and joins mRows only at the end, so a clone
    // that throws leaves no half-built entry in the list.
    CloneTemplateComponent(row, *this, *mTemplate[kContainer]);
    if (auto* button = dynamic_cast<IButton*>(row.onOffButton)) {
        // A matrix without a switch per cell leaves the button without
        // parameter: nothing to show.
        if (row.onOffId != -1)
            button->UpdateViewFromModel(row.onOffId);
        button->InitAfterAllGUILoaded();
    }
    // A source box without its amount would make no sense on its own, so it follows the slider
    // that was hidden during cloning.
    if (mHideEmptySidechain && row.sidechainSourceBox != nullptr && row.sidechainAmountSlider != nullptr &&
        !row.sidechainAmountSlider->isVisible())
        row.sidechainSourceBox->setVisible(false);
    mRows.push_back(std::move(row));
}

void SourcePanel::RemoveDest(uint32_t destIndex)
{
    if (IsHidden(destIndex))
        return;
    const auto it = std::find_if(mRows.begin(), mRows.end(),
                                 [&](const DestRow& row) { return row.destIndex == destIndex; });
    if (it == mRows.end())
        return;
    // The pointer is saved first because erasing makes the iterator invalid. Deleting the
    // container takes all controls of the row with it, so the row leaves the list before its
    // pointers go stale.
    SmartComponent* container = it->container;
    mRows.erase(it);
    DeleteChild(container);
}

// Throws away all rows and builds them again from the current amounts, in destination order. This
// also closes rows that were opened by a drop but never given an amount.
void SourcePanel::RefreshDests()
{
    for (DestRow& row : mRows)
        DeleteChild(row.container);
    mRows.clear();
    // The loop runs over the names and not over the matrix, so a destination without a name gets
    // no row here.
    for (uint32_t d = 0; d < mDestNames.size(); ++d)
        if (mAmountListener->ValueAt(d).value_or(kNoModulation) != kNoModulation)
            AddDest(d, false);
    // Sent on every rebuild with the number of rows, even when that number has not changed.
    if (mNbDestUpdated)
        (*mNbDestUpdated)(static_cast<int>(mRows.size()));
    // A panel that is not on screen skips the layout.
    if (isShowing())
        PerformLayout();
}

// Opens the row even if the amount is still at kNoModulation, so that the user can set it. A
// second drop on the same destination adds nothing.
void SourcePanel::ModulationDropped(uint32_t destIndex)
{
    AddDest(destIndex, true);
    PerformLayout();
}

void SourcePanel::EditorHidden()
{
    // The indices are collected first because RemoveDest erases from mRows, which must not happen
    // while the loop runs over it.
    std::vector<uint32_t> unassigned;
    for (const DestRow& row : mRows)
        if (mAmountListener->ValueAt(row.destIndex).value_or(kNoModulation) == kNoModulation)
            unassigned.push_back(row.destIndex);
    for (const uint32_t d : unassigned)
        RemoveDest(d);
    if (!unassigned.empty())
        PerformLayout();
}

// Opens a row when an amount moves away from kNoModulation and none is open yet. Moving back to
// kNoModulation does not close the row, so a slider dragged through that value does not vanish
// under the mouse.
void SourcePanel::OnDestAmountChanged(unsigned destIndex, float value)
{
    if (value == kNoModulation || FindRow(destIndex) != nullptr)
        return;
    ModulationDropped(destIndex);
    // The first function repeats the step and the second takes it back. Both work with the
    // destination index and not with the row, which may have been rebuilt by then.
    if (JuceKorvaneLib::IUndoSystem* undo = Undo())
        undo->AddLambdaChange(
            [this, destIndex] {
                ModulationDropped(destIndex);
                return true;
            },
            [this, destIndex] {
                RemoveDest(destIndex);
                PerformLayout();
                return true;
            },
            "");
}

void SourcePanel::OnClearClicked(SmartComponent* button)
{
    const auto it = std::find_if(mRows.begin(), mRows.end(),
                                 [&](const DestRow& row) { return row.clearButton == button; });
    if (it == mRows.end())
        return;
    // Copied out because the row is gone by the time the undo functions run.
    const uint32_t destIndex = it->destIndex;
    ResetParamToCentre(it->amountId);
    // The button is still in the middle of its own click, and RemoveDest would delete it. The
    // message puts the removal off until the click has been handled.
    postMessage(new RemoveDestMessage(destIndex));
    if (JuceKorvaneLib::IUndoSystem* undo = Undo())
        undo->AddLambdaChange(
            [this, destIndex] {
                RemoveDest(destIndex);
                PerformLayout();
                // The undo function below has no work: the amount is restored as a parameter
                // change, and OnDestAmountChanged opens the row again.
                return true;
            },
            [] { return true; }, "Removed modulation assignation");
}

void SourcePanel::handleMessage(const juce::Message& message)
{
    // The row may have gone between posting and arrival, for example through a rebuild; RemoveDest
    // then finds nothing and returns.
    if (const auto* remove = dynamic_cast<const RemoveDestMessage*>(&message)) {
        RemoveDest(remove->mDestIndex);
        PerformLayout();
    }
}

void SourcePanel::ListenerHelper::onSmartComponentClicked(SmartComponent* component)
{
    // Clear buttons and amount sliders share this listener, so the kind of component decides
    // whether a click means clear.
    if (dynamic_cast<IButton*>(component) != nullptr)
        mPanel.OnClearClicked(component);
}

void SourcePanel::ListenerHelper::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (mPanel.mSourceEditor == nullptr || dynamic_cast<ISlider*>(component) == nullptr)
        return;
    // The slider is matched by address to find its destination. Without an amount parameter there
    // is no modulation to show.
    for (const DestRow& row : mPanel.mRows)
        if (row.amountSlider == component && row.amountId != -1) {
            mPanel.mSourceEditor->ShowDestModulation(row.destIndex, mPanel.mSourceIndex,
                                                     static_cast<uint32_t>(row.amountId));
            return;
        }
}

void SourcePanel::ListenerHelper::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    if (mPanel.mSourceEditor == nullptr || dynamic_cast<ISlider*>(component) == nullptr)
        return;
    for (const DestRow& row : mPanel.mRows)
        if (row.amountSlider == component) {
            mPanel.mSourceEditor->HideDestModulation(row.destIndex);
            return;
        }
}

// ------------------------------------------------------------------ slots

void SourcePanel::ClearModulations()
{
    // The undo system may be absent, so each use of it is guarded; the clearing itself does not
    // depend on it.
    JuceKorvaneLib::IUndoSystem* undo = Undo();
    if (undo != nullptr)
        undo->BeginTransaction("Clear all modulations", true);
    // Changing the amounts does not disturb this loop: OnDestAmountChanged finds the row still
    // open for each of them and returns without touching mRows.
    for (const DestRow& row : mRows)
        ResetParamToCentre(row.amountId);
    RefreshDests();
    if (undo != nullptr) {
        // The amounts are restored as parameter changes within the same transaction, so the
        // function added here only has to rebuild the rows when the step is repeated.
        undo->AddLambdaChange(
            [this] {
                RefreshDests();
                return true;
            },
            [] { return true; }, "");
        undo->EndTransaction(false);
    }
}

void SourcePanel::SetSourceIndex(int index)
{
    const auto newIndex = static_cast<uint8_t>(index & 0xff);
    if (mSourceEditor != nullptr) {
        // The old registration is removed while mSourceIndex still holds the old value; afterwards
        // it could not be found again.
        mSourceEditor->SetListener(mSourceIndex, nullptr);
        mSourceEditor->SetListener(static_cast<uint32_t>(index), this);
    }
    mSourceIndex = newIndex;
    // CellId reads mSourceIndex, so the listener can be pointed at the new source's amounts only
    // after the index has changed. The number of entries stays the same, and with it the link
    // between position and destination.
    for (uint32_t d = 0; d < mAmountListener->GetEntries().size(); ++d)
        mAmountListener->SetParamIdAt(d, CellId(kFirstAmount, d));
    RefreshDests();
}

void SourcePanel::SetDestName(const std::string& name, int destIndex)
{
    // The cast turns a negative index into a very large one, so a single comparison catches both
    // ends.
    if (static_cast<unsigned>(destIndex) >= mDestNames.size()) {
        CLog::Log("gui", kLogError, "[SourcePanel] Slot ", "SetDestName", "used with an invalid index ", destIndex);
        return;
    }
    mDestNames[static_cast<std::size_t>(destIndex)] = name;
    // Only the label of an open row changes. The row keeps its old name, because the names of its
    // cloned components were made from it.
    for (DestRow& row : mRows)
        if (row.destIndex == static_cast<uint32_t>(destIndex) && row.nameLabel != nullptr) {
            row.nameLabel->SetText(name);
            row.nameLabel->repaint();
        }
}

void SourcePanel::HideDest(int destIndex, int hide)
{
    // Only a destination of the matrix has a flag, and only while hiding is
    // allowed.
    if (mHiddenDests.empty() || destIndex < 0 || static_cast<std::size_t>(destIndex) >= mHiddenDests.size()) {
        CLog::Log("gui", kLogError, "[SourcePanel] ", GetComponentName(), ": HideDest destination ", destIndex,
                  mHiddenDests.empty() ? " ignored: hiding destinations is not allowed"
                                       : " ignored: out of range",
                  " (", mHiddenDests.size(), " destinations)");
        return;
    }
    // Only sets the flag and stores the low byte of the argument. A row that is already open stays
    // until the next rebuild, where AddDest passes over the hidden destination.
    mHiddenDests[static_cast<std::size_t>(destIndex)] = static_cast<uint8_t>(hide & 0xff);
}

// ------------------------------------------------------------------ model

void SourcePanel::OnPresetLoading(bool loading)
{
    // Nothing is done when loading starts; one rebuild at the end picks up all the amounts
    // together.
    if (!loading)
        RefreshDests();
}

void SourcePanel::UpdateViewFromModel(int paramId)
{
    ModulationMatrixParamController::UpdateViewFromModel(paramId);
}

}  // namespace Korvane::PluginCommon
