/*
 * Writes fixed values to groups of parameters when a discrete master parameter selects another
 * item, and separately returns a single parameter to its default on preset loads. Create resolves
 * ids and reset values while reading the XML, so a change of the master only has to look up a case
 * by item name and write it. OnParamChanged also tracks the bypass parameter and the last master
 * value, which together decide whether a notification leads to a reset. ParamReseterOnLoad works
 * apart from this, as a preset listener.
 */
#include "wrapperlib/actions/ParamReseter.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kParamReseterSource = "wrapperlib/src/actions/ParamReseter";

// The text may be an expression using the constants of the actions file, not just a number.
double EvaluateAttribute(ActionReading::SShared& context, const XmlAttribute* a)
{
    return ArithmeticExpression::Evaluate(std::string_view(a->value(), a->value_size()), context.mNumericConstants);
}

std::string RawText(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

// The reset content of a data parameter of `size` bytes.
std::vector<uint8_t> DataResetBytes(const XmlNode* param, uint64_t size)
{
    const XmlAttribute* init = param->first_attribute("datainitval");
    if (init == nullptr)
        throw CException("[ParamReseter] When using data, you must provide a data reset value.", kParamReseterSource, __LINE__);
    const XmlAttribute* typeAttr = param->first_attribute("datainitype");
    const std::string type = typeAttr != nullptr ? RawText(typeAttr) : std::string("float");
    const std::string text = RawText(init);
    // The buffer has the parameter's exact size from the start; the branches below only fill it.
    std::vector<uint8_t> bytes(size, 0);
    if (type == "float")
    {
        // The float is repeated over the whole block, so 16 bytes hold four copies and 10 bytes
        // are refused.
        if (size % 4 != 0)
            throw CException("When using datainitval, the datasize should be a multiple of 4", kParamReseterSource, __LINE__);
        // Read as a plain number, so constants and expressions do not work here, unlike in
        // defaultvalnorm.
        const float f = static_cast<float>(std::atof(text.c_str()));
        for (uint64_t i = 0; i < size; i += 4)
            std::memcpy(bytes.data() + i, &f, 4);
    }
    else if (type == "byte")
    {
        const long b = std::atol(text.c_str());
        // Checked before the cast, which would otherwise wrap 256 to 0.
        if (b < 0 || b > 255)
            throw CException("byte datainitval must be between 0 and 255.", kParamReseterSource, __LINE__);
        std::fill(bytes.begin(), bytes.end(), static_cast<uint8_t>(b));
    }
    else if (type == "bytes")
    {
        std::vector<std::string> tokens;
        std::size_t start = 0;
        // Splits at each comma and keeps empty pieces: "1,,2" gives three tokens, and atol reads
        // the empty one as 0. A trailing comma also adds a token, which counts in the size check.
        while (true)
        {
            const std::size_t comma = text.find(',', start);
            tokens.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        if (tokens.size() != size)
            throw CException("bytes datainitval : you need to provide as many values as there are bytes in the data. "
                             "Expected `" +
                                 std::to_string(size) + "` but found `" + std::to_string(tokens.size()) + "`",
                             kParamReseterSource, __LINE__);
        for (std::size_t i = 0; i < tokens.size(); ++i)
        {
            const long b = std::atol(tokens[i].c_str());
            if (b < 0 || b > 255)
                throw CException("bytes datainitval must be between 0 and 255 (received token `" + tokens[i] +
                                     "` at index " + std::to_string(i) + ")",
                                 kParamReseterSource, __LINE__);
            bytes[i] = static_cast<uint8_t>(b);
        }
    }
    return bytes;
}

} // namespace

// A negative bypass id means there is no bypass parameter. The 64-bit type leaves room for -1
// beside the full range of 32-bit ids.
ParamReseter::ParamReseter(IActionController* controller, uint32_t masterId, int64_t bypassId)
    : IParamAction(controller), mMasterId(masterId), mBypassParamId(bypassId)
{
}

std::unique_ptr<ParamReseter> ParamReseter::Create(const XmlNode* node, const std::string& elementName,
                                                   IActionController* controller, ActionReading::SShared& context)
{
    const int32_t master = static_cast<int32_t>(ActionReading::RequiredParamId(context, node, "src"));
    // An id with all 32 bits set becomes -1 in the signed cast and is treated as not found.
    if (master == -1)
        throw CException("[ParamReseter] master param not found", kParamReseterSource, __LINE__);
    int64_t bypass = -1;
    if (node->first_attribute("bypass-param") != nullptr)
        bypass = ActionReading::RequiredParamId(context, node, "bypass-param");
    auto reseter = std::make_unique<ParamReseter>(controller, static_cast<uint32_t>(master), bypass);
    // Without a controller there are no descriptors to check against, so the result has no cases
    // and is registered nowhere.
    if (controller == nullptr)
        return reseter;
    const ParamDescriptor& masterDescriptor = controller->GetParamDescriptor(static_cast<uint32_t>(master));
    // Cases are chosen by item name, which only a discrete parameter can supply.
    if (!masterDescriptor.mIsDiscrete)
        throw CException("[ParamReseter] SrcParam must be discrete: " + masterDescriptor.mName + " [" + elementName +
                             "]",
                         kParamReseterSource, __LINE__);
    const auto& itemNames = masterDescriptor.GetItemList().mNames;

    // Appends the resets found under one holder to the given lists. It serves both the per-item
    // children and the common block, so the same attributes and checks apply to both.
    auto readParams = [&](const XmlNode* holder, std::vector<FloatReset>& floats, std::vector<DataReset>& datas) {
        JuceKorvaneLib::DeclarativeUI::ParseMacroNode(
            holder, context, "param",
            [&](const XmlNode* param) {
                const bool hasName = param->first_attribute("name") != nullptr;
                const bool hasFirst = param->first_attribute("first") != nullptr;
                const bool hasNb = param->first_attribute("nb") != nullptr;
                // Accepts name alone, or first together with nb. Name with either of the others,
                // first or nb alone, and none of them at all are refused.
                if (hasName == (hasFirst || hasNb) || (!hasName && !(hasFirst && hasNb)))
                    throw CException("[ParamReseter] param must either have a \"name\" attribute, or have the "
                                     "\"first\" and \"nb\" attributes.",
                                     kParamReseterSource, __LINE__);
                std::vector<uint32_t> ids;
                if (hasName)
                    ids.push_back(ActionReading::RequiredParamId(context, param, "name"));
                else
                {
                    const uint32_t first = ActionReading::RequiredParamId(context, param, "first");
                    const double nb = EvaluateAttribute(context, param->first_attribute("nb"));
                    // A range covers consecutive ids: first 100 with nb 3 gives 100, 101 and 102.
                    // A fractional nb is cut, so 2.9 gives two ids, and zero or less gives none.
                    for (int64_t i = 0; i < static_cast<int64_t>(std::trunc(nb)); ++i)
                        ids.push_back(first + static_cast<uint32_t>(i));
                }
                const XmlAttribute* norm = param->first_attribute("defaultvalnorm");
                const XmlAttribute* mapped = param->first_attribute("defaultvalmapped");
                const XmlAttribute* item = param->first_attribute("default_item");
                for (uint32_t id : ids)
                {
                    // Values are worked out per id, since parameters in one range may differ in
                    // default, mapping, item count or data size.
                    const ParamDescriptor& d = controller->GetParamDescriptor(id);
                    if ((norm != nullptr) + (mapped != nullptr) + (item != nullptr) > 1)
                        throw CException("[ParamReseter] param " + d.mName +
                                             ": \"defaultvalnorm\", \"defaultvalmapped\", and \"default_item\" are "
                                             "exclusive.",
                                         kParamReseterSource, __LINE__);
                    if (d.mDefaultValue.IsFloat())
                    {
                        // With none of the three attributes the parameter goes back to the default
                        // in its descriptor.
                        float value = d.mDefaultValue.GetFloat();
                        if (norm != nullptr)
                            value = static_cast<float>(EvaluateAttribute(context, norm));
                        else if (mapped != nullptr)
                            value = d.mMapping.ToNormalized(static_cast<float>(EvaluateAttribute(context, mapped)));
                        else if (item != nullptr)
                        {
                            const double k = std::trunc(EvaluateAttribute(context, item));
                            const uint64_t n = ActionUtils::ItemCount(d);
                            // With 4 items, 0 to 3 are accepted and 4 is refused. The negated
                            // comparison also refuses NaN.
                            if (!(k >= 0.0) || k >= static_cast<double>(n))
                                throw CException("[ParamReseter] " + d.mName + ": default_item " +
                                                     std::to_string(static_cast<long long>(k)) +
                                                     " invalid. Parameter has " + std::to_string(n) +
                                                     " discrete values.",
                                                 kParamReseterSource, __LINE__);
                            value = ActionUtils::ItemToNormalized(static_cast<uint64_t>(k), n);
                        }
                        floats.push_back({id, value});
                    }
                    else
                        datas.push_back({id, DataResetBytes(param, ActionUtils::DataSize(d))});
                }
            },
            JuceKorvaneLib::DeclarativeUI::kMacroNumericValues);
    };

    std::size_t childCount = 0;
    JuceKorvaneLib::DeclarativeUI::ForEachMacroItem(
        node, context,
        [&](const XmlNode* child) {
            const std::string element = ActionReading::NodeName(child);
            if (element == "child")
            {
                const std::string name = context.GetRequiredAttribute("name", child, nullptr, std::string_view());
                // A misspelt name is caught here; otherwise the case could never match an item.
                if (std::find(itemNames.begin(), itemNames.end(), name) == itemNames.end())
                    throw CException("[ParamReseter] Child name:  " + name + " not in params names.", kParamReseterSource,
                                     __LINE__);
                ResetCase resetCase;
                resetCase.name = name;
                readParams(child, resetCase.floats, resetCase.datas);
                reseter->mCases.push_back(std::move(resetCase));
                ++childCount;
            }
            else if (element == "all")
                readParams(child, reseter->mCommonFloatResets, reseter->mCommonDataResets);
            else
                throw CException("[ParamReseter] Unknown node " + element, kParamReseterSource, __LINE__);
        },
        JuceKorvaneLib::DeclarativeUI::kMacroNumericValues);
    // Each item needs its child, even one with nothing to reset: three items with two children are
    // refused, and an empty child fills the gap.
    if (childCount != itemNames.size())
        throw CException("[ParamReseter] Number of child:  " + std::to_string(childCount) +
                             " != Numbers of param values: " + std::to_string(itemNames.size()),
                         kParamReseterSource, __LINE__);
    // Registration waits until the children have been read and checked, so an element refused by
    // those checks leaves no registration behind.
    controller->RegisterForAction(static_cast<uint32_t>(master), reseter.get());
    // The bypass parameter must be heard too, because its state is kept from notifications and not
    // read when the master changes.
    if (bypass >= 0)
        controller->RegisterForAction(static_cast<uint32_t>(bypass), reseter.get());
    reseter->mBypassOnUndoRedo = ActionReading::OptionalBool(context, node, "bypass-on-undo-redo", false);
    return reseter;
}

// Needs a controller, which OnParamChanged has checked. The writes carry the source of the
// master's change, so listeners see both as having the same origin.
void ParamReseter::Apply(const std::vector<FloatReset>& floats, const std::vector<DataReset>& datas, int32_t source)
{
    for (const FloatReset& r : floats)
        ActionUtils::SetFloat(*mController, source, r.id, r.value);
    for (const DataReset& r : datas)
    {
        ParamValue v;
        v.SetData(r.bytes.data(), r.bytes.size());
        mController->SetParamValue(source, r.id, v);
    }
}

void ParamReseter::OnParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    if (mController == nullptr)
        return;
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    // Handled before the loading checks, so a bypass value set by a preset or by the host is also
    // taken over.
    if (mBypassParamId >= 0 && static_cast<int64_t>(id) == mBypassParamId)
    {
        mBypassed = v >= 0.5f;
        return;
    }
    if (id != mMasterId)
        return;
    // Loads and restored host state bring their own values for the dependent parameters, and a
    // reset would overwrite them. Undo and redo count the same way only when bypass-on-undo-redo
    // is set.
    const bool mayAct = !mBypassed && !mController->IsLoadingPreset() && source != ActionSource::kHostState &&
                        source != ActionSource::kPresetLoading && !(mBypassOnUndoRedo && mController->IsUndoBusy());
    if (!mayAct)
    {
        // The value is remembered even though nothing is reset. If a preset sets the master to
        // 0.5, a later notification of 0.5 is then no change, while a move to 1.0 resets.
        mLastMasterValue = v;
        return;
    }
    // A repeated value is not a new selection; resetting again would discard edits made since the
    // last one.
    if (value.IsFloat() && v == mLastMasterValue)
        return;
    mLastMasterValue = v;
    const ParamDescriptor& d = mController->GetParamDescriptor(mMasterId);
    const auto& names = d.GetItemList().mNames;
    if (!names.empty())
    {
        const std::string& item = names[ActionUtils::ItemIndex(v, names.size())];
        // Cases are matched by name, so the order of the children in the XML does not matter.
        for (const ResetCase& c : mCases)
        {
            if (c.name == item)
            {
                Apply(c.floats, c.datas, source);
                break;
            }
        }
    }
    // The common resets come after the case, so a parameter listed in both ends with the common
    // value. They also run when no case matches.
    Apply(mCommonFloatResets, mCommonDataResets, source);
}

ParamReseterOnLoad::ParamReseterOnLoad(IActionController* controller, uint32_t paramId)
    : IParamAction(controller), mParamId(paramId)
{
    // The result is kept so that the destructor removes the listener only if it was really added.
    if (mController != nullptr)
        mListening = mController->AddPresetListener(this);
}

ParamReseterOnLoad::~ParamReseterOnLoad()
{
    // The controller holds a raw pointer to this object, so it must be withdrawn before the object
    // goes away.
    if (mListening)
        mController->RemovePresetListener(this);
}

void ParamReseterOnLoad::OnCurrentPresetChanged()
{
    // Acts only on a preset change during a load. Restoring a saved state must keep the saved
    // value, so it is left out.
    if (mController == nullptr || mController->IsRestoringState() || !mController->GetPresetLoading())
        return;
    // A failed reset is logged and goes no further, so it does not break off the preset
    // notification that called this.
    try
    {
        const ParamDescriptor& d = mController->GetParamDescriptor(mParamId);
        // A copy of the whole default value is written, so float and data parameters take the same
        // path.
        ParamValue v(d.mDefaultValue);
        mController->SetParamValue(ActionSource::kInternal, mParamId, v);
    }
    catch (const std::exception& e)
    {
        KLOG("parameters", kLogError, "[ParamReseterOnLoad] reset of parameter ", mParamId, " failed: ", e.what());
    }
}

} // namespace Korvane::WrapperLib
