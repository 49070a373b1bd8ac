#pragma once
// The smallest form of the declarative UI's component base: a toolkit
// component that carries named signals and slots, a shown text, click
// listeners, the disabled colour and the two build hooks the UI builder calls
// once all components exist. Also the table of shared components that
// components look up after the build.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "DeclarativeUI/Signals.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class SmartComponent;

// Told of the events of a SmartComponent.
class ISmartComponentListener
{
public:
    virtual ~ISmartComponentListener() = default;
    virtual void onSmartComponentClicked(SmartComponent* component) { (void)component; }
};

class SmartComponent : public juce::Component, public Signals, public Slots
{
public:
    // The colour value that stands for "no colour".
    static constexpr uint32_t kNoColour = 0xFFFFFF;

    explicit SmartComponent(const std::string& name = {});
    ~SmartComponent() override;

    // Called by the UI builder on every component, in this order, once all
    // components exist.
    virtual void UpdateAfterChildrenLoading() {}
    virtual void InitAfterAllGUILoaded() {}

    void AddListener(ISmartComponentListener* listener);
    void RemoveListener(ISmartComponentListener* listener);
    bool HasListener(ISmartComponentListener* listener) const;

    // With click-on-press the listeners hear of a click when the button goes
    // down instead of when it comes up.
    void SetClickOnPress(bool onPress) { mClickOnPress = onPress; }
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    // Emits "EnablementChanged" (when something connected to it), repaints.
    void enablementChanged() override;
    void paint(juce::Graphics& g) override;

    // Named child, searched in the children's children when recursive.
    SmartComponent* GetChild(const std::string& name, bool recursive) const;

    // Creates the built-in signals on demand: "ComponentChanged" (text),
    // "TextChanged" (text), "EnablementChanged" (int).
    bool RegisterSignalImpl(const std::string& name) override;
    // True once the built-in signal of that name was created.
    bool HasBuiltInSignal(const std::string& name) const { return mBuiltIn.count(name) != 0; }

    // The shown text; a change emits "TextChanged" when it exists.
    void SetDrawableName(const std::string& text);
    const std::string& GetDrawableName() const { return mText; }

    // Shows the component for 1 or more, hides it otherwise.
    void ShowHide(int show) { setVisible(show >= 1); }

    // "disable-color" and "react-to-mouse-when-disabled".
    void SetDisableColour(uint32_t colour) { mDisableColour = colour; }
    uint32_t GetDisableColour() const { return mDisableColour; }
    void SetReactToMouseWhenDisabled(bool react) { mReactWhenDisabled = react; }
    bool GetReactToMouseWhenDisabled() const { return mReactWhenDisabled; }
    // The colour applied to the drawable (kNoColour: none).
    void SetDrawableColour(uint32_t colour) { mDrawableColour = colour; }
    uint32_t GetDrawableColour() const { return mDrawableColour; }

    std::string GetComponentName() const { return getName().toStdString(); }

    // Emits a signal registered under that name; false when there is none of
    // that signature. Creates a built-in signal on demand.
    template <class Sig, class... Args>
    bool Emit(std::string_view name, Args&&... args)
    {
        SignalSlotEntry entry;
        if (!GetSignal(name, entry) || entry.mType != SignatureValue<Sig>)
            return false;
        (*boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue))(std::forward<Args>(args)...);
        return true;
    }
    // Emits a built-in signal only when it already exists.
    template <class Sig, class... Args>
    bool EmitBuiltIn(const std::string& name, Args&&... args)
    {
        return HasBuiltInSignal(name) && Emit<Sig>(name, std::forward<Args>(args)...);
    }

protected:
    void NotifyClicked();

private:
    std::vector<ISmartComponentListener*> mListeners;
    std::map<std::string, std::shared_ptr<void>> mBuiltIn;
    std::string mText;
    bool mClickOnPress = false;
    bool mReactWhenDisabled = false;
    uint32_t mDisableColour = kNoColour;
    uint32_t mDrawableColour = kNoColour;
};

// Components that others look up by name after the build.
class SShared
{
public:
    static void Register(const std::string& name, juce::Component* component);
    static void Unregister(const std::string& name);
    static juce::Component* Find(const std::string& name);
    // Throws CException "[requester] Mandatory component <name> not found.
    // <reason>" (requester and reason only when not empty).
    static juce::Component* GetRequiredComponent(const std::string& name, const std::string& requester = {},
                                                 const std::string& reason = {});
    // The same, then a type check: " has wrong type." in place of " not found.".
    template <class T>
    static T* GetRequiredComponentAs(const std::string& name, const std::string& requester = {},
                                     const std::string& reason = {})
    {
        auto* typed = dynamic_cast<T*>(GetRequiredComponent(name, requester, reason));
        if (typed == nullptr)
            ThrowMissing(name, requester, reason, " has wrong type.");
        return typed;
    }

private:
    [[noreturn]] static void ThrowMissing(const std::string& name, const std::string& requester,
                                          const std::string& reason, const char* what);
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
