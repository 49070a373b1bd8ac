#pragma once
// What the GUI actions share: attribute readers of the kinds actions use
// (plain integers, texts resolved with the constants, literal booleans), the
// parameter of a "param" attribute, the monotonic clock that drives the
// animations (the builder library's, replaceable by tests) and the record of the visibility that a
// component has been asked to take; copies of parameters' byte blocks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::ISmartComponentListener;
using DeclarativeUI::SShared;
using DeclarativeUI::SignalConnector;
using DeclarativeUI::Signals;
using DeclarativeUI::Slots;
using DeclarativeUI::SmartComponent;

namespace Actions {

// An optional sign and decimal digits after leading white space, read up to
// the first other character; 0 without digits.
int32_t PlainInt(const std::string& text);
// The raw value of the element's own attribute, none when absent.
std::optional<std::string> OwnValue(const XmlNode* node, const char* name);
// The element's own attribute resolved with the string constants.
std::optional<std::string> OwnText(const XmlNode* node, const char* name, SShared& shared);
// The element's own attribute as an arithmetic expression over the numeric
// constants (after constant substitution of the text).
std::optional<double> OwnNumber(const XmlNode* node, const char* name, SShared& shared);
// A boolean "0", "1", "true", "false" or a whole ${NAME} reference.
bool OwnBool(const XmlNode* node, const char* name, bool defaultValue, SShared& shared);
// A boolean read without constants.
bool OwnLiteralBool(const XmlNode* node, const char* name, bool defaultValue);
// The id of the parameter named by the element's "param" attribute, -1 when
// the element has none; an unknown name fails.
int32_t ParamIdOf(const XmlNode* node, SShared& shared, const std::string& title);
// The component of the table, null when absent.
SmartComponent* FindComponent(SShared& shared, const std::string& name);

// A copy of a parameter's byte block (it may change while others are written);
// empty for no data.
std::string BytesOf(const DeclarativeUI::DataView& data);

// The visibility each watched component was last asked to take; components
// never asked answer with their own visible flag.
class RequestedVisibility
{
public:
    void Note(const SmartComponent* component, bool visible) { mStates[component] = visible; }
    void Forget(const SmartComponent* component) { mStates.erase(component); }
    void Clear() { mStates.clear(); }
    bool Get(const SmartComponent* component) const;

private:
    std::unordered_map<const SmartComponent*, bool> mStates;
};

}  // namespace Actions
}  // namespace Korvane::JuceKorvaneLib
