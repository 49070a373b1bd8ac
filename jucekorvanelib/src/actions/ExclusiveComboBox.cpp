/*
 * Keeps the values held by a set of parameters from being picked again, by disabling the matching
 * items in the attached comboboxes. Create gathers the parameters, the comboboxes and the values
 * exempt from this. On a parameter update, UpdateViewFromModel frees the item that parameter held
 * before and blocks the new one, using mCurrentIndex to remember the last index per parameter. The
 * value index serves directly as the item position, which is why the parameters must have equal
 * numbers of values.
 */
#include "jucekorvanelib/actions/ExclusiveComboBox.h"

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "basictools/CException.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kExclusiveComboBoxSource = "jucekorvanelib/src/actions/ExclusiveComboboxValue";

}  // namespace

ISmartComponentListener* ExclusiveComboboxValue::Create(const XmlNode* node, const std::string& title,
                                                        SShared& shared)
{
    auto action = std::make_unique<ExclusiveComboboxValue>(
        title, shared.mControllerGenerator, Actions::ReadParamAttributes(node, shared, title).List());
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        const std::string name = DeclarativeUI::NodeNameOf(child);
        if (name == "combobox") {
            const auto target = Actions::OwnText(child, "title", shared);
            if (!target)
                throw CException("Attribute (title) required not defined", kExclusiveComboBoxSource, 84);
            SmartComponent* component = Actions::FindComponent(shared, *target);
            if (component == nullptr)
                throw CException("The ExclusiveComboboxValue target component " + *target + " has not been found.",
                                 kExclusiveComboBoxSource, 89);
            action->AddCombobox(component);
        } else if (name != "multiple_params") {
            // A multiple_params element is let through without action here; another unknown
            // element stops the creation.
            throw CException("[ExclusiveComboboxValue] Unknown node " + name,
                             "Korvane::JuceKorvaneLib::ExclusiveComboboxValue::Create", 97);
        }
    }
    if (auto values = Actions::OwnValue(node, "non-excl-values")) {
        std::vector<std::string> pieces;
        SplitString(*values, pieces, ",", false);
        for (const std::string& piece : pieces)
            action->AddNonExclusiveValue(Actions::PlainInt(piece));
    }
    return action.release();
}

ExclusiveComboboxValue::ExclusiveComboboxValue(const std::string& title,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const std::vector<int32_t>& paramIds)
    : IViewControlled(generator, std::vector<int>(paramIds.begin(), paramIds.end()), nullptr),
      ISmartComponentListener(title)
{
    int first = -1;
    for (int32_t id : paramIds) {
        // -1 means nothing held yet, so the first update frees no item. The keys also form the
        // list of parameters the action reacts to.
        mCurrentIndex[id] = -1;
        const int items = GetParameterController(id)->GetNbValues();
        if (first == -1)
            first = items;
        else if (items != first)
            throw CException("[ExclusiveComboboxValue] Not all the parameters have the same number of items",
                             "Korvane::JuceKorvaneLib::ExclusiveComboboxValue::ExclusiveComboboxValue", 22);
    }
}

ExclusiveComboboxValue::~ExclusiveComboboxValue()
{
    for (const Target& t : mComboboxes)
        if (t.component != nullptr && IsWatching(t.component))
            SmartComponent::RemoveListener(t.component, this);
}

void ExclusiveComboboxValue::AddCombobox(SmartComponent* component)
{
    // A component that is not a Combobox is ignored without an error and not listened to.
    auto* flags = dynamic_cast<Combobox*>(component);
    if (flags == nullptr)
        return;
    mComboboxes.push_back(Target{component, flags});
    SmartComponent::AddListener(component, this);
}

void ExclusiveComboboxValue::UpdateViewFromModel(int paramId)
{
    const auto current = mCurrentIndex.find(paramId);
    if (current == mCurrentIndex.end())
        return;
    DeclarativeUI::IParameterController* c = GetParameterController(paramId);
    const int32_t held = c->GetValueIndex();
    // An exempt value is still written to the comboboxes below, but as enabled.
    const bool exclusive = mNonExclusiveValues.count(held) == 0;
    for (const Target& t : mComboboxes) {
        if (t.component == nullptr)
            continue;
        const int n = t.flags->GetNbItemFlags();
        // The old item is freed before the new one is set: when the index has not changed, the
        // reverse order would leave a held item enabled. Going from 2 to 5 enables 2 and disables
        // 5, as far as the combobox has those items.
        if (current->second >= 0 && current->second < n)
            t.flags->SetItemFlagDisabled(current->second, false);
        if (held >= 0 && held < n)
            t.flags->SetItemFlagDisabled(held, exclusive);
    }
    current->second = held;
}

void ExclusiveComboboxValue::onSmartComponentDeleted(SmartComponent* component)
{
    // Both pointers of the entry lead to the same object, so they are cleared together; the entry
    // stays and is skipped by its null component.
    for (Target& t : mComboboxes)
        if (t.component == component)
            t = Target{};
}

}  // namespace Korvane::JuceKorvaneLib
