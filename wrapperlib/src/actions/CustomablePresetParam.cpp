/*
 * Create turns an action node into a listener registered on its targets, its preset parameter and,
 * when declared, its lock parameter. From then on OnParamChanged does the work in two directions:
 * a preset change writes a row of mPresets, or mRecallValues for the last item, to the targets,
 * while a target change refreshes mRecallValues and moves the preset parameter to its last item.
 * mApplying keeps the two directions apart, because writes to the targets can come back as
 * notifications. Changes made during loading or undo pass through the same method but write no
 * parameter.
 */
#include "wrapperlib/actions/CustomablePresetParam.h"

#include <algorithm>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kCustomSource = "wrapperlib/src/actions/CustomablePresetParam";
} // namespace

CustomablePresetParam::CustomablePresetParam(IActionController* controller, uint32_t presetParam,
                                             std::vector<uint32_t> targets, std::vector<std::vector<float>> presets,
                                             int64_t lockParam, bool noRecall)
    : IParamAction(controller), mPresetParamId(presetParam), mParamIds(std::move(targets)),
      mPresets(std::move(presets)), mNoRecall(noRecall), mLockParamId(lockParam)
{
}

// Parses the whole node first and asks the controller about the preset parameter afterwards. With
// a null controller nothing is registered, mItemCount stays 0, and neither the discreteness nor
// the number of presets is checked.
std::unique_ptr<CustomablePresetParam> CustomablePresetParam::Create(const XmlNode* node,
                                                                     IActionController* controller,
                                                                     ActionReading::SShared& context)
{
    const bool noRecall = ActionReading::OptionalBool(context, node, "no-recall", false);
    // -1 stands for "not declared"; the signed 64-bit type holds it beside the full range of
    // uint32_t ids.
    int64_t presetParam = -1;
    int64_t lockParam = -1;
    std::vector<std::vector<float>> presets;
    using JuceKorvaneLib::DeclarativeUI::ParseMacroNode;
    ParseMacroNode(
        node, context, "preset_param",
        [&](const XmlNode* c) { presetParam = ActionReading::RequiredParamId(context, c, "name"); }, 0);
    const std::vector<uint32_t> targets = ActionReading::ChildParamIds(context, node, "param", "name");
    ParseMacroNode(
        node, context, "lock_param",
        [&](const XmlNode* c) { lockParam = ActionReading::RequiredParamId(context, c, "name"); }, 0);
    // Checked before the presets are read: a missing preset parameter is
    // reported before a preset with the wrong number of values.
    if (presetParam < 0)
        throw CException("[CustomablePresetParam] should declare one preset_param node", kCustomSource, __LINE__);
    ParseMacroNode(
        node, context, "preset",
        [&](const XmlNode* c) {
            std::vector<float> values;
            if (const XmlAttribute* list = c->first_attribute("values"))
            {
                const std::string text =
                    context.ResolveText(std::string_view(list->value(), list->value_size()), context.mStringConstants);
                std::size_t start = 0;
                // Empty pieces are skipped, so "0.1,,0.5" gives two values. With "0.1,0.5," start
                // reaches 8, the size of the text; the <= allows one more pass, which finds an
                // empty piece, adds nothing and ends the loop.
                while (start <= text.size())
                {
                    std::size_t comma = text.find(',', start);
                    if (comma == std::string::npos)
                        comma = text.size();
                    if (comma > start)
                        values.push_back(static_cast<float>(
                            ArithmeticExpression::Evaluate(text.substr(start, comma - start), context.mNumericConstants)));
                    start = comma + 1;
                }
            }
            else
            {
                ParseMacroNode(
                    c, context, "value",
                    [&](const XmlNode* v) {
                        values.push_back(JuceKorvaneLib::GetRequiredAttributeValue<float>(
                            "value", v, nullptr, context.mNumericConstants, std::string_view(), 3.4028235e38f));
                    },
                    JuceKorvaneLib::DeclarativeUI::kMacroNumericValues);
            }
            // Gives each row one value per target, which OnParamChanged relies on when it indexes
            // mPresets[item][k] without a bounds check.
            if (values.size() != targets.size())
                throw CException("[CustomablePresetParam] not enough or too many values given in preset node "
                                 "according to the number of affected parameter given",
                                 kCustomSource, __LINE__);
            presets.push_back(std::move(values));
        },
        0);
    auto action = std::make_unique<CustomablePresetParam>(controller, static_cast<uint32_t>(presetParam),
                                                          std::move(targets), std::move(presets), lockParam, noRecall);
    if (controller != nullptr)
    {
        for (uint32_t id : action->mParamIds)
            controller->RegisterForAction(id, action.get());
        controller->RegisterForAction(action->mPresetParamId, action.get());
        if (lockParam >= 0)
            controller->RegisterForAction(static_cast<uint32_t>(lockParam), action.get());
        const ParamDescriptor& d = controller->GetParamDescriptor(action->mPresetParamId);
        if (!d.mIsDiscrete)
            throw CException("[CustomablePresetParam] preset param must be discrete", kCustomSource, __LINE__);
        action->mItemCount = static_cast<uint32_t>(ActionUtils::ItemCount(d));
        // The last item needs no preset node, since it takes its values from mRecallValues. A
        // preset parameter with 4 items needs at least 3 presets; a fourth is accepted but never
        // applied, because item 3 is the custom one.
        if (action->mItemCount > 0 && action->mPresets.size() < action->mItemCount - 1)
            throw CException("[CustomablePresetParam] not enough preset nodes were given", kCustomSource, __LINE__);
    }
    // One entry per target, in the order of mParamIds. Until a target moves or a load refreshes
    // them, selecting the custom item writes these zeros.
    action->mRecallValues.assign(action->mParamIds.size(), 0.0f);
    action->mClearRecallValuesOnPresetLoading =
        ActionReading::OptionalBool(context, node, "clear-recall-values-on-preset-loading", false);
    return action;
}

uint32_t CustomablePresetParam::PresetItem()
{
    // Reads the value the controller holds now instead of a notified one, so it also answers while
    // a target's change is being handled.
    return ActionUtils::ItemIndex(mController->GetFloatParamValue(mPresetParamId), mItemCount);
}

void CustomablePresetParam::RefreshRecallValues()
{
    for (std::size_t k = 0; k < mParamIds.size(); ++k)
        mRecallValues[k] = mController->GetFloatParamValue(mParamIds[k]);
}

void CustomablePresetParam::OnParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    (void)value;
    if (mController == nullptr)
        return;
    // Handled before the early returns below, so the lock state also follows changes made by a
    // preset load, a state restore or an undo step. The lock counts as a two-item parameter, and
    // item 1 means locked.
    if (mLockParamId >= 0 && static_cast<int64_t>(id) == mLockParamId)
        mLocked = ActionUtils::ItemIndex(mController->GetFloatParamValue(id), 2) == 1;
    // Loaded values must stand as they are: applying a preset here would overwrite targets that
    // were just restored, and a restored target would switch the preset to custom. Only the recall
    // values are brought up to date, or zeroed if the node asks for it.
    if (mController->IsLoadingPreset() || source == ActionSource::kHostState ||
        source == ActionSource::kPresetLoading)
    {
        if (mClearRecallValuesOnPresetLoading)
            std::fill(mRecallValues.begin(), mRecallValues.end(), 0.0f);
        else
            RefreshRecallValues();
        return;
    }
    // An undo step sets the parameters itself, so reacting to it would add further changes on top.
    // The recall values are left alone too.
    if (mController->IsUndoBusy())
        return;
    if (id == mPresetParamId)
    {
        const uint32_t item = PresetItem();
        mApplying = true;
        // Clears mApplying on the way out of this block, also when a write throws. A flag left set
        // would make later target changes go unnoticed.
        struct ApplyingReset
        {
            bool& flag;
            ~ApplyingReset() { flag = false; }
        } reset{mApplying};
        // While locked, a preset change writes nothing to the targets. The test for 0 keeps
        // mItemCount - 1 from wrapping around to the largest uint32_t.
        if (!mLocked && mItemCount > 0)
        {
            if (item == mItemCount - 1)
            {
                if (!mNoRecall)
                    for (std::size_t k = 0; k < mParamIds.size(); ++k)
                        ActionUtils::SetFloat(*mController, source, mParamIds[k], mRecallValues[k]);
            }
            else if (item < mPresets.size())
            {
                for (std::size_t k = 0; k < mParamIds.size(); ++k)
                    ActionUtils::SetFloat(*mController, source, mParamIds[k], mPresets[item][k]);
            }
        }
        return;
    }
    // The targets are being written by the branch above. Treating those changes as moves by hand
    // would overwrite the recall values with preset values and select the custom item.
    if (mApplying)
        return;
    for (uint32_t target : mParamIds)
    {
        if (target != id)
            continue;
        // Takes the values of all targets, not just the moved one, so the custom item later
        // restores the group as it stood after this move.
        if (!mNoRecall)
            RefreshRecallValues();
        if (mItemCount == 0 || PresetItem() == mItemCount - 1)
            return;
        // 1.0 is the top of the normalized range and so the last, custom item. The recall values
        // were refreshed beforehand, so if this write is notified back, the preset branch writes
        // the targets the values they already hold.
        ActionUtils::SetFloat(*mController, source, mPresetParamId, 1.0f);
        return;
    }
}

} // namespace Korvane::WrapperLib
