#pragma once
// The discrete converters: actions that turn a discrete index (0, 1, 2, ...)
// into a typed value declared once per index by the description's "child"
// elements, and emit it on a typed output signal. The signal converter takes
// the index from another component's signal, the parameter converter from
// the discrete value of its parameter (and lets signals set that parameter by
// index), the constant converter emits one fixed index when it is connected.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

enum DiscreteConverterType : int32_t
{
    kDiscreteString = 0,
    kDiscreteColor = 1,
    kDiscreteInt = 2,
    kDiscreteDouble = 3,
    kDiscreteStringInt = 4,
    kDiscreteIntInt = 5,
    kDiscreteIntIntInt = 6,
    kDiscreteDoubleDouble = 7,
    kDiscreteGradient = 8,
};

// The value of one index.
struct DiscreteConverterChild
{
    std::string mString;
    std::string mString2;  // colour (AARRGGBB) or gradient text
    int32_t mInt1 = 0;
    int32_t mInt2 = 0;
    int32_t mInt3 = 0;
    double mDouble1 = 0.0;
    double mDouble2 = 0.0;
    bool mIgnored = false;
};

class DiscreteSignalConverter : public Signals, public Slots, public ISmartComponentListener
{
public:
    // paramKind selects the element name used in error texts
    // ("discrete_param_converter" instead of "discrete_signal_converter").
    DiscreteSignalConverter(const std::string& title, int32_t type, std::vector<DiscreteConverterChild> children,
                            bool paramKind = false);
    ~DiscreteSignalConverter() override;

    // Creates the output signal of that name on demand.
    bool RegisterSignalImpl(const std::string& name) override;
    // Connects the source's signal to "ConvertVoid" (signal without
    // arguments) or "Convert"; an unknown signal fails.
    virtual bool ConnectSourceSignal(Signals* source, const std::string& signal);
    // Connects the output signal of the type to the destination's slot text.
    virtual bool ConnectToSlot(Slots* destination, const std::string& slot);

    void Convert(int index);

    // Reads "type" and the "child" elements; answers the type.
    static int32_t GetTypeAndChildrenInfo(const XmlNode* node, SShared& shared, bool paramKind,
                                          std::vector<DiscreteConverterChild>& children);
    static std::string GetSignalName(int32_t type, bool paramKind = false);

    int32_t GetType() const { return mType; }
    const std::vector<DiscreteConverterChild>& GetChildren() const { return mChildren; }
    bool IsEnabled() const { return mEnabled; }

protected:
    int32_t mType;
    std::vector<DiscreteConverterChild> mChildren;
    bool mEnabled = true;
    bool mParamKind;

private:
    void ChangeChild(int index, const std::function<void(DiscreteConverterChild&)>& change);

    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mStringChanged;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mColorChanged;
    std::unique_ptr<boost::signals2::signal<void(int)>> mIntChanged;
    std::unique_ptr<boost::signals2::signal<void(double)>> mDoubleChanged;
    std::unique_ptr<boost::signals2::signal<void(const std::string&, int)>> mStringIntChanged;
    std::unique_ptr<boost::signals2::signal<void(int, int)>> mIntIntChanged;
    std::unique_ptr<boost::signals2::signal<void(int, int, int)>> mIntIntIntChanged;
    std::unique_ptr<boost::signals2::signal<void(double, double)>> mDoubleDoubleChanged;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mGradientChanged;
};

class DiscreteConstantConverter : public DiscreteSignalConverter
{
public:
    DiscreteConstantConverter(const std::string& title, int32_t type, std::vector<DiscreteConverterChild> children,
                              int32_t constant);
    // Connects, then emits the constant's value once.
    bool ConnectToSlot(Slots* destination, const std::string& slot) override;
    int32_t GetConstant() const { return mConstant; }

private:
    int32_t mConstant = -1;
};

class DiscreteParamConverter : public DeclarativeUI::IViewControlled, public DiscreteSignalConverter
{
public:
    // Children omitted for the types "int" and "string" are made from the
    // parameter (indexes, item texts); the count must match its values.
    DiscreteParamConverter(const std::string& title, int32_t type, std::vector<DiscreteConverterChild> children,
                           DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);

    void UpdateViewFromModel(int paramId) override;
    void onAllGUILoaded() override;

    void SetSignalOnParamChanged(bool on) { mSignalOnParamChanged = on; }
    bool GetSignalOnParamChanged() const { return mSignalOnParamChanged; }
    // Emits the value of the parameter's current index.
    void ConvertCurrentValue();
    // Sets the parameter to the index (ignored outside 0 .. n-1).
    void SetParamFromIndex(int index);

private:
    int32_t mParamId;
    bool mSignalOnParamChanged = true;
};

// Reads a converter element ("discrete_signal_converter",
// "discrete_constant_converter" or "discrete_param_converter"), creates the
// converter and connects its "src"/"signal" input and "dest"/"slot" output.
ISmartComponentListener* CreateDiscreteConverterFromXml(const XmlNode* node, const std::string& title, SShared& shared,
                                                        bool isParamConverter);

}  // namespace Korvane::JuceKorvaneLib
