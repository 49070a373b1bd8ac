/*
 * Keeps a twelve-note mask, twelve weights and an optional scale selection in step with the
 * widgets that show them. Construction resolves the parameters and the list of scales;
 * UpdateAfterChildrenLoading then binds the child widgets, which must exist by that time. Clicks
 * and drags come in through the listener methods, which update mNoteOn and mCustomWeights and
 * write the mask to the data parameter. In the other direction, UpdateViewFromModel turns
 * parameter values back into button and slider states. mNoteOn and mCustomWeights hold the custom
 * scale, and showing a predefined one does not overwrite them.
 */
#include "jucekorvanelib/widgets/buttons/Scales.h"

#include <algorithm>

#include "basictools/CException.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Midi/MidiNoteNames.h"
#include "jucekorvanelib/widgets/buttons/ButtonBase.h"
#include "jucekorvanelib/widgets/sliders/Sliders.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kScalesSource = "jucekorvanelib/src/widgets/Scales";
// Slider weights are read as steps 0 to 5, while the weights of a ScaleEntry run from 1 to 6. Code
// that moves between the two has to account for that offset of one.
constexpr int kWeightSteps = 6;

// Bit i of the mask and character i of the weights both belong to the note i semitones above the
// root. Major is 2741 = 1 + 4 + 16 + 32 + 128 + 512 + 2048, which means notes 0, 2, 4, 5, 7, 9 and
// 11.
struct NamedScale
{
    const char* name;
    uint16_t mask;
    const char* weights;
};

// Some entries share a mask and differ only in their weights, such as Phrygian and Acid Trap Style
// with 1451, so a mask alone does not identify a scale. Each weight string needs twelve digits,
// because FindPredefinedScale reads that many without checking the length.
constexpr NamedScale kScales[] = {
    {"Chromatic", 4095, "666666666666"},          {"Major", 2741, "613142141213"},
    {"Natural Minor", 1453, "613412143131"},      {"Harmonic Minor", 2477, "613412143113"},
    {"Melodic Minor", 2733, "612412141313"},      {"Lydian", 2773, "612141441212"},
    {"Mixolydian", 1717, "612143141241"},         {"Dorian", 1709, "612412141431"},
    {"Phrygian", 1451, "641412142131"},           {"Locrian", 1387, "641412412131"},
    {"Major Pentatonic", 661, "614151151411"},    {"Minor Pentatonic", 1193, "611514151141"},
    {"Blues", 1257, "611514351143"},              {"Fifth", 129, "611111161111"},
    {"Acid Trap Style", 1451, "651412152141"},    {"Pentacidic", 1187, "651113151151"},
    {"All About The Bass", 1451, "631312132131"}, {"Fifth Cruiser", 1449, "611214154141"},
    {"Acid Dreams", 1741, "612211231251"},        {"Wonky Acid", 521, "611511111511"},
    {"Diminished", 585, "611411411411"},          {"Desert", 1203, "641154121141"},
    {"Maj/Min", 1177, "611541131141"},            {"BlueAcid", 1725, "612332141341"},
    {"Asian Penta", 661, "616151151511"},         {"Contrasting Minor", 1453, "612512152131"},
    {"Oriental", 1741, "614211241421"},           {"Japanese Thriller", 397, "614311143111"},
    {"Swinggity", 1257, "611514541121"},
};

}  // namespace

bool FindPredefinedScale(const std::string& name, ScaleEntry& out)
{
    // The name must match exactly, including case and spaces. When nothing matches, out is left
    // untouched.
    for (const NamedScale& s : kScales)
        if (name == s.name) {
            out.mask = s.mask;
            // The digits are characters, so subtracting '0' gives the number: '6' becomes 6.
            for (int i = 0; i < 12; ++i)
                out.weights[static_cast<std::size_t>(i)] = static_cast<uint8_t>(s.weights[i] - '0');
            return true;
        }
    return false;
}

Scales::Scales(const std::string& name, const XmlNode* node, DeclarativeUI::SShared& shared,
               const DeclarativeUI::ParamList& params)
    : SmartComponent(name), IViewControlledWithParamList(shared.mControllerGenerator, this, params),
      ISmartComponentListener(name)
{
    mNoteOn.fill(true);
    // The scale data is the one parameter the widget cannot do without.
    CheckRequiredParam(0);
    mDataId = GetOrderedId(0);
    // One value for each combination of twelve notes: 2 to the power of 12 is 4096.
    if (GetParamNbValues(mDataId) != 4096)
        throw CException("[Scales] : ScaleData parameter has not a valid size.", kScalesSource, __LINE__);
    // Without a selection parameter mSelectionId stays -1 and the scale list stays empty, so the
    // widget edits just the one custom scale.
    if (GetOrderedId(1) == -1)
        return;
    mSelectionId = GetOrderedId(1);
    const XmlNode* style = shared.GetStyle(node);
    // An explicit list of names takes precedence over the items of the selection parameter. Its
    // order matters, because a selection index is used directly as a position in mScaleList.
    if (const XmlAttribute* a = FindAttribute("scales-to-use", node, style)) {
        const std::string text =
            shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
        SplitString(text, mScaleNames, ",", false);
    }
    // "Custom" is left out because it has no predefined data. An index past the end of mScaleList
    // is what stands for the custom scale, so this works with "Custom" as the last item.
    if (mScaleNames.empty())
        for (const std::string& item : GetParamItemList(mSelectionId))
            if (item != "Custom")
                mScaleNames.push_back(item);
    for (const std::string& scaleName : mScaleNames) {
        ScaleEntry entry;
        // An unknown name stops construction; skipping it would shift all later scales against
        // their selection indices.
        if (!FindPredefinedScale(scaleName, entry))
            throw CException("[Scales] : Scale " + scaleName + " does not exist", kScalesSource, __LINE__);
        mScaleList.push_back(entry);
    }
}

Scales::~Scales()
{
    // Entries can be null when the children were never bound or after onSmartComponentDeleted has
    // cleared the array.
    for (ButtonBase* b : mNoteButtons)
        if (b != nullptr)
            RemoveListener(b, this);
    for (ISlider* s : mWeightSliders)
        RemoveListener(s, this);
}

namespace {

// Walks the tree depth first and appends bars in the order it meets them. That order decides which
// note a slider belongs to, since sliders, unlike the note buttons, are not looked up by name.
void CollectBars(SmartComponent& parent, std::vector<ISlider*>& out)
{
    for (std::size_t i = 0; i < parent.GetChildCount(); ++i) {
        SmartComponent* child = parent.GetChildAt(i);
        if (child == nullptr)
            continue;
        if (auto* bar = dynamic_cast<SoftBar*>(child))
            out.push_back(bar);
        CollectBars(*child, out);
    }
}

}  // namespace

void Scales::UpdateAfterChildrenLoading()
{
    const std::string name = GetComponentName();
    for (int i = 0; i < 12; ++i) {
        // The note buttons are found by name: the widget's own name, an underscore and the pitch
        // class name. All twelve are mandatory.
        const std::string childName = name + "_" + kPitchClassNames[i];
        // A missing note child is no button either.
        auto* button = dynamic_cast<ButtonBase*>(GetChild(childName, true));
        if (button == nullptr)
            throw CException("[Scales] : component " + childName + " is not a button.", kScalesSource, __LINE__);
        mNoteButtons[static_cast<std::size_t>(i)] = button;
        AddListener(button, this);
    }
    // Cleared first because CollectBars only appends; a second run would otherwise list each
    // slider twice and fail the count below.
    mWeightSliders.clear();
    CollectBars(*this, mWeightSliders);
    // Weights are optional, but a partial set is refused, since slider j is paired with note j.
    if (!mWeightSliders.empty()) {
        if (mWeightSliders.size() != 12)
            throw CException("[Scales] : if using weights, 12 weight sliders must be defined", kScalesSource, __LINE__);
        for (ISlider* s : mWeightSliders) {
            // The entries are tested for emptiness before index 0 is used; a slider without a
            // parameter gets -1 and is rejected with the same message as one with the wrong number
            // of steps.
            const int id = s->GetEntries().empty() ? -1 : s->GetParamIdFromIdx(0);
            if (id == -1 || !s->IsParamDiscrete(id) || s->GetParamNbValues(id) != kWeightSteps)
                throw CException("[Scales] : weights sliders must use a discrete parameter with " +
                                     std::to_string(kWeightSteps) + " values",
                                 kScalesSource, __LINE__);
            AddListener(s, this);
        }
    }
    // Loads the stored mask into mNoteOn, and into the buttons if no predefined scale is selected.
    UpdateViewFromModel(mDataId);
}

void Scales::UpdateViewFromModel(int paramId)
{
    // Returns the position in mScaleList, or -1 for the custom scale. With five selection values
    // and four scales, 1.0 gives 5, clamped to 4, which is past the list and therefore custom; 0.5
    // gives 2.5 and so scale 2.
    auto selectedIndex = [&]() -> int {
        if (!HasSelection())
            return -1;
        const int k = GetParameterController(mSelectionId)->GetNbValues() > 0
                          ? std::clamp(static_cast<int>(GetParameterController(mSelectionId)->GetValue() *
                                                        static_cast<float>(GetParamNbValues(mSelectionId))),
                                       0, GetParamNbValues(mSelectionId) - 1)
                          : 0;
        return k < static_cast<int>(mScaleList.size()) ? k : -1;
    };
    auto setButton = [&](int i, bool on) {
        if (ButtonBase* b = mNoteButtons[static_cast<std::size_t>(i)])
            b->SetToggleState(on);
    };
    if (paramId == mDataId) {
        const int n = GetParamNbValues(mDataId);
        const int mask = std::clamp(static_cast<int>(GetParameterController(mDataId)->GetValue() * static_cast<float>(n)),
                                    0, n - 1);
        // The root is on whatever bit 0 of the stored mask says, which is why the loop below
        // starts at 1.
        mNoteOn[0] = true;
        setButton(0, true);
        for (int i = 1; i < 12; ++i)
            mNoteOn[static_cast<std::size_t>(i)] = ((mask >> i) & 1) != 0;
        // While a predefined scale is on display the buttons belong to it, so a new mask is only
        // remembered in mNoteOn and appears once the custom scale is selected.
        if (selectedIndex() == -1)
            for (int i = 1; i < 12; ++i)
                setButton(i, mNoteOn[static_cast<std::size_t>(i)]);
    } else if (HasSelection() && paramId == mSelectionId) {
        const int k = selectedIndex();
        if (k != -1) {
            const ScaleEntry& e = mScaleList[static_cast<std::size_t>(k)];
            for (int i = 0; i < 12; ++i)
                setButton(i, ((e.mask >> i) & 1) != 0);
            // Maps weights 1 to 6 to normalized values 0 to 1: a weight of 3 gives 2 * 0.2 = 0.4,
            // and 6 gives 1.0.
            for (std::size_t j = 0; j < mWeightSliders.size() && j < 12; ++j)
                mWeightSliders[j]->SetNormalizedValue(static_cast<float>(e.weights[j] - 1) * 0.2f);
        } else {
            // Back to the custom scale, restored from mNoteOn and mCustomWeights. These weights
            // are already 0 to 5, so nothing is subtracted before the scaling.
            for (int i = 0; i < 12; ++i)
                setButton(i, mNoteOn[static_cast<std::size_t>(i)]);
            if (!GetParameterControllerAt(0)->IsStateChanging())
                for (std::size_t j = 0; j < mWeightSliders.size() && j < 12; ++j)
                    mWeightSliders[j]->SetNormalizedValue(static_cast<float>(mCustomWeights[j]) * 0.2f);
        }
    }
    repaint();
}

int Scales::NoteIndexOf(const SmartComponent* component) const
{
    for (int i = 0; i < 12; ++i)
        if (mNoteButtons[static_cast<std::size_t>(i)] == component)
            return i;
    return -1;
}

void Scales::WriteMask()
{
    int mask = 0;
    for (int i = 0; i < 12; ++i)
        if (mNoteOn[static_cast<std::size_t>(i)])
            mask |= 1 << i;
    // Dividing by 4095 lets the full mask reach 1.0. UpdateViewFromModel multiplies by 4096 and
    // truncates, which gives back the same mask: 2741 / 4095 * 4096 is about 2741.67, so 2741, and
    // 4095 yields 4096, which is clamped to 4095.
    SetParamValue(mDataId, static_cast<float>(mask) / 4095.0f, true);
}

void Scales::ReadCustomState()
{
    // Takes over what the widgets show, not what the parameter holds, so that a displayed scale
    // can serve as the starting point for a custom one.
    for (int i = 0; i < 12; ++i)
        if (ButtonBase* b = mNoteButtons[static_cast<std::size_t>(i)])
            mNoteOn[static_cast<std::size_t>(i)] = b->GetToggleState();
    for (std::size_t j = 0; j < mWeightSliders.size() && j < 12; ++j) {
        ISlider* s = mWeightSliders[j];
        const float v = s->GetSliderValue(s->GetParamIdFromIdx(0));
        // Inverse of the 0.2 scaling: 0.4 * 6 = 2.4 gives step 2, and 1.0 gives 6, which the clamp
        // limits to 5.
        mCustomWeights[j] = static_cast<uint8_t>(std::clamp(static_cast<int>(v * kWeightSteps), 0, kWeightSteps - 1));
    }
}

void Scales::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    const int note = NoteIndexOf(component);
    // With no selection, mNoteOn already matches the other buttons, so only the clicked note has
    // to be copied before the mask is written.
    if (note != -1 && !HasSelection()) {
        mNoteOn[static_cast<std::size_t>(note)] = mNoteButtons[static_cast<std::size_t>(note)]->GetToggleState();
        WriteMask();
        return;
    }
    // A component that is not a slider casts to null, which is not found among the collected
    // sliders, so clicks from elsewhere are ignored below.
    const bool weight =
        std::find(mWeightSliders.begin(), mWeightSliders.end(), dynamic_cast<ISlider*>(component)) !=
        mWeightSliders.end();
    if (note == -1 && !weight)
        return;
    // The custom value of 1.0 maps to the highest selection index, which counts as custom as long
    // as mScaleList has fewer entries than the parameter has values.
    if (HasSelection())
        SetParamValue(mSelectionId, mCustomSelectionValue, false);
    ReadCustomState();
    WriteMask();
}

void Scales::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    if (HasSelection())
        return;
    const int pressed = NoteIndexOf(component);
    if (pressed != -1) {
        const juce::Point<int> p = event.getScreenPosition();
        // During a drag JUCE keeps sending events to the component that was pressed, so the button
        // now under the pointer has to be looked up by screen position.
        juce::Component* under = juce::Desktop::getInstance().findComponentAt(p);
        const int other = NoteIndexOf(dynamic_cast<SmartComponent*>(under));
        const bool state = mNoteButtons[static_cast<std::size_t>(pressed)]->GetToggleState();
        // Dragging spreads the state of the pressed button over the others. A button already in
        // that state is skipped, so the parameter is not written on each mouse move.
        if (other != -1 && other != pressed &&
            mNoteButtons[static_cast<std::size_t>(other)]->GetToggleState() != state) {
            mNoteOn[static_cast<std::size_t>(other)] = state;
            WriteMask();
        }
        return;
    }
    for (std::size_t j = 0; j < mWeightSliders.size() && j < 12; ++j)
        if (mWeightSliders[j] == component) {
            ISlider* s = mWeightSliders[j];
            const float v = s->GetSliderValue(s->GetParamIdFromIdx(0));
            mCustomWeights[j] = static_cast<uint8_t>(std::clamp(static_cast<int>(v * kWeightSteps), 0, kWeightSteps - 1));
        }
}

void Scales::onSmartComponentDeleted(SmartComponent*)
{
    mNoteButtons.fill(nullptr);
}

DeclarativeUI::ParamList ReadScalesParamList(const XmlNode* node, const std::string& name,
                                             DeclarativeUI::SShared& shared)
{
    DeclarativeUI::ParametersAttributes attributes = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    // Read before the attributes are moved into the list on the next line.
    const int mainId = attributes.mainId;
    DeclarativeUI::ParamList list(std::move(attributes));
    // Entries without a title keep their place with an empty one.
    list.names.resize(list.ids.size());
    if (std::find(list.names.begin(), list.names.end(), Scales::kScaleDataName) == list.names.end()) {
        // A main "param" attribute becomes the scale data at the front. Names and ids get their
        // insertions at the same index, because the two lists are matched by position.
        if (node != nullptr && node->first_attribute("param") != nullptr) {
            list.names.insert(list.names.begin(), Scales::kScaleDataName);
            list.ids.insert(list.ids.begin(), mainId);
        } else if (!list.names.empty() && list.names.front().empty()) {
            list.names.front() = Scales::kScaleDataName;
        }
    }
    // Collects the remaining titles once each, in order of first appearance: "user-scale-data",
    // "a", "b", "a" leaves "a", "b".
    std::vector<std::string> others;
    for (const std::string& title : list.names)
        if (title != Scales::kScaleDataName && std::find(others.begin(), others.end(), title) == others.end())
            others.push_back(title);
    list.expectedNames = std::move(others);
    return list.WithParamNames({Scales::kScaleDataName});
}

Scales* CreateScalesFromXML(const std::string& name, const XmlNode* node, DeclarativeUI::SShared& shared)
{
    // The caller receives ownership of the raw pointer.
    return new Scales(name, node, shared, ReadScalesParamList(node, name, shared));
}

}  // namespace Korvane::JuceKorvaneLib
