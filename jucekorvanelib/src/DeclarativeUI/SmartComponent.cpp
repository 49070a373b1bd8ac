#include "DeclarativeUI/SmartComponent.h"

#include <algorithm>
#include <exception>

#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

SmartComponent::SmartComponent(const std::string& name) : juce::Component(juce::String(name)) {}

SmartComponent::~SmartComponent() = default;

void SmartComponent::AddListener(ISmartComponentListener* listener)
{
    if (listener != nullptr && !HasListener(listener))
        mListeners.push_back(listener);
}

void SmartComponent::RemoveListener(ISmartComponentListener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

bool SmartComponent::HasListener(ISmartComponentListener* listener) const
{
    return std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end();
}

void SmartComponent::NotifyClicked()
{
    // A listener may remove itself while it is told.
    // Nothing may escape into the toolkit's event dispatch: a failing
    // listener is logged and the others are still told.
    const auto listeners = mListeners;
    for (ISmartComponentListener* listener : listeners)
    {
        if (!HasListener(listener))
            continue;
        try
        {
            listener->onSmartComponentClicked(this);
        }
        catch (const std::exception& e)
        {
            CLog::Log("gui", kLogError, "SmartComponent ", GetComponentName(), " : click failed : ", e.what());
        }
    }
}

void SmartComponent::mouseDown(const juce::MouseEvent&)
{
    if (mClickOnPress)
        NotifyClicked();
}

void SmartComponent::mouseUp(const juce::MouseEvent& event)
{
    if (!mClickOnPress && getLocalBounds().contains(event.getPosition()))
        NotifyClicked();
}

void SmartComponent::enablementChanged()
{
    EmitBuiltIn<void(int)>("EnablementChanged", isEnabled() ? 1 : 0);
    repaint();
}

void SmartComponent::paint(juce::Graphics& g)
{
    if (mText.empty())
        return;
    g.setColour(juce::Colours::white);
    g.drawFittedText(juce::String(mText), getLocalBounds(), juce::Justification::centredLeft, 1);
}

SmartComponent* SmartComponent::GetChild(const std::string& name, bool recursive) const
{
    const juce::String wanted(name);
    for (auto* child : getChildren())
        if (child->getName() == wanted)
            if (auto* smart = dynamic_cast<SmartComponent*>(child))
                return smart;
    if (recursive)
    {
        for (auto* child : getChildren())
            if (auto* smart = dynamic_cast<SmartComponent*>(child))
                if (auto* found = smart->GetChild(name, true))
                    return found;
    }
    else
    {
        CLog::Log("gui", kLogWarning, "SmartComponent ", GetComponentName(), " : child not found ", name);
    }
    return nullptr;
}

bool SmartComponent::RegisterSignalImpl(const std::string& name)
{
    if (name == "ComponentChanged" || name == "TextChanged")
    {
        auto signal = std::make_shared<boost::signals2::signal<void(const std::string&)>>();
        RegisterSignal(name, signal.get());
        mBuiltIn[name] = signal;
        return true;
    }
    if (name == "EnablementChanged")
    {
        auto signal = std::make_shared<boost::signals2::signal<void(int)>>();
        RegisterSignal(name, signal.get());
        mBuiltIn[name] = signal;
        return true;
    }
    return false;
}

void SmartComponent::SetDrawableName(const std::string& text)
{
    if (text == mText)
        return;
    mText = text;
    EmitBuiltIn<void(const std::string&)>("TextChanged", mText);
    repaint();
}

// ------------------------------------------------------------ shared table

namespace {
std::map<std::string, juce::Component*>& SharedTable()
{
    static std::map<std::string, juce::Component*> table;
    return table;
}
}  // namespace

void SShared::Register(const std::string& name, juce::Component* component)
{
    SharedTable()[name] = component;
}

void SShared::Unregister(const std::string& name)
{
    SharedTable().erase(name);
}

juce::Component* SShared::Find(const std::string& name)
{
    const auto it = SharedTable().find(name);
    return it == SharedTable().end() ? nullptr : it->second;
}

juce::Component* SShared::GetRequiredComponent(const std::string& name, const std::string& requester,
                                               const std::string& reason)
{
    juce::Component* component = Find(name);
    if (component == nullptr)
        ThrowMissing(name, requester, reason, " not found.");
    return component;
}

void SShared::ThrowMissing(const std::string& name, const std::string& requester, const std::string& reason,
                           const char* what)
{
    std::string text;
    if (!requester.empty())
        text = "[" + requester + "] ";
    text += "Mandatory component " + name + what;
    if (!reason.empty())
        text += " " + reason;
    throw CException(text, __FILE__, __LINE__);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
