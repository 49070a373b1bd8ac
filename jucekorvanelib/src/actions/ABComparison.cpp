/*
 * Exchanges the current parameter values with a stored second set, or copies them over it, and
 * records both as undo steps. Create picks the compared parameters and builds the action, whose
 * slots then do the work. State A follows the model through UpdateViewFromModel, state B is only
 * stored, and mDataScratch mirrors the data of A so that a swap can move it into B. The
 * constructor gives the maps their keys with placeholder values; onAllGUILoaded replaces these by
 * reading the model and copying A to B.
 */
#include "jucekorvanelib/actions/ABComparison.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr uint32_t kFirstInternalId = 0x80000000u;

// Whether the generator gives a controller for the id that takes part in
// the comparison (the controller is only asked, then released).
bool IsCompared(DeclarativeUI::IParameterControllerGenerator& generator, int id)
{
    std::unique_ptr<DeclarativeUI::IParameterController> c(generator.CreateParameterController(id, nullptr, nullptr));
    return c != nullptr && c->TakesPartInComparison() && !c->IsExcludedFromComparison();
}
}  // namespace

ISmartComponentListener* ABComparison::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::vector<int32_t> params = Actions::ReadParamAttributes(node, shared, title).List();
    // A role is filled when the parameter of that name is among the listed ones.
    auto find = [&](const char* name) -> std::optional<int> {
        if (!shared.mParamIdResolver)
            return std::nullopt;
        const auto [id, found] = shared.mParamIdResolver(name);
        if (!found || std::find(params.begin(), params.end(), id) == params.end())
            return std::nullopt;
        return id;
    };
    const auto lastVst = find("LastVSTParam");
    const auto lastInternal = find("LastInternalParam");
    const auto abView = find("ABView");
    if (!lastVst || !lastInternal || !abView)
        throw CException("[AB Comparison] last VST, last Internal, AB View, and preset loading params must be defined.",
                         "Korvane::JuceKorvaneLib::ABComparison::Create", __LINE__);

    std::vector<int> ids;
    if (DeclarativeUI::IParameterControllerGenerator* generator = shared.mControllerGenerator) {
        for (int j = 0; j <= *lastVst; ++j)
            if (IsCompared(*generator, j))
                ids.push_back(j);
        // Internal ids have the top bit set and are negative as int, so the range is walked
        // unsigned: a last id of -2147483646 is 0x80000002 and gives three ids to ask for. The
        // 64-bit counter can step past 0xFFFFFFFF, where a 32-bit one would wrap to 0 and never
        // end the loop.
        const auto last = static_cast<uint32_t>(*lastInternal);
        for (uint64_t k = kFirstInternalId; k <= last; ++k)
            if (IsCompared(*generator, static_cast<int>(static_cast<uint32_t>(k))))
                ids.push_back(static_cast<int>(static_cast<uint32_t>(k)));
    }
    ids.push_back(*abView);
    return new ABComparison(title, shared.mControllerGenerator, ids, shared.mUndoSystem);
}

ABComparison::ABComparison(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int>& ids, IUndoSystem* undo)
    : IViewControlled(generator, ids, nullptr), ISmartComponentListener(title), mUndo(undo)
{
    RegisterSignal<void(int)>("StartSwitchingStates", &mStartSwitchingStates);
    RegisterSlot<void()>("SwitchStates", [this] { SwitchStates(); });
    RegisterSlot<void()>("DuplicateState", [this] { DuplicateState(); });

    // The view parameter is taken from the end of ids, which must not be empty. It gets no map
    // entry, so a swap does not exchange it.
    mABViewParamId = ids.back();
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
        const int id = ids[i];
        DeclarativeUI::IParameterController* c = GetParameterController(id);
        if (c->IsData()) {
            mDataA[id].fill(0);
            mDataScratch[id].fill(0);
            mDataB[id].fill(0);
        } else {
            mStateA[id] = 0.0f;
            mStateB[id] = c->GetDefaultValue();
        }
    }
}

ABComparison::~ABComparison()
{
    *mAlive = false;
}

void ABComparison::UpdateViewFromModel(int paramId)
{
    // An update that arrives while SwitchStates writes parameters must be ignored: it would
    // overwrite mDataScratch with the bytes of B before the old data of A had been moved to B.
    if (mSwitching)
        return;
    if (auto it = mStateA.find(paramId); it != mStateA.end()) {
        it->second = GetParameterController(paramId)->GetValue();
        return;
    }
    if (auto it = mDataA.find(paramId); it != mDataA.end()) {
        const DeclarativeUI::DataView data = GetParameterController(paramId)->GetData();
        // The size is clamped while still signed, so a negative one becomes 0 and 6000 becomes
        // 5120. The buffer is zeroed before the copy so that shorter data leaves no bytes of the
        // previous content behind.
        const auto n = static_cast<std::size_t>(std::clamp<int32_t>(data.size, 0, static_cast<int32_t>(kDataSize)));
        it->second.fill(0);
        if (data.data != nullptr)
            std::memcpy(it->second.data(), data.data, n);
        mDataScratch[paramId] = it->second;
    }
}

void ABComparison::onAllGUILoaded()
{
    std::vector<int> ids;
    for (const auto& [id, value] : mStateA)
        ids.push_back(id);
    for (const auto& [id, data] : mDataA)
        ids.push_back(id);
    for (int id : ids)
        UpdateViewFromModel(id);
    DuplicateState();
}

int32_t ABComparison::DataLength(int id)
{
    return std::clamp<int32_t>(GetParameterController(id)->GetData().size, 0, static_cast<int32_t>(kDataSize));
}

void ABComparison::SwitchStates()
{
    bool stoppedRecording = false;
    if (mUndo != nullptr && mUndo->IsEnabled() && !mUndo->IsBusy()) {
        // A swap is its own inverse, so the same step serves undo and redo. Recording is switched
        // off right after it is added, to keep the single parameter writes below out of the
        // history.
        auto back = [this, alive = std::weak_ptr<bool>(mAlive)] {
            if (auto a = alive.lock(); a && *a)
                SwitchBack();
            return true;
        };
        mUndo->AddLambdaChange(back, back, "Switch A / B");
        mUndo->SetEnabled(false);
        stoppedRecording = true;
    }
    mStartSwitchingStates(1);
    mSwitching = true;

    const std::map<int, float> previousA = mStateA;
    for (const auto& [id, value] : mStateB)
        if (value != mStateA[id])
            SetParamValue(id, value, false);
    mStateA = mStateB;
    mStateB = previousA;

    // Traced with data a in A and scratch and b in B: b is written to the parameter, A takes b, B
    // takes a from scratch, and scratch takes b to mirror A again.
    for (auto& [id, bufferA] : mDataA) {
        DataBuffer& bufferB = mDataB[id];
        DataBuffer& scratch = mDataScratch[id];
        SetParamData(id, DeclarativeUI::DataView{bufferB.data(), DataLength(id)}, false);
        bufferA = bufferB;
        bufferB = scratch;
        scratch = bufferA;
    }

    mSwitching = false;
    mStartSwitchingStates(0);
    if (stoppedRecording)
        mUndo->SetEnabled(true);
}

void ABComparison::SwitchBack()
{
    SwitchStates();
    // SwitchStates leaves the view parameter alone, so undo and redo flip it here: 0 becomes 1 and
    // 1 becomes 0.
    const float view = GetParameterController(mABViewParamId)->GetValue();
    SetParamValue(mABViewParamId, 1.0f - view, false);
}

void ABComparison::DuplicateState()
{
    if (mUndo != nullptr && !mUndo->IsBusy()) {
        std::weak_ptr<bool> alive = mAlive;
        auto redo = [this, alive] {
            if (auto a = alive.lock(); a && *a)
                DuplicateState();
            return true;
        };
        // The old B is captured by value, which has to happen before the assignments at the end of
        // the method overwrite it. For data, only the current length of each parameter is
        // restored.
        auto undo = [this, alive, stateB = mStateB, dataB = mDataB] {
            auto a = alive.lock();
            if (!a || !*a)
                return true;
            mStateB = stateB;
            for (const auto& [id, saved] : dataB) {
                const auto n = static_cast<std::size_t>(DataLength(id));
                std::memcpy(mDataB[id].data(), saved.data(), n);
            }
            return true;
        };
        mUndo->AddLambdaChange(redo, undo, "Duplicate A / B");
    }
    mStateB = mStateA;
    for (auto& [id, bufferB] : mDataB)
        bufferB = mDataScratch[id];
}

}  // namespace Korvane::JuceKorvaneLib
