#pragma once
// The changes that the controller records into its undo history: one
// parameter edit, and one preset load.
#include <cstdint>
#include <string>

#include "wrapperlib/Params/ParamValue.h"
#include "wrapperlib/Params/UndoSystem.h"
#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::WrapperLib {

class BaseController;
class PresetManager;

// A parameter set from an old to a new value. Later changes of the same
// parameter merge into it; it is a no-op once both values are equal.
class ParameterUndoableChange : public UndoableChange
{
public:
    // Throws std::out_of_range when the controller has no parameter of that id.
    ParameterUndoableChange(uint32_t id, ParamValue oldValue, ParamValue newValue, BaseController& controller);
    bool Redo() override { return Apply(mNewValue); }
    bool Undo() override { return Apply(mOldValue); }
    bool TryMerge(const UndoableChange& later) override;
    bool IsNoOp() const override { return mOldValue == mNewValue; }

    uint32_t GetParamId() const { return mId; }
    const ParamValue& GetOldValue() const { return mOldValue; }
    const ParamValue& GetNewValue() const { return mNewValue; }

    // The text of one value as the history shows it.
    std::string ValueText(const ParamValue& value) const;

private:
    bool Apply(const ParamValue& value);
    void BuildName();

    uint32_t mId;
    ParamValue mOldValue;
    ParamValue mNewValue;
    BaseController& mController;
};

// A preset load: undo applies the preset held before it, redo the one after.
class PresetUndoableChange : public UndoableChange
{
public:
    PresetUndoableChange(PresetManager& manager, JuceKorvaneLib::PresetData before, JuceKorvaneLib::PresetData after,
                         bool modifiedBefore, int32_t part, std::string keyBefore, std::string keyAfter,
                         const std::string& name);
    bool Redo() override { return Apply(mAfter, mKeyAfter, false); }
    bool Undo() override { return Apply(mBefore, mKeyBefore, mModifiedBefore); }
    bool IsPresetChange() const override { return true; }

    const JuceKorvaneLib::PresetData& GetBefore() const { return mBefore; }
    const JuceKorvaneLib::PresetData& GetAfter() const { return mAfter; }
    // The name a load gets without a given one.
    static std::string MakeName(const JuceKorvaneLib::PresetData& after, int32_t part);

private:
    bool Apply(const JuceKorvaneLib::PresetData& preset, const std::string& key, bool modified);

    PresetManager& mManager;
    JuceKorvaneLib::PresetData mBefore;
    JuceKorvaneLib::PresetData mAfter;
    bool mModifiedBefore;
    int32_t mPart;
    std::string mKeyBefore;
    std::string mKeyAfter;
};

// Marks the manager's current preset as modified and announces it to its
// listeners.
void MarkCurrentPresetModified(PresetManager& manager);

} // namespace Korvane::WrapperLib
