/*
 * Evaluates a text over named variables and emits the outcome on one signal. Create sorts the
 * element's attributes and child nodes into parameter variables, arguments and inputs, and the
 * constructor stores defaults and registers signals and slots. Later values arrive through
 * UpdateViewFromModel, the argument slots or links from other expressions; they are written to
 * mVariables and then pass through EvaluateIfEnabled to Evaluate. Links between expressions, and
 * signal sources not found at construction, wait for onAllGUILoaded, so the actions and components
 * they name must be registered by then.
 */
#include "jucekorvanelib/actions/ExpressionAction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/math/mapping/MappingTools.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StlUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kExpressionActionSource = "jucekorvanelib/src/actions/Expression";
constexpr const char* kExpressionActionCreate = "Korvane::JuceKorvaneLib::Expression::Create";
constexpr const char* kConstruct = "Korvane::JuceKorvaneLib::Expression::Expression";
constexpr const char* kConnect = "Korvane::JuceKorvaneLib::Expression::CreateSignalConnection";

// Six decimals are printed, so 0.5 becomes "0.500000". In text mode, values that differ only
// beyond the sixth decimal give the same text and count as unchanged.
std::string FormatF(double x)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", x);
    return buffer;
}

// The name between the opening text and the first ")" when both occur.
std::optional<std::string> FormArgument(const std::string& value, const char* opening)
{
    // For "normVal(Gain)" and the opening "normVal(", open is 0, start is 8 and close is 12, so
    // the four characters "Gain" are returned. An empty string differs from nullopt: the form was
    // found but holds no name.
    const std::size_t open = value.find(opening);
    const std::size_t close = value.find(')');
    if (open == std::string::npos || close == std::string::npos)
        return std::nullopt;
    const std::size_t start = open + std::strlen(opening);
    return close >= start ? value.substr(start, close - start) : std::string();
}

template <class T>
bool Contains(const std::vector<std::pair<std::string, T>>& list, const std::string& name)
{
    for (const auto& entry : list)
        if (entry.first == name)
            return true;
    return false;
}

}  // namespace

// ------------------------------------------------------------------ variables

bool ExpressionVariables::SetString(const std::string& name, const std::string& text)
{
    auto [it, inserted] = texts.try_emplace(name, text);
    if (inserted)
        return true;
    if (it->second == text)
        return false;
    it->second = text;
    return true;
}

bool ExpressionVariables::SetDouble(const std::string& name, double x)
{
    if (textMode)
        return SetString(name, FormatF(x));
    // operator[] creates a missing entry as 0.0, so a first value of 0.0 is stored but reported as
    // unchanged, where SetString reports a new name as a change. NaN is unequal to itself and is
    // reported as a change each time.
    double& entry = numbers[name];
    if (entry == x)
        return false;
    entry = x;
    return true;
}

bool ExpressionVariables::SetInt(const std::string& name, int i)
{
    // Text mode writes the integer without decimals, 3 as "3", while SetDouble would store
    // "3.000000".
    if (textMode)
        return SetString(name, std::to_string(i));
    return SetDouble(name, static_cast<double>(i));
}

// ------------------------------------------------------------------ creation

ExpressionType Expression::ParseType(const std::string& text)
{
    if (text == "bool")
        return ExpressionType::Bool;
    if (text == "int")
        return ExpressionType::Int;
    if (text == "double")
        return ExpressionType::Double;
    if (text == "string")
        return ExpressionType::String;
    throw CException("[Expression] Invalid type " + text, kExpressionActionCreate, __LINE__);
}

// Attributes outside kSkipped become variables under their own names, then child items add
// arguments that can also carry a signal source. The caller owns the returned object; until the
// release at the end a unique_ptr holds it, so a throw on the way frees it.
ISmartComponentListener* Expression::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const std::string text = shared.GetRequiredAttribute("evaluate", node, style, "");
    const ExpressionType type = ParseType(shared.GetRequiredAttribute("type", node, style, ""));
    const bool textType = type == ExpressionType::String;

    ParamVariables params;
    Arguments arguments;
    std::vector<ExpressionInput> inputs;
    // The style link names a style node, not a variable.
    static const char* const kSkipped[] = {"evaluate", "type", "evaluate-on-change", "title", "dest", "slot",
                                           "predefined-style"};
    for (const XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
        const std::string name(a->name(), a->name_size());
        if (std::find(std::begin(kSkipped), std::end(kSkipped), name) != std::end(kSkipped))
            continue;
        const std::string raw(a->value(), a->value_size());
        const std::string value = shared.ResolveText(raw, shared.mStringConstants);
        std::optional<std::string> param;
        ParamValueKind kind = ParamValueKind::Normalized;
        // The forms are tried in this order and the first match wins. The data form is recognised
        // only in text expressions, since data is stored as text.
        if ((param = FormArgument(value, "normVal("))) {
            kind = ParamValueKind::Normalized;
        } else if ((param = FormArgument(value, "mappedVal("))) {
            kind = ParamValueKind::Mapped;
        } else if (textType && (param = FormArgument(value, "dataVal("))) {
            kind = ParamValueKind::Data;
        }
        if (param) {
            const int32_t id = shared.GetParamIdFromName(*param, title);
            if (id == -1)
                throw CException("[Expression] Unknown parameter in attribute" + value, kExpressionActionCreate, __LINE__);
            params.emplace_back(name, ParamVariable{id, kind});
            continue;
        }
        // The named expression may not exist yet, so only its name is kept here and onAllGUILoaded
        // looks it up.
        if (auto source = FormArgument(value, "exprVal(")) {
            inputs.push_back({*source, name});
            continue;
        }
        if (Contains(arguments, name))
            throw CException("attribute " + name + " is defined several times", kExpressionActionSource, __LINE__);
        ExpressionArgument argument;
        if (textType) {
            argument.defaultText = value;
            argument.type = ExpressionType::String;
        } else {
            argument.defaultNumber = ArithmeticExpression::Evaluate(raw, shared.mNumericConstants);
            argument.type = ExpressionType::Int;
        }
        arguments.emplace_back(name, argument);
    }

    DeclarativeUI::ForEachMacroItem(
        node, shared,
        [&](const XmlNode* child) {
            const std::string name = DeclarativeUI::NodeNameOf(child);
            ExpressionArgument argument;
            const auto typeText = Actions::OwnText(child, "type", shared);
            argument.type = ParseType(typeText.value_or(textType ? "string" : "int"));
            if (auto def = Actions::OwnText(child, "default", shared)) {
                if (argument.type == ExpressionType::String)
                    argument.defaultText = *def;
                else
                    argument.defaultNumber = ArithmeticExpression::Evaluate(*def, shared.mNumericConstants);
            }
            argument.source = Actions::OwnText(child, "src", shared).value_or("");
            argument.signal = Actions::OwnText(child, "signal", shared).value_or("");
            if (Contains(arguments, name))
                throw CException("Argument " + name + " is already defined. Remove it from the standard value attributes",
                                 kExpressionActionSource, __LINE__);
            arguments.emplace_back(name, argument);
        },
        0);

    auto expression = std::make_unique<Expression>(title, shared.mControllerGenerator, text, type, params, arguments,
                                                   inputs, &shared);
    if (const XmlAttribute* a = FindAttribute("evaluate-on-change", node, style))
        expression->SetEvaluateOnChange(GetXmlBoolAttribute(a, "expression"));
    std::string dest, slot;
    if (DeclarativeUI::Slots* slots = shared.ReadSlotAttributes(node, dest, slot)) {
        SignalConnector connector(expression.get(), slots);
        if (!connector.Connect("Result", slot))
            throw CException("Cannot connect expression (" + title + ") to slot " + slot + " for component (" + dest +
                                 ")",
                             kExpressionActionSource, __LINE__);
    }
    return expression.release();
}

// The base class receives the parameter ids in declaration order; only after that can an id be
// turned into a position in its controller list. The order in the body matters too: the text mode
// decides which map the setters write to, so it precedes the defaults, and the signal connections
// come last because they need the slots.
Expression::Expression(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::string& text, ExpressionType type, const ParamVariables& paramVariables,
                       const Arguments& arguments, const std::vector<ExpressionInput>& inputs, SShared* shared)
    : ISmartComponentListener(title),
      IViewControlled(generator,
                      [&] {
                          std::vector<int> ids;
                          for (const auto& [name, variable] : paramVariables)
                              ids.push_back(variable.index);
                          return ids;
                      }(),
                      nullptr),
      mText(text),
      mType(type),
      mParamVariables(paramVariables),
      mArguments(arguments),
      mInputs(inputs),
      mShared(shared)
{
    mVariables.textMode = type == ExpressionType::String;
    if (shared != nullptr) {
        // The shared constants are copied, so an argument of the same name replaces the value for
        // this expression alone.
        if (mVariables.textMode)
            mVariables.texts = shared->mStringConstants;
        else
            mVariables.numbers = shared->mNumericConstants;
    }
    for (auto& [name, variable] : mParamVariables) {
        DeclarativeUI::IParameterController* controller = GetParameterController(variable.index);
        const bool isData = controller != nullptr && controller->IsData();
        if (variable.kind == ParamValueKind::Data && !isData)
            throw CException("[Expression] Parameter " + name + " has been defined as a data but is not actually a data.",
                             kConstruct, __LINE__);
        if (variable.kind != ParamValueKind::Data && isData)
            throw CException("[Expression] Parameter " + name + " has been not defined as a data but is actually a data.",
                             kConstruct, __LINE__);
        // From here on index is a position, no longer an id. GetParameterController above takes
        // the id, so the change has to follow it; UpdateParam works with the position.
        variable.index = GetParamIdxFromId(variable.index);
    }
    if (mType == ExpressionType::String)
        RegisterSignal<void(const std::string&)>("Result", &mStringResult);
    else if (mType == ExpressionType::Double)
        RegisterSignal<void(double)>("Result", &mDoubleResult);
    else
        RegisterSignal<void(int)>("Result", &mIntResult);
    for (const auto& [name, argument] : mArguments) {
        if (argument.type == ExpressionType::String)
            mVariables.SetString(name, argument.defaultText);
        else
            mVariables.SetDouble(name, argument.defaultNumber);
        RegisterArgumentSlots(name);
    }
    RegisterSlot<void()>("Evaluate", [this] { Evaluate(); });
    // Parameter variables hold 0 until UpdateParam reads them, so their names are already known if
    // the text is evaluated before loading ends. In text mode the stored value is "0.000000".
    for (const auto& [name, variable] : mParamVariables)
        mVariables.SetDouble(name, 0.0);
    CreateSignalConnection(0);
}

Expression::~Expression() = default;

// An argument x gets "SetInt_x" and "SetDouble_x" whatever its declared type, and "SetString_x"
// too in a text expression. A slot evaluates only when the stored value changes, so a repeated
// signal costs no evaluation.
void Expression::RegisterArgumentSlots(const std::string& name)
{
    RegisterSlot<void(int)>("SetInt_" + name, [this, name](int v) {
        if (mVariables.SetInt(name, v))
            EvaluateIfEnabled();
    });
    RegisterSlot<void(double)>("SetDouble_" + name, [this, name](double v) {
        if (mVariables.SetDouble(name, v))
            EvaluateIfEnabled();
    });
    if (mType == ExpressionType::String)
        RegisterSlot<void(const std::string&)>("SetString_" + name, [this, name](const std::string& v) {
            if (mVariables.SetString(name, v))
                EvaluateIfEnabled();
        });
}

// Pass 0 runs in the constructor and postpones arguments whose source is not found yet; pass 1
// runs from onAllGUILoaded over the postponed ones and throws if a source is still missing.
void Expression::CreateSignalConnection(int pass)
{
    const Arguments list = pass == 0 ? mArguments : mDeferredArguments;
    for (const auto& [name, argument] : list) {
        if (argument.source.empty() || argument.signal.empty())
            continue;
        Signals* signals = nullptr;
        if (mShared != nullptr) {
            // Components are searched first, and a null component entry falls through to the
            // listeners. The dynamic_cast gives null for a listener that is no Signals, which is
            // then handled like a missing source.
            if (auto it = mShared->mComponents.find(argument.source);
                it != mShared->mComponents.end() && it->second != nullptr)
                signals = it->second;
            else if (auto l = mShared->mComponentListeners.find(argument.source);
                     l != mShared->mComponentListeners.end())
                signals = dynamic_cast<Signals*>(l->second);
        }
        if (signals == nullptr) {
            if (pass == 0) {
                mDeferredArguments.emplace_back(name, argument);
                continue;
            }
            throw CException("[Expression] no component nor action found under the name " + argument.source, kConnect,
                             __LINE__);
        }
        // A "bool" argument has no slot of its own kind: it is not connected.
        const char* prefix = argument.type == ExpressionType::Double   ? "SetDouble_"
                             : argument.type == ExpressionType::Int    ? "SetInt_"
                             : argument.type == ExpressionType::String ? "SetString_"
                                                                       : nullptr;
        if (prefix == nullptr)
            continue;
        SignalConnector connector(signals, this);
        if (!connector.Connect(argument.signal, prefix + name))
            throw CException("[Expression] Cannot connect signal " + argument.signal + " from source " + argument.source,
                             kConnect, __LINE__);
    }
}

// The expression's own signal fires first, then the result is stored in each linked expression,
// which evaluates only if its variable changed. An unchanged value therefore ends the chain at
// that link.
void Expression::Evaluate()
{
    try {
        if (mType == ExpressionType::String) {
            const std::string result = stlutils::ReplaceConstantReferences(mText, mVariables.texts);
            mStringResult(result);
            for (const LinkedExpression& link : mLinked)
                if (link.target->mVariables.SetString(link.variable, result))
                    link.target->EvaluateIfEnabled();
            return;
        }
        const double v = ArithmeticExpression::Evaluate(mText, mVariables.numbers);
        // Truncation goes towards zero: 2.7 gives 2 and -2.7 gives -2.
        const int truncated = static_cast<int>(std::trunc(v));
        // The untruncated value decides here, so 0.5 gives 1, while 0 and -1 give 0.
        if (mType == ExpressionType::Bool)
            mIntResult(v > 0.0 ? 1 : 0);
        else if (mType == ExpressionType::Int)
            mIntResult(truncated);
        else
            mDoubleResult(v);
        for (const LinkedExpression& link : mLinked) {
            const bool changed = mType == ExpressionType::Double ? link.target->mVariables.SetDouble(link.variable, v)
                                                                 : link.target->mVariables.SetInt(link.variable, truncated);
            if (changed)
                link.target->EvaluateIfEnabled();
        }
    } catch (const CException& e) {
        // A text that cannot be evaluated ends up here before anything was emitted, so receivers
        // and linked expressions keep their last value. Only CException is caught; other
        // exceptions reach the caller.
        CLog::Log("gui", kLogError, "[Expression]", GetListenerName(), "Failed to evaluate expression ", mText,
                  ". Error returned: ", e.what());
    }
}

void Expression::EvaluateIfEnabled()
{
    if (mEvaluateOnChange)
        Evaluate();
}

// Stores without evaluating, so onAllGUILoaded can refresh all parameters first. The loop goes on
// after a match because several variables may follow one parameter, for example one by normVal and
// one by mappedVal.
void Expression::UpdateParam(int paramId)
{
    for (const auto& [name, variable] : mParamVariables) {
        if (GetParamIdFromIdx(variable.index) != paramId)
            continue;
        DeclarativeUI::IParameterController* controller = GetParameterControllerAt(static_cast<std::size_t>(variable.index));
        if (controller == nullptr)
            continue;
        switch (variable.kind) {
        case ParamValueKind::Normalized:
            mVariables.SetDouble(name, controller->GetValue());
            break;
        case ParamValueKind::Mapped:
            // A text expression takes the value's text, a discrete parameter gives its item index,
            // and others are converted by their mapping; without a mapping the controller's value
            // is stored as it is.
            if (mVariables.textMode)
                mVariables.SetString(name, controller->GetValueText());
            else if (controller->IsDiscrete())
                mVariables.SetInt(name, controller->GetValueIndex());
            else if (const MappingTools::MappingHolder* mapping = controller->GetMapping())
                mVariables.SetDouble(name, mapping->ToPlain(controller->GetValue()));
            else
                mVariables.SetDouble(name, controller->GetValue());
            break;
        case ParamValueKind::Data:
            mVariables.SetString(name, controller->GetDataAsString());
            break;
        }
    }
}

// Unlike the slots, a model update evaluates even when the stored value did not change.
void Expression::UpdateViewFromModel(int paramId)
{
    UpdateParam(paramId);
    EvaluateIfEnabled();
}

// Parameters are read first so that evaluations set off by linking already use their current
// values. The last evaluation emits a first result even if nothing changed. Links are appended on
// each call, so one call per object is expected.
void Expression::onAllGUILoaded()
{
    for (const auto& entry : GetEntries())
        UpdateParam(entry.paramId);
    if (mShared != nullptr)
        for (const ExpressionInput& input : mInputs) {
            ISmartComponentListener* listener = mShared->GetRequiredComponentListener(input.source, "", "");
            auto* source = dynamic_cast<Expression*>(listener);
            if (source == nullptr)
                throw CException("Mandatory component listener " + input.source + " has wrong type.", kExpressionActionSource,
                                 __LINE__);
            // The source keeps a plain pointer to this expression, which has to stay alive as long
            // as the source can evaluate.
            source->mLinked.push_back({this, input.variable});
            // Evaluating the source at once hands its current value to the new link. With
            // evaluation on change off, the variable waits until the source is next evaluated
            // explicitly.
            if (source->mEvaluateOnChange)
                source->Evaluate();
        }
    CreateSignalConnection(1);
    if (mEvaluateOnChange)
        Evaluate();
}

}  // namespace Korvane::JuceKorvaneLib
