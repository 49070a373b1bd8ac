#include "ui/QuirvelParamConverters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "ui/ProductScreenNames.h"

namespace Korvane {

using JuceKorvaneLib::DeclarativeUI::IParameterController;
using JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator;
using JuceKorvaneLib::DeclarativeUI::ISmartComponentListener;
using JuceKorvaneLib::DeclarativeUI::ParamList;
using JuceKorvaneLib::DeclarativeUI::SShared;

namespace {

// The switch and the sync filter index of each rate type.
constexpr std::array<float, 5> kFreeSyncByMode{0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr std::array<int32_t, 5> kSyncFilterByMode{0, 0, 1, 2, 3};

// The place of each of the 27 synced rates in the list of its sync filter.
constexpr std::array<int32_t, 27> kAllToSpecific{0, 0, 1, 0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4,
                                                 5, 4, 5, 6, 5, 6, 7, 6, 7, 8, 7, 8, 8};

// The synced rate of each of the nine places, for the rate types 2, 3, 4.
constexpr std::array<std::array<int32_t, 9>, 3> kSpecificToAll{{
    {1, 4, 7, 10, 13, 16, 19, 22, 25},
    {3, 6, 9, 12, 15, 18, 21, 24, 26},
    {0, 2, 5, 8, 11, 14, 17, 20, 23},
}};

// Sets the flag for the life of the scope.
class BusyScope
{
public:
    explicit BusyScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~BusyScope() { mFlag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& mFlag;
};

ParamList Checked(const ParamList& list, const std::vector<std::string>& roles)
{
    return list.WithParamNames(roles);
}

// Whether the parameter already holds the setting `value` stands for: the
// same step of a stepped parameter, the same value of a continuous one.
bool Holds(const IParameterController& c, float value)
{
    const int32_t steps = c.GetNbValues();
    if (steps >= 2)
        return c.GetValueIndex() == IParameterController::ValueIndexOf(value, steps);
    return std::abs(c.GetValue() - value) <= 1e-6f;
}

// A converted value goes out only when it changes the parameter's setting:
// a write is an edit of its own (for a host parameter, one the host hears
// and records).
void WriteChanged(IParameterController& c, float value, bool notify)
{
    if (!Holds(c, value))
        c.SetValueFromGui(value, notify);
}

// While a preset or a state is applied or an undo step replays, the step
// itself sets the parameters that presets keep and the host sees: a write of
// ours would be a host edit outside the step, or put back a value that the
// step has just replaced. Only an internal parameter that no preset keeps
// (internal ids carry the top bit and read negative; -1 is none) follows
// then: nothing else would set it.
bool MayWrite(const IParameterController& c)
{
    const int32_t id = c.GetParamId();
    return !c.IsStateChanging() || (id < 0 && id != -1 && !c.IsSavedInPreset());
}

// The filter type a filter model shows as: the models past the third all
// show as the last type.
float TypeOfModel(int32_t model)
{
    return std::min(static_cast<float>(model) * 0.5f, 1.0f);
}

// The place of a value on the three-way filter type scale; a continuous
// filter type parameter has its three steps at 0, 0.5 and 1.
int32_t TypeIndexOf(const IParameterController& type, float value)
{
    const int32_t steps = type.GetNbValues();
    if (steps >= 2)
        return IParameterController::ValueIndexOf(value, steps);
    return std::clamp(static_cast<int32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 2.0f)), 0, 2);
}

}  // namespace

// ---------------------------------------------------------------------------

const std::vector<std::string>& LFOSyncConverter::RoleNames()
{
    namespace N = Quirvel::ProductScreenNames;
    static const std::vector<std::string> kNames{N::kRateType,   N::kRateSyncedAll, N::kRateSyncedSpecific,
                                                 N::kFreeSync,   N::kSyncFilter,    N::kRateSyncedAllFeedback,
                                                 N::kRateSyncedSpecificFeedback};
    return kNames;
}

ISmartComponentListener* LFOSyncConverter::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    ParamList list(JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, title, shared));
    return new LFOSyncConverter(title, shared.mControllerGenerator, list);
}

LFOSyncConverter::LFOSyncConverter(const std::string& title, IParameterControllerGenerator* generator,
                                   const ParamList& list)
    : ISmartComponentListener(title),
      IViewControlledWithParamList(generator, nullptr, Checked(list, RoleNames())),
      mIds(list.ids)
{
}

int LFOSyncConverter::IdAt(Role role) const
{
    return role < mIds.size() ? mIds[role] : -1;
}

IParameterController* LFOSyncConverter::At(Role role)
{
    // Internal parameters carry the top bit and read negative: only -1 is
    // no parameter.
    const int id = IdAt(role);
    return id != -1 ? GetParameterController(id) : nullptr;
}

int32_t LFOSyncConverter::IndexOf(Role role)
{
    IParameterController* c = At(role);
    return c != nullptr ? c->GetValueIndex() : 0;
}

float LFOSyncConverter::ValueOf(Role role)
{
    IParameterController* c = At(role);
    return c != nullptr ? c->GetValue() : 0.0f;
}

// While a preset or a state is applied, its own values stand: a conversion
// heard then (from a value the step is about to replace, or from the step's
// own values, which need not agree with each other) writes only what no
// preset keeps (MayWrite).
void LFOSyncConverter::Write(Role role, float value, bool notify)
{
    if (IParameterController* c = At(role); c != nullptr && MayWrite(*c))
        WriteChanged(*c, value, notify);
}

void LFOSyncConverter::SpecificToAll()
{
    int32_t all = IndexOf(kRateSyncedAll);
    const int32_t specific = std::clamp(IndexOf(kRateSyncedSpecific), 0, 8);
    if (mMode >= 2 && mMode <= 4)
        all = kSpecificToAll[static_cast<std::size_t>(mMode - 2)][static_cast<std::size_t>(specific)];
    const float allValue = static_cast<float>(all) / 26.0f;
    if (allValue == mLastAll)
        return;
    const float specificValue = static_cast<float>(specific) / 8.0f;
    {
        BusyScope busy(mBusy);
        Write(kRateSyncedAll, allValue);
        Write(kRateSyncedSpecific, specificValue);
    }
    mLastSpecific = specificValue;
    mLastAll = allValue;
}

void LFOSyncConverter::UpdateViewFromModel(int paramId)
{
    if (mBusy || paramId == -1)
        return;
    const bool linked = paramId == IdAt(kRateType) || paramId == IdAt(kFreeSync) || paramId == IdAt(kSyncFilter);
    if (linked) {
        // In a drain of the host's automation the other side of the pair
        // may hold a value the host has already replaced, its newer one
        // following later in the drain: the last change heard is followed
        // once the drain is over. A change outside a drain is the newest.
        const IParameterController* c = GetParameterController(paramId);
        if (c != nullptr && c->IsChangeBatch() && !c->IsStateChanging()) {
            mAfterBatch = paramId;
            mConvertAfterBatch.Request();
            return;
        }
        mAfterBatch = -1;
    }
    Convert(paramId);
}

void LFOSyncConverter::Convert(int paramId)
{
    // Busy: the editor is being built, its slots set up or a preset's data
    // applied; a state or an undo step being put back counts too, as it
    // brings its own switch, filter and rates.
    auto controllerBusy = [this](Role role) {
        IParameterController* c = At(role);
        return c != nullptr && (c->IsBusy() || c->IsStateChanging());
    };
    if (paramId == IdAt(kRateSyncedAllFeedback)) {
        BusyScope busy(mBusy);
        const float offset = ValueOf(kRateSyncedAllFeedback) - ValueOf(kRateSyncedAll);
        Write(kRateSyncedSpecificFeedback, std::clamp(ValueOf(kRateSyncedSpecific) + offset, 0.0f, 1.0f), false);
    } else if (paramId == IdAt(kRateType) && controllerBusy(kRateType)) {
        // The rate type a preset or a state sets is the mode from then on.
        mMode = std::clamp(IndexOf(kRateType), 0, 4);
    } else if (paramId == IdAt(kRateType)) {
        {
            BusyScope busy(mBusy);
            mMode = std::clamp(IndexOf(kRateType), 0, 4);
            Write(kFreeSync, kFreeSyncByMode[static_cast<std::size_t>(mMode)]);
            Write(kSyncFilter, static_cast<float>(kSyncFilterByMode[static_cast<std::size_t>(mMode)]) / 3.0f);
        }
        if (mMode != 0)
            SpecificToAll();
    } else if (paramId == IdAt(kRateSyncedAll)) {
        BusyScope busy(mBusy);
        const int32_t all = std::clamp(IndexOf(kRateSyncedAll), 0, 26);
        const float specific = static_cast<float>(kAllToSpecific[static_cast<std::size_t>(all)]) / 8.0f;
        if (specific != mLastSpecific) {
            Write(kRateSyncedSpecific, specific);
            mLastSpecific = specific;
            mLastAll = ValueOf(kRateSyncedAll);
        }
    } else if (paramId == IdAt(kRateSyncedSpecific) && !controllerBusy(kRateSyncedSpecific)) {
        SpecificToAll();
    } else if (paramId == IdAt(kFreeSync) || paramId == IdAt(kSyncFilter)) {
        const IParameterController* type = At(kRateType);
        if (type != nullptr && !MayWrite(*type)) {
            // The rate type the step sets stays: it gives the mode.
            mMode = std::clamp(IndexOf(kRateType), 0, 4);
            return;
        }
        BusyScope busy(mBusy);
        mMode = IndexOf(kFreeSync) != 0 ? IndexOf(kSyncFilter) + 1 : 0;
        Write(kRateType, static_cast<float>(mMode) * 0.25f);
    }
}

// ---------------------------------------------------------------------------

const std::vector<std::string>& FilterTypeParamConverter::RoleNames()
{
    static const std::vector<std::string> kNames(Quirvel::ProductScreenNames::kFilterTypeParams.begin(),
                                                 Quirvel::ProductScreenNames::kFilterTypeParams.end());
    return kNames;
}

ISmartComponentListener* FilterTypeParamConverter::Create(const XmlNode* node, const std::string& title,
                                                          SShared& shared)
{
    ParamList list(JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, title, shared));
    return new FilterTypeParamConverter(title, shared.mControllerGenerator, list);
}

FilterTypeParamConverter::FilterTypeParamConverter(const std::string& title, IParameterControllerGenerator* generator,
                                                   const ParamList& list)
    : ISmartComponentListener(title),
      IViewControlledWithParamList(generator, nullptr, Checked(list, RoleNames())),
      mIds(list.ids)
{
}

int FilterTypeParamConverter::IdAt(Role role) const
{
    return role < mIds.size() ? mIds[role] : -1;
}

void FilterTypeParamConverter::UpdateViewFromModel(int paramId)
{
    if (mBusy || paramId == -1)
        return;
    const int vcf = IdAt(kVcfType);
    const int type = IdAt(kFilterType);
    if (vcf == -1 || type == -1 || (paramId != vcf && paramId != type))
        return;
    BusyScope busy(mBusy);
    IParameterController& model = *GetParameterController(vcf);
    IParameterController& filterType = *GetParameterController(type);
    const float shown = TypeOfModel(model.GetValueIndex());
    if (paramId == vcf) {
        if (MayWrite(filterType))
            WriteChanged(filterType, shown, true);
        return;
    }
    // A filter type that already shows the current model (the models past
    // the third all show as the last type) leaves the model as it is.
    const int32_t typeIndex = TypeIndexOf(filterType, filterType.GetValue());
    if (typeIndex != TypeIndexOf(filterType, shown) && MayWrite(model))
        WriteChanged(model, static_cast<float>(typeIndex) / 6.0f, true);
}

}  // namespace Korvane
