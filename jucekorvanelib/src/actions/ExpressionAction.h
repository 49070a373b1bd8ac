#pragma once
// An expression over named variables, evaluated whenever a variable changes
// and emitted on "Result" as a boolean, an integer, a real number or a text.
// Variables come from bound parameters (normalized value, plain value or
// data), from signals of components and actions, from other expressions and
// from constants declared on the element.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

enum class ExpressionType : int32_t
{
    Bool = 0,
    Int = 1,
    Double = 2,
    String = 3,
};

enum class ParamValueKind : int32_t
{
    Normalized = 0,
    Mapped = 1,
    Data = 2,
};

struct ParamVariable
{
    int32_t index = -1;  // parameter id while read, then index in the controller list
    ParamValueKind kind = ParamValueKind::Normalized;
};

struct ExpressionArgument
{
    double defaultNumber = 0.0;
    std::string defaultText;
    std::string source;
    std::string signal;
    ExpressionType type = ExpressionType::Int;
};

struct ExpressionInput
{
    std::string source;
    std::string variable;
};

class Expression;

struct LinkedExpression
{
    Expression* target = nullptr;
    std::string variable;
};

// The current values: numbers for numeric expressions, texts for text ones.
class ExpressionVariables
{
public:
    bool textMode = false;
    std::unordered_map<std::string, double> numbers;
    std::map<std::string, std::string> texts;

    // Each answers whether the stored value changed.
    bool SetString(const std::string& name, const std::string& text);
    bool SetDouble(const std::string& name, double x);
    bool SetInt(const std::string& name, int i);
};

class Expression : public Signals, public Slots, public ISmartComponentListener, public DeclarativeUI::IViewControlled
{
public:
    // Parameter variables in the order of declaration.
    using ParamVariables = std::vector<std::pair<std::string, ParamVariable>>;
    using Arguments = std::vector<std::pair<std::string, ExpressionArgument>>;

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);
    // "bool", "int", "double" or "string"; anything else fails.
    static ExpressionType ParseType(const std::string& text);

    Expression(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::string& text, ExpressionType type, const ParamVariables& paramVariables,
               const Arguments& arguments, const std::vector<ExpressionInput>& inputs, SShared* shared);
    ~Expression() override;

    void Evaluate();
    void EvaluateIfEnabled();
    void UpdateParam(int paramId);
    void CreateSignalConnection(int pass);
    void UpdateViewFromModel(int paramId) override;
    void onAllGUILoaded() override;

    void SetEvaluateOnChange(bool on) { mEvaluateOnChange = on; }
    bool IsEvaluatingOnChange() const { return mEvaluateOnChange; }
    ExpressionType GetType() const { return mType; }
    ExpressionVariables& GetVariables() { return mVariables; }
    const std::vector<LinkedExpression>& GetLinked() const { return mLinked; }

private:
    void RegisterArgumentSlots(const std::string& name);

    std::string mText;
    ExpressionType mType;
    bool mEvaluateOnChange = true;
    ParamVariables mParamVariables;
    Arguments mArguments;
    Arguments mDeferredArguments;
    ExpressionVariables mVariables;
    std::vector<ExpressionInput> mInputs;
    SShared* mShared = nullptr;
    std::vector<LinkedExpression> mLinked;
    boost::signals2::signal<void(int)> mIntResult;
    boost::signals2::signal<void(double)> mDoubleResult;
    boost::signals2::signal<void(const std::string&)> mStringResult;
};

}  // namespace Korvane::JuceKorvaneLib
