/*
 * Derives one integer signal for the editor from several bound parameters, once for the
 * tempo-synced rate of an effect and once for the resonance control of an oscillator filter.
 * Construction binds the parameters in a fixed role order and looks up the type values by their
 * text, so a value list lacking one of those texts throws. An update ignores which parameter
 * changed, reads the type at role 0 and then consults only the preset or filter role that belongs
 * to that type. No result is kept between updates.
 */
#include "ui/QuirvelSignalActions.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "ui/ProductScreenNames.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kFxSource = "QuirvelFXSyncedRates";
constexpr const char* kOscSource = "QuirvelOscDisableReso";

template <std::size_t N>
std::vector<std::string> Names(const std::array<const char*, N>& names)
{
    return {names.begin(), names.end()};
}

// The position of `item` among the value texts of the first bound parameter;
// a missing text fails the build.
int32_t FindItem(DeclarativeUI::IViewControlledWithParamList& view, const std::string& item,
                 const std::string& enumName, const char* source)
{
    // Gives the reference below an empty list to bind to, so a missing parameter ends in the same
    // exception as a missing text.
    static const std::vector<std::string> kNone;
    // Internal parameters read negative: only -1 is no parameter.
    const int id = view.GetOrderedId(0);
    const std::vector<std::string>& texts = id != -1 ? view.GetParamItemList(id) : kNone;
    const auto found = std::find(texts.begin(), texts.end(), item);
    if (found == texts.end())
        throw CException("Can't find item '" + item + "' inside " + enumName + " enum ", source, __LINE__);
    return static_cast<int32_t>(found - texts.begin());
}

// Returns the current value index of the parameter at a role, or -1 when the role has none.
// Positions from FindItem start at 0 and the sets given to OneOf hold no negative number, so -1
// matches neither.
int32_t IndexOfOrdered(DeclarativeUI::IViewControlledWithParamList& view, std::size_t role)
{
    const int id = view.GetOrderedId(role);
    if (id == -1)
        return -1;
    DeclarativeUI::IParameterController* c = view.GetParameterController(id);
    return c->GetValueIndex();
}

bool OneOf(int32_t value, std::initializer_list<int32_t> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

}  // namespace

// ---------------------------------------------------------------------------

ISmartComponentListener* QuirvelFXSyncedRates::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared));
    return new QuirvelFXSyncedRates(title, shared.mControllerGenerator, list);
}

QuirvelFXSyncedRates::QuirvelFXSyncedRates(const std::string& title,
                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                           const DeclarativeUI::ParamList& list)
    : IViewControlledWithParamList(generator, nullptr, list.WithParamNames(Names(Quirvel::ProductScreenNames::kFXSyncedRatesParams))), ISmartComponentListener(title)
{
    RegisterSignal<void(int)>(Quirvel::ProductScreenNames::kFXSyncedRatesSignal, &mFxIsSynced);
    // The lookup reads role 0, so it relies on the base class having bound the list already.
    // Finding the positions by text lets the effect types be reordered without a change here,
    // while a renamed type throws.
    mPhaser = FindItem(*this, "Phaser", "FX Type", kFxSource);
    mDelay = FindItem(*this, "Delay", "FX Type", kFxSource);
    mFlanger = FindItem(*this, "Flanger", "FX Type", kFxSource);
}

QuirvelFXSyncedRates::~QuirvelFXSyncedRates() = default;

int32_t QuirvelFXSyncedRates::IndexAt(std::size_t role)
{
    return IndexOfOrdered(*this, role);
}

void QuirvelFXSyncedRates::UpdateViewFromModel(int /*paramId*/)
{
    const int32_t type = IndexAt(0);
    int synced = 0;
    // Roles run type, phaser, delay, flanger. The preset sets are fixed positions, so reordering a
    // preset list means changing them here: a flanger at preset 3 gives 1, at preset 2 gives 0,
    // and a delay at preset 5 gives 2.
    if (type == mFlanger)
        synced = OneOf(IndexAt(3), {1, 3}) ? 1 : 0;
    else if (type == mPhaser)
        synced = OneOf(IndexAt(1), {1, 3, 5}) ? 1 : 0;
    else if (type == mDelay)
        synced = OneOf(IndexAt(2), {1, 3, 5, 7, 9, 11}) ? 2 : 0;
    mFxIsSynced(synced);
}

// ---------------------------------------------------------------------------

ISmartComponentListener* QuirvelOscDisableReso::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared));
    return new QuirvelOscDisableReso(title, shared.mControllerGenerator, list);
}

QuirvelOscDisableReso::QuirvelOscDisableReso(const std::string& title,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const DeclarativeUI::ParamList& list)
    : IViewControlledWithParamList(generator, nullptr, list.WithParamNames(Names(Quirvel::ProductScreenNames::kOscDisableResoParams))), ISmartComponentListener(title)
{
    RegisterSignal<void(int)>(Quirvel::ProductScreenNames::kOscDisableResoSignal, &mEnableReso);
    mMultiFilter = FindItem(*this, "Multi Filter", "OscType", kOscSource);
    mSurgeonFilter = FindItem(*this, "Surgeon Filter", "OscType", kOscSource);
}

QuirvelOscDisableReso::~QuirvelOscDisableReso() = default;

int32_t QuirvelOscDisableReso::IndexAt(std::size_t role)
{
    return IndexOfOrdered(*this, role);
}

void QuirvelOscDisableReso::UpdateViewFromModel(int /*paramId*/)
{
    const int32_t engine = IndexAt(0);
    // Resonance stays enabled for an engine that is neither of the two, and also when no engine is
    // bound. A multi filter at type 3 gives 0, at type 2 gives 1.
    int enabled = 1;
    if (engine == mMultiFilter)
        enabled = OneOf(IndexAt(1), {3, 4}) ? 0 : 1;
    else if (engine == mSurgeonFilter)
        enabled = OneOf(IndexAt(2), {0, 2}) ? 0 : 1;
    mEnableReso(enabled);
}

}  // namespace Korvane::JuceKorvaneLib
