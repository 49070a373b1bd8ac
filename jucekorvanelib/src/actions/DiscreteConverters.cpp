/*
 * Turns an index into a typed value and emits it through a signal. GetTypeAndChildrenInfo reads
 * one type for the whole converter and a list of children, and Convert picks the child at the
 * index and fires the signal of that type, if RegisterSignalImpl has created it. The constant
 * converter converts one fixed index when it is connected to a slot; the parameter converter takes
 * its index from a bound parameter and can also set that parameter from an index.
 * CreateDiscreteConverterFromXml chooses the kind, then connects the source signal before the
 * destination slot.
 */
#include "jucekorvanelib/actions/DiscreteConverters.h"

#include <climits>
#include <cfloat>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/Gradient.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SignalSlotEntry;

namespace {

constexpr const char* kDiscreteConvertersSource = "jucekorvanelib/src/actions/DiscreteParamConverter";

std::string Prefix(bool paramKind)
{
    return paramKind ? "[discrete_param_converter] " : "[discrete_signal_converter] ";
}

int32_t TypeOfText(const std::string& text)
{
    // The position in this table is the type number used by the switches below and by the table in
    // GetSignalName, so the two tables must keep the same order: "color" is 1 here and
    // "ColorChanged" is 1 there. The loop bound has to follow the table's length.
    static const char* const names[] = {"string", "color", "int", "double", "string_int",
                                        "int_int", "int_int_int", "double_double", "gradient"};
    for (int32_t i = 0; i < 9; ++i)
        if (text == names[i])
            return i;
    return -1;
}

int32_t RequiredInt(const char* name, const XmlNode* child, SShared& shared)
{
    return GetRequiredAttributeValue<int32_t>(name, child, nullptr, shared.mNumericConstants, "", INT32_MAX);
}

double RequiredDouble(const char* name, const XmlNode* child, SShared& shared)
{
    return GetRequiredAttributeValue<double>(name, child, nullptr, shared.mNumericConstants, "", DBL_MAX);
}

std::string ColourText(juce::Colour colour)
{
    // The alpha is included, giving eight upper-case hex digits: opaque red is "FFFF0000".
    return colour.toDisplayString(true).toUpperCase().toStdString();
}

}  // namespace

// ------------------------------------------------------------------ signal converter

DiscreteSignalConverter::DiscreteSignalConverter(const std::string& title, int32_t type,
                                                 std::vector<DiscreteConverterChild> children, bool paramKind)
    : ISmartComponentListener(title), mType(type), mChildren(std::move(children)), mParamKind(paramKind)
{
    RegisterSlot<void(int)>("Convert", [this](int index) { Convert(index); });
    // A source without an argument can't name a child, so it runs through the whole list in order
    // and emits once for each child that Convert lets through.
    RegisterSlot<void()>("ConvertVoid", [this] {
        for (std::size_t i = 0; i < mChildren.size(); ++i)
            Convert(static_cast<int>(i));
    });
    // Only string, color and int converters get a "ChangeChildValue" slot, with the value's type
    // in its signature. Colours are kept in mString2 and plain strings in mString; the slot has to
    // write the field that Convert reads for the type.
    if (mType == kDiscreteString || mType == kDiscreteColor) {
        const bool colour = mType == kDiscreteColor;
        // colour is captured by value because the slot is called long after this constructor has
        // returned. The text is stored as it comes, without passing through ColourText.
        RegisterSlot<void(const std::string&, int)>("ChangeChildValue", [this, colour](const std::string& v, int i) {
            ChangeChild(i, [&](DiscreteConverterChild& c) { (colour ? c.mString2 : c.mString) = v; });
        });
    } else if (mType == kDiscreteInt) {
        RegisterSlot<void(int, int)>("ChangeChildValue", [this](int v, int i) {
            ChangeChild(i, [&](DiscreteConverterChild& c) { c.mInt1 = v; });
        });
    }
    // The argument means "disabled": 1 switches the children's values off, 0 or a negative number
    // switches them on again.
    RegisterSlot<void(int)>("SetDisabled", [this](int v) { mEnabled = v <= 0; });
}

DiscreteSignalConverter::~DiscreteSignalConverter() = default;

void DiscreteSignalConverter::ChangeChild(int index, const std::function<void(DiscreteConverterChild&)>& change)
{
    // An index outside the list is logged and dropped; the list never grows through this path.
    if (index < 0 || static_cast<std::size_t>(index) >= mChildren.size()) {
        CLog::Log("gui", kLogWarning, "[", GetListenerName(), "] ChangeChildValue: no child ", index, " (",
                  mChildren.size(), " children)");
        return;
    }
    change(mChildren[static_cast<std::size_t>(index)]);
}

bool DiscreteSignalConverter::RegisterSignalImpl(const std::string& name)
{
    // Creates the signal with the type its member is declared for, then registers a plain pointer
    // to it. The member keeps the ownership, so it has to live as long as the registration is
    // used.
    auto make = [&](auto& signal) {
        using SignalType = typename std::decay_t<decltype(signal)>::element_type;
        signal = std::make_unique<SignalType>();
        RegisterSignal(name, signal.get());
        return true;
    };
    // The null test on each line lets a signal be created once only. Asking again for an existing
    // one falls through to false, and so does an unknown name; replacing it would leave the
    // registered pointer dangling.
    if (name == "StringChanged" && !mStringChanged)
        return make(mStringChanged);
    if (name == "ColorChanged" && !mColorChanged)
        return make(mColorChanged);
    if (name == "IntChanged" && !mIntChanged)
        return make(mIntChanged);
    if (name == "DoubleChanged" && !mDoubleChanged)
        return make(mDoubleChanged);
    if (name == "StringIntChanged" && !mStringIntChanged)
        return make(mStringIntChanged);
    if (name == "IntIntChanged" && !mIntIntChanged)
        return make(mIntIntChanged);
    if (name == "IntIntIntChanged" && !mIntIntIntChanged)
        return make(mIntIntIntChanged);
    if (name == "DoubleDoubleChanged" && !mDoubleDoubleChanged)
        return make(mDoubleDoubleChanged);
    if (name == "GradientChanged" && !mGradientChanged)
        return make(mGradientChanged);
    return false;
}

std::string DiscreteSignalConverter::GetSignalName(int32_t type, bool paramKind)
{
    static const char* const names[] = {"StringChanged",    "ColorChanged",     "IntChanged",
                                        "DoubleChanged",    "StringIntChanged", "IntIntChanged",
                                        "IntIntIntChanged", "DoubleDoubleChanged", "GradientChanged"};
    // The range check guards the table access below and has to follow the table's length.
    if (type < 0 || type > 8)
        throw CException(Prefix(paramKind) + "Unknown type " + std::to_string(type),
                         "Korvane::JuceKorvaneLib::DiscreteSignalConverter::GetSignalName", 146);
    return names[type];
}

bool DiscreteSignalConverter::ConnectSourceSignal(Signals* source, const std::string& signal)
{
    SignalSlotEntry entry;
    // The entry is looked up first because its type decides the slot: a signal without argument
    // goes to "ConvertVoid", others go to "Convert", which takes the index.
    if (source == nullptr || !source->GetSignal(signal, entry))
        throw CException("this signal is not registered: " + signal, "jucekorvanelib/src/DeclarativeUI/Signals", 92);
    SignalConnector connector(source, this);
    return connector.Connect(signal, entry.mType == DeclarativeUI::e_void_void ? "ConvertVoid" : "Convert");
}

bool DiscreteSignalConverter::ConnectToSlot(Slots* destination, const std::string& slot)
{
    SignalConnector connector(this, destination);
    // The signal's name follows from the converter's type, so the node has to name only the slot.
    return connector.Connect(GetSignalName(mType, mParamKind), slot);
}

void DiscreteSignalConverter::Convert(int index)
{
    // A string converter without children emits the index itself as text: 7 gives "7". The range
    // test below then returns, since an empty list has no valid index.
    if (mChildren.empty() && mType == kDiscreteString && mStringChanged)
        (*mStringChanged)(std::to_string(index));
    if (index < 0 || static_cast<std::size_t>(index) >= mChildren.size())
        return;
    const DiscreteConverterChild& c = mChildren[static_cast<std::size_t>(index)];
    // An ignored child has a place in the list but no value, so its index emits nothing.
    if (c.mIgnored || !mEnabled)
        return;
    switch (mType) {
    case kDiscreteString:
        // The pointer stays null until the signal has been asked for by name, so an unconnected
        // converter does nothing here. The other cases follow the same pattern.
        if (mStringChanged)
            (*mStringChanged)(c.mString);
        break;
    case kDiscreteColor:
        if (mColorChanged)
            (*mColorChanged)(c.mString2);
        break;
    case kDiscreteInt:
        if (mIntChanged)
            (*mIntChanged)(c.mInt1);
        break;
    case kDiscreteDouble:
        if (mDoubleChanged)
            (*mDoubleChanged)(c.mDouble1);
        break;
    case kDiscreteStringInt:
        if (mStringIntChanged)
            (*mStringIntChanged)(c.mString, c.mInt1);
        break;
    case kDiscreteIntInt:
        if (mIntIntChanged)
            (*mIntIntChanged)(c.mInt1, c.mInt2);
        break;
    case kDiscreteIntIntInt:
        if (mIntIntIntChanged)
            (*mIntIntIntChanged)(c.mInt1, c.mInt2, c.mInt3);
        break;
    case kDiscreteDoubleDouble:
        if (mDoubleDoubleChanged)
            (*mDoubleDoubleChanged)(c.mDouble1, c.mDouble2);
        break;
    case kDiscreteGradient:
        // Gradients travel as text and share mString2 with colours; a converter has one type, so
        // the two never meet in one child.
        if (mGradientChanged)
            (*mGradientChanged)(c.mString2);
        break;
    default:
        break;
    }
}

int32_t DiscreteSignalConverter::GetTypeAndChildrenInfo(const XmlNode* node, SShared& shared, bool paramKind,
                                                        std::vector<DiscreteConverterChild>& children)
{
    // Cleared first, so the result holds this node's children only, even when the caller passes a
    // used vector.
    children.clear();
    const XmlAttribute* typeAttribute = node->first_attribute("type");
    if (typeAttribute == nullptr)
        throw CException("Attribute (type) required not defined", kDiscreteConvertersSource, 235);
    // Built from pointer and length, so it doesn't rely on a terminating zero after the value.
    const std::string typeText(typeAttribute->value(), typeAttribute->value_size());
    const int32_t type = TypeOfText(typeText);
    if (type < 0)
        throw CException(Prefix(paramKind) + "Unknown type " + typeText,
                         "Korvane::JuceKorvaneLib::DiscreteSignalConverter::GetTypeAndChildrenInfo", 256);
    DeclarativeUI::ParseMacroNode(
        node, shared, "child",
        [&](const XmlNode* child) {
            DiscreteConverterChild c;
            // An ignored child is still added, because the position in the list is the index to
            // convert. With A, an ignored child and C, index 1 emits nothing and index 2 still
            // gives C; dropping the middle one would move C to index 1.
            if (const XmlAttribute* ignore = child->first_attribute("ignore");
                ignore != nullptr && XmlTools::GetBoolAttribute(ignore, "child", shared.mNumericConstants)) {
                c.mIgnored = true;
                if (child->first_attribute("string") || child->first_attribute("int") ||
                    child->first_attribute("color"))
                    throw CException(Prefix(paramKind) + "ignored child can't have a value.",
                                     "Korvane::JuceKorvaneLib::DiscreteSignalConverter::GetTypeAndChildrenInfo::"
                                     "<lambda>::operator ()",
                                     269);
                children.push_back(c);
                return;
            }
            // The type comes from the parent node, so the children all need the same attributes.
            // Each case fills the fields that Convert reads for that type and leaves the rest at
            // their defaults.
            switch (type) {
            case kDiscreteString:
                c.mString = shared.GetRequiredAttribute("string", child, nullptr, "");
                break;
            case kDiscreteColor: {
                const XmlAttribute* a = child->first_attribute("color");
                if (a == nullptr)
                    ThrowRequiredNotDefined("color", "");
                // Resolved to a fixed text once, at creation, so that Convert only has to pass it
                // on.
                c.mString2 = ColourText(AColour::GetColourFromAttribute(a, shared));
                break;
            }
            case kDiscreteInt:
                c.mInt1 = RequiredInt("int", child, shared);
                break;
            case kDiscreteDouble:
                c.mDouble1 = RequiredDouble("double", child, shared);
                break;
            case kDiscreteStringInt:
                c.mString = shared.GetRequiredAttribute("string", child, nullptr, "");
                c.mInt1 = RequiredInt("int", child, shared);
                break;
            case kDiscreteIntInt:
                c.mInt1 = RequiredInt("int1", child, shared);
                c.mInt2 = RequiredInt("int2", child, shared);
                break;
            case kDiscreteIntIntInt:
                c.mInt1 = RequiredInt("int1", child, shared);
                c.mInt2 = RequiredInt("int2", child, shared);
                c.mInt3 = RequiredInt("int3", child, shared);
                break;
            case kDiscreteDoubleDouble:
                c.mDouble1 = RequiredDouble("double1", child, shared);
                c.mDouble2 = RequiredDouble("double2", child, shared);
                break;
            case kDiscreteGradient: {
                GradientInfo gradient;
                // The text is parsed and written out again, so listeners receive it in the form
                // that ColoursToText produces rather than as typed in the node.
                gradient.colours =
                    ParseGradientColours(shared.GetRequiredAttribute("gradient", child, nullptr, ""), &shared);
                c.mString2 = GradientInfo::ColoursToText(gradient);
                break;
            }
            default:
                break;
            }
            children.push_back(c);
        },
        0);
    return type;
}

// ------------------------------------------------------------------ constant converter

DiscreteConstantConverter::DiscreteConstantConverter(const std::string& title, int32_t type,
                                                     std::vector<DiscreteConverterChild> children, int32_t constant)
    : DiscreteSignalConverter(title, type, std::move(children)), mConstant(constant)
{
}

bool DiscreteConstantConverter::ConnectToSlot(Slots* destination, const std::string& slot)
{
    // The connection has to come first: a value emitted before it would not reach the destination,
    // and nothing in this class emits it a second time.
    const bool connected = DiscreteSignalConverter::ConnectToSlot(destination, slot);
    Convert(mConstant);
    return connected;
}

// ------------------------------------------------------------------ parameter converter

DiscreteParamConverter::DiscreteParamConverter(const std::string& title, int32_t type,
                                               std::vector<DiscreteConverterChild> children,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               int32_t paramId)
    : IViewControlled(generator, std::vector<int>{paramId}, nullptr),
      DiscreteSignalConverter(title, type, std::move(children), true),
      mParamId(paramId)
{
    // Checked before the parameter is used, since the lines below and the slots count on a bound
    // controller.
    if (paramId == -1 || !HasController())
        throw CException(title + ": Missing required parameter .", kDiscreteConvertersSource, __LINE__);
    const int n = GetNbDiscreteValues(paramId);
    // Without children, an int converter passes the step index through: a parameter with 3 values
    // gets children 0, 1 and 2. A string converter takes the parameter's own item texts instead.
    // The other types have no such default.
    if (mChildren.empty() && type == kDiscreteInt) {
        mChildren.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            mChildren[static_cast<std::size_t>(i)].mInt1 = i;
    } else if (mChildren.empty() && type == kDiscreteString) {
        for (const std::string& item : GetParamItemList(paramId)) {
            DiscreteConverterChild c;
            c.mString = item;
            mChildren.push_back(c);
        }
    }
    // Runs after the defaults are filled in, so that it compares the parameter with the final
    // number of children.
    CheckNbDiscreteValues(paramId, static_cast<int>(mChildren.size()));
    RegisterSlot<void(int)>("SetParamValue", [this](int index) { SetParamFromIndex(index); });
    // One slot without argument for each step, "SetParamValue_0" to "SetParamValue_2" for 3
    // values, so that a signal that carries no index can still select a step. i is captured by
    // value, or the slots would refer to a loop variable that is gone.
    for (int i = 0; i < n; ++i)
        RegisterSlot<void()>("SetParamValue_" + std::to_string(i), [this, i] { SetParamFromIndex(i); });
    // Emits the current value on demand, even when signal_on_param_changed is off.
    RegisterSlot<void()>("ConvertAndSignalParam", [this] { ConvertCurrentValue(); });
}

void DiscreteParamConverter::ConvertCurrentValue()
{
    // Used without a null test because the constructor throws when no controller is bound.
    DeclarativeUI::IParameterController* c = GetParameterController(mParamId);
    Convert(c->GetValueIndex());
}

void DiscreteParamConverter::UpdateViewFromModel(int)
{
    // With the flag off, a parameter change emits nothing and the value goes out through the slots
    // only.
    if (mSignalOnParamChanged)
        ConvertCurrentValue();
}

void DiscreteParamConverter::onAllGUILoaded()
{
    // Sends the starting value once the interface is loaded, so listeners don't have to wait for
    // the first change. It goes through the same flag as later changes.
    UpdateViewFromModel(mParamId);
}

void DiscreteParamConverter::SetParamFromIndex(int index)
{
    // An index outside the steps is dropped, not moved to the nearest one.
    const int n = GetParameterController(mParamId)->GetNbValues();
    if (index < 0 || index >= n)
        return;
    // Spreads the steps evenly over 0..1: index 2 of 5 gives 2 / 4 = 0.5. A parameter with one
    // value would divide by zero, so it gets 0 directly.
    SetParamValueOnAll(n == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(n - 1), true);
}

// ------------------------------------------------------------------ creation

ISmartComponentListener* CreateDiscreteConverterFromXml(const XmlNode* node, const std::string& title, SShared& shared,
                                                        bool isParamConverter)
{
    const std::string element = DeclarativeUI::NodeNameOf(node);
    std::vector<DiscreteConverterChild> children;
    const int32_t type = DiscreteSignalConverter::GetTypeAndChildrenInfo(node, shared, isParamConverter, children);
    std::unique_ptr<DiscreteSignalConverter> converter;
    if (isParamConverter) {
        const int32_t paramId = Actions::ReadParamAttributes(node, shared, title).mainId;
        auto p = std::make_unique<DiscreteParamConverter>(title, type, std::move(children),
                                                          shared.mControllerGenerator, paramId);
        // On by default, so a node has to switch the automatic signal off explicitly.
        p->SetSignalOnParamChanged(GetBoolAttribute("signal_on_param_changed", node, nullptr, true,
                                                    shared.mNumericConstants));
        converter = std::move(p);
    } else if (element == "discrete_constant_converter") {
        // Taken before the children are moved into the converter, which leaves the local list
        // without a dependable size.
        const auto count = static_cast<int32_t>(children.size());
        const int32_t constant =
            GetRequiredAttributeValue<int32_t>("constant", node, nullptr, shared.mNumericConstants, "", count);
        // Zero is accepted: it names the first child.
        if (constant < 0)
            throw CException(title + ": attribute constant must be positive.", kDiscreteConvertersSource, 376);
        converter = std::make_unique<DiscreteConstantConverter>(title, type, std::move(children), constant);
    } else {
        converter = std::make_unique<DiscreteSignalConverter>(title, type, std::move(children));
    }
    std::string signal, src, dest, slot;
    // Both connections are optional and a null result skips them. A signal or slot that is given
    // but can't be connected throws, and the unique_ptr then frees the converter.
    if (Signals* source = shared.ReadSignalAttributes(node, signal, src)) {
        if (!converter->ConnectSourceSignal(source, signal))
            throw CException("Cannot connect signal " + signal + " from component (" + src +
                                 ") to discrete converter (" + title + ")",
                             "jucekorvanelib/src/DeclarativeUI/UIBuilder", __LINE__);
    }
    if (Slots* destination = shared.ReadSlotAttributes(node, dest, slot)) {
        if (!converter->ConnectToSlot(destination, slot))
            throw CException("Cannot connect discrete converter (" + title + ") to slot " + slot +
                                 " for component (" + dest + ")",
                             "jucekorvanelib/src/DeclarativeUI/UIBuilder", __LINE__);
    }
    // Ownership passes to the caller once both connections are made.
    return converter.release();
}

}  // namespace Korvane::JuceKorvaneLib
