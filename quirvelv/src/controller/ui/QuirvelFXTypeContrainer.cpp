/*
 * Watches the type parameters of three effect slots and sends each slot's selector the items to
 * disable or enable. The constructor binds the parameters by role name, registers one signal per
 * slot and looks up the item positions, throwing if one is missing. After that, each model change
 * recomputes the whole state from the current values, so nothing is remembered between calls.
 */
#include "ui/QuirvelFXTypeContrainer.h"

#include <algorithm>
#include <vector>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "ui/ProductScreenNames.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSource = "QuirvelFxTypeContrainer";

const std::vector<std::string>& RoleNames()
{
    static const std::vector<std::string> names(Quirvel::ProductScreenNames::kFXTypeParams.begin(),
                                                Quirvel::ProductScreenNames::kFXTypeParams.end());
    return names;
}

// Matches the whole text and returns the first position, or -1 when the item is absent.
int32_t PositionOf(const std::vector<std::string>& texts, const std::string& item)
{
    const auto found = std::find(texts.begin(), texts.end(), item);
    return found == texts.end() ? -1 : static_cast<int32_t>(found - texts.begin());
}

}  // namespace

ISmartComponentListener* QuirvelFXTypeContrainer::Create(const XmlNode* node, const std::string& title,
                                                         SShared& shared)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared));
    return new QuirvelFXTypeContrainer(title, shared.mControllerGenerator, list);
}

QuirvelFXTypeContrainer::QuirvelFXTypeContrainer(const std::string& title,
                                                 DeclarativeUI::IParameterControllerGenerator* generator,
                                                 const DeclarativeUI::ParamList& list)
    : IViewControlledWithParamList(generator, nullptr, list.WithParamNames(RoleNames())),
      ISmartComponentListener(title)
{
    // The signals are members of this object, so the registered pointers are valid only as long as
    // it lives.
    for (std::size_t slot = 0; slot < kSlots; ++slot)
        RegisterSignal<void(int, int)>(Quirvel::ProductScreenNames::kFXTypeSignals[slot], &mSetDisabled[slot]);
    FindItems();
}

// A role without a parameter is searched in an empty list and so ends in the 'Reverb' exception.
// The positions from the last list are the ones kept and are compared with every slot's type, so
// the three lists must have these items at the same places.
void QuirvelFXTypeContrainer::FindItems()
{
    static const std::vector<std::string> kNone;
    for (std::size_t role = 0; role < kSlots; ++role) {
        const int id = GetOrderedId(role);
        // Internal parameters read negative: only -1 is no parameter.
        const std::vector<std::string>& texts = id != -1 ? GetParamItemList(id) : kNone;
        mDelay = mReverb = mMultiComp = -1;
        mReverb = PositionOf(texts, "Reverb");
        mDelay = PositionOf(texts, "Delay");
        mMultiComp = PositionOf(texts, "Multi Comp");
        const std::string slot = std::to_string(role);
        if (mReverb < 0)
            throw CException("Can't find item 'Reverb' inside FX" + slot + " Type enum ", kSource, 45);
        if (mDelay < 0)
            throw CException("Can't find item 'Delay' inside FX" + slot + " Type enum ", kSource, 48);
        if (mMultiComp < 0)
            throw CException("Can't find item 'Multi Comp' inside FX" + slot + " Type enum ", kSource, 51);
    }
}

// The -1 for an absent parameter equals no item, as the positions found are 0 or higher.
int32_t QuirvelFXTypeContrainer::TypeIndexOf(std::size_t slot)
{
    const int id = GetOrderedId(slot);
    if (id == -1)
        return -1;
    DeclarativeUI::IParameterController* controller = GetParameterController(id);
    return controller->GetValueIndex();
}

// The changed id does not matter, because one slot's change can free or block an item in the
// others.
void QuirvelFXTypeContrainer::UpdateViewFromModel(int /*paramId*/)
{
    std::array<int32_t, kSlots> types{};
    for (std::size_t slot = 0; slot < kSlots; ++slot)
        types[slot] = TypeIndexOf(slot);
    for (const int32_t item : {mDelay, mReverb, mMultiComp}) {
        // The last slot holding the item wins.
        int holder = -1;
        for (std::size_t slot = 0; slot < kSlots; ++slot)
            if (types[slot] == item)
                holder = static_cast<int>(slot);
        // Zeros are sent too, since they lift an earlier block. If Delay is item 4 and the types
        // are 4, 1 and 4, the holder is slot 2: slots 0 and 1 get (4, 1) and slot 2 gets (4, 0).
        // With no holder all three get 0.
        for (std::size_t slot = 0; slot < kSlots; ++slot)
            mSetDisabled[slot](item, holder >= 0 && holder != static_cast<int>(slot) ? 1 : 0);
    }
}

}  // namespace Korvane::JuceKorvaneLib
