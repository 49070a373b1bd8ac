/*
 * Finds the named objects, styles and parameters of one editor build and expands description text.
 * The member lookups read the tables of this context, where a null entry counts as absent, and a
 * mandatory name that can't be answered ends in an exception whose text tells who asked.
 * ExpandText builds on them: it resolves constants first, then may ask the parameter resolver and
 * the controller generator for a list of item texts. The static functions at the end work on one
 * separate table for the whole process, which the member lookups don't consult.
 */
#include "jucekorvanelib/DeclarativeUI/SShared.h"

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "basictools/StlUtils.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kSSharedSource = "jucekorvanelib/src/DeclarativeUI/UIBuilderUtils";
// The line the parameter-name error reports, as the builder's tools have always reported it.
constexpr int kParamNameNotFoundLine = 220;

// The ending brings its own leading blank and full stop, while context and detail vanish with
// their separators when empty. With what "component", name "knob", context "Panel", no detail and
// ending " not found." the text is "[Panel] Mandatory component knob not found."
std::string MandatoryText(const std::string& what, const std::string& name, const std::string& context,
                          const std::string& detail, const char* ending)
{
    std::string text;
    if (!context.empty())
        text = "[" + context + "] ";
    text += "Mandatory " + what + " " + name + ending;
    if (!detail.empty())
        text += " " + detail;
    return text;
}

}  // namespace

int32_t SShared::GetParamIdFromName(const std::string& name, const std::string& component) const
{
    // A context without a resolver throws what calling an empty std::function would throw, while
    // an unknown parameter name gives a CException.
    if (!mParamIdResolver)
        throw std::bad_function_call();
    const auto [id, found] = mParamIdResolver(name);
    if (!found)
        throw CException(" Parameter name \"" + name + "\" not found for component " + component, kSSharedSource,
                         kParamNameNotFoundLine);
    return id;
}

SmartComponent* SShared::GetRequiredComponent(const std::string& name, const std::string& context,
                                              const std::string& detail) const
{
    const auto it = mComponents.find(name);
    // Testing the pointer as well as the iterator is what lets callers use the result without a
    // null check.
    if (it == mComponents.end() || it->second == nullptr)
        throw CException(MandatoryText("component", name, context, detail, " not found."),
                         "Korvane::JuceKorvaneLib::DeclarativeUI::SShared::GetRequiredComponent", __LINE__);
    return it->second;
}

ISmartComponentListener* SShared::GetRequiredComponentListener(const std::string& name, const std::string& context,
                                                               const std::string& detail) const
{
    const auto it = mComponentListeners.find(name);
    if (it == mComponentListeners.end() || it->second == nullptr)
        throw CException(MandatoryText("component listener", name, context, detail, " not found."),
                         "Korvane::JuceKorvaneLib::DeclarativeUI::SShared::GetRequiredComponentListener", __LINE__);
    return it->second;
}

void SShared::ThrowWrongType(const std::string& name, const std::string& context, const std::string& detail)
{
    throw CException(MandatoryText("component", name, context, detail, " has wrong type."),
                     "Korvane::JuceKorvaneLib::DeclarativeUI::SShared::GetRequiredComponentAs", __LINE__);
}

// The local static is built on first use, so a hook can be set during static initialisation of
// another unit whatever the order of the units. The reference lets the caller assign it.
std::function<Signals*(MultiSampleMemory*, const std::string&)>& SShared::SampleMemorySignals()
{
    static std::function<Signals*(MultiSampleMemory*, const std::string&)> hook;
    return hook;
}

Signals* SShared::GetSignals(const std::string& name)
{
    // A component hides an action of the same name; a null component entry falls through to the
    // actions.
    if (const auto it = mComponents.find(name); it != mComponents.end() && it->second != nullptr)
        return it->second;
    if (const auto it = mComponentListeners.find(name); it != mComponentListeners.end() && it->second != nullptr)
    {
        // Once the name belongs to an action the search ends here, by result or exception: sample
        // memories are not asked for it.
        if (auto* signals = dynamic_cast<Signals*>(it->second))
            return signals;
        throw CException("Action '" + name + "' can't send signals.", kSSharedSource, __LINE__);
    }
    // With no hook set the memories are skipped. Otherwise the first one that answers wins, so
    // their order in mSampleMemories decides between equal names.
    if (auto& hook = SampleMemorySignals())
        for (MultiSampleMemory* memory : mSampleMemories)
            if (memory != nullptr)
                if (Signals* signals = hook(memory, name))
                    return signals;
    throw CException("'" + name + "' not found in components and actions.", kSSharedSource, __LINE__);
}

// Searches in the order of GetSignals but without the sample memories, so a name that only they
// know throws here.
Slots* SShared::GetSlots(const std::string& name)
{
    if (const auto it = mComponents.find(name); it != mComponents.end() && it->second != nullptr)
        return it->second;
    if (const auto it = mComponentListeners.find(name); it != mComponentListeners.end() && it->second != nullptr)
    {
        if (auto* slots = dynamic_cast<Slots*>(it->second))
            return slots;
        throw CException("Action '" + name + "' can't receive signals.", kSSharedSource, __LINE__);
    }
    throw CException("'" + name + "' not found in components and actions.", kSSharedSource, __LINE__);
}

std::string SShared::ExpandText(const std::string& text)
{
    // Constants go first, so a constant may supply the parameter name or the whole item_list text.
    std::string result = ResolveText(text, mStringConstants);
    if (mControllerGenerator == nullptr)
        return result;
    static const std::string kOpen = "item_list(";
    // The whole text must have this form, with nothing before or after it. "item_list(Mode)" has
    // 15 characters, so the name is the 15 - 10 - 1 = 4 characters from position 10: "Mode".
    if (result.size() < 10 || result.compare(0, kOpen.size(), kOpen) != 0 || result.back() != ')')
        return result;
    const std::string param = result.substr(kOpen.size(), result.size() - kOpen.size() - 1);
    const int32_t id = GetParamIdFromName(param, "with");
    // The controller exists just to be asked for its items and is deleted on return. A null
    // controller counts as an empty list and so ends in the error below.
    std::unique_ptr<IParameterController> controller(mControllerGenerator->CreateParameterController(id, nullptr, nullptr));
    const std::vector<std::string> items = controller ? controller->GetItemList() : std::vector<std::string>();
    if (items.empty())
        throw CException("item_list(param) needs a discrete parameter. " + param + " is not discrete.", kSSharedSource,
                         __LINE__);
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i)
        joined += (i ? "," : "") + items[i];
    return joined;
}

const XmlNode* SShared::GetStyle(const XmlAttribute* attribute) const
{
    if (attribute == nullptr)
        return nullptr;
    const std::string name =
        ResolveText(std::string_view(attribute->value(), attribute->value_size()), mStringConstants);
    const auto it = mStyles.find(name);
    if (it == mStyles.end())
        throw CException("Style " + name + " not existing", kSSharedSource, __LINE__);
    return it->second;
}

const XmlNode* SShared::GetStyle(const XmlNode* node) const
{
    // A null node and a node without the attribute both pass a null attribute on, which gives null
    // and no exception.
    return GetStyle(node != nullptr ? node->first_attribute("predefined-style") : nullptr);
}

// ------------------------------------------------------------ process-wide table

namespace {
std::map<std::string, juce::Component*>& SharedTable()
{
    static std::map<std::string, juce::Component*> table;
    return table;
}
}  // namespace

void SShared::Register(const std::string& name, juce::Component* component)
{
    // A second registration under the same name replaces the first.
    SharedTable()[name] = component;
}

void SShared::Unregister(const std::string& name)
{
    // Erases by name, whichever component is held there; an unknown name changes nothing.
    SharedTable().erase(name);
}

juce::Component* SShared::Find(const std::string& name)
{
    const auto it = SharedTable().find(name);
    return it == SharedTable().end() ? nullptr : it->second;
}

juce::Component* SShared::GetRequiredComponent(const char* name, const char* requester, const char* reason)
{
    // The name must not be null, since it is turned into a std::string here.
    juce::Component* component = Find(name);
    if (component == nullptr)
        ThrowMissing(name, requester, reason, " not found.");
    return component;
}

void SShared::ThrowMissing(const std::string& name, const std::string& requester, const std::string& reason,
                           const char* what)
{
    throw CException(MandatoryText("component", name, requester, reason, what),
                     "Korvane::JuceKorvaneLib::DeclarativeUI::SShared::GetRequiredComponent", __LINE__);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
