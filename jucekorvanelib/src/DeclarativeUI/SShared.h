#pragma once
// The shared build context of one editor build: constants (in the base),
// resolutions, skins, styles, templates, the tables of named components and
// actions, the parameter-name resolver and the controller generator. It owns
// its tables and records but none of the objects its pointers name.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Utils/BasicShared.h"
#include "basictools/CException.h"

namespace juce {
class Component;
}

namespace Korvane::JuceKorvaneLib {
class ParamTooltipManager;
class TextTooltipManager;
class MultiSampleMemory;
class ISamplesManager;
class IUndoSystem;
class IPresetManager;
}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class SmartComponent;
class IParameterControllerGenerator;
struct ComponentTemplateDefinition;

struct ResolutionRecord
{
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    float percentage = 100.0f;
};

struct SkinRecord
{
    std::string name;
    std::string file;
    // The "display-name" of the skin file's "skin" element, else the name.
    std::string displayName;
};

class SShared : public BasicShared
{
public:
    // Answers the id of a parameter name and whether it was found.
    using ParamIdResolver = std::function<std::pair<int32_t, bool>(const std::string&)>;

    SShared() = default;
    explicit SShared(ParamIdResolver resolver) : mParamIdResolver(std::move(resolver)) {}
    ~SShared() override = default;
    SShared(const SShared&) = delete;
    SShared& operator=(const SShared&) = delete;

    Signals* GetSignals(const std::string& name) override;
    Slots* GetSlots(const std::string& name) override;
    // Constants resolved; "item_list(<param>)" becomes the item texts of that
    // discrete parameter, joined with ",".
    std::string ExpandText(const std::string& text) override;

    int32_t GetParamIdFromName(const std::string& name, const std::string& component) const;
    SmartComponent* GetRequiredComponent(const std::string& name, const std::string& context,
                                         const std::string& detail) const;
    ISmartComponentListener* GetRequiredComponentListener(const std::string& name, const std::string& context,
                                                          const std::string& detail) const;
    template <class T>
    T* GetRequiredComponentAs(const std::string& name, const std::string& context, const std::string& detail) const
    {
        SmartComponent* c = GetRequiredComponent(name, context, detail);
        auto* typed = dynamic_cast<T*>(c);
        if (typed == nullptr)
            ThrowWrongType(name, context, detail);
        return typed;
    }
    // The style an attribute names, its constants resolved; null without an
    // attribute. An unknown style throws "Style <name> not existing".
    const XmlNode* GetStyle(const XmlAttribute* attribute) const;
    // The style named by the node's own "predefined-style" attribute.
    const XmlNode* GetStyle(const XmlNode* node) const;

    std::vector<ResolutionRecord> mResolutions;
    std::string mCurrentResolution;
    float mResolutionScale = 1.0f;
    std::vector<SkinRecord> mSkins;
    uint32_t mSlotIndex = 0;
    std::string mResourcesFolder;
    std::string mCurrentSkin;
    std::string mSizeValue;
    int32_t mSizeParamId = -1;
    SmartComponent* mRootComponent = nullptr;
    juce::Component* mMessageManager = nullptr;
    ParamTooltipManager* mParamTooltipManager = nullptr;
    TextTooltipManager* mTextTooltipManager = nullptr;
    // The slot's samples manager, which the sample widgets load through.
    ISamplesManager* mSamplesManager = nullptr;
    // The instance's undo history and preset manager, for the actions whose
    // edits are undo steps or follow preset loads (null in a bare builder).
    IUndoSystem* mUndoSystem = nullptr;
    IPresetManager* mPresetManager = nullptr;
    // The folder of the instrument's audio samples, asked when an action
    // needs it (mini presets store sample paths relative to it); none in a
    // bare builder.
    std::function<std::string()> mSampleFolderSource;
    std::map<std::string, const XmlNode*> mStyles;
    std::unordered_map<std::string, SmartComponent*> mComponents;
    std::unordered_map<std::string, ISmartComponentListener*> mComponentListeners;
    std::vector<MultiSampleMemory*> mSampleMemories;
    std::unordered_map<std::string, const ComponentTemplateDefinition*> mTemplates;
    bool mInTemplate = false;
    IParameterControllerGenerator* mControllerGenerator = nullptr;
    bool mRecordUsedComponents = false;
    std::set<std::string> mUsedComponents;
    bool mStrictParamIds = false;
    bool mHosted = false;
    bool mNksHost = false;
    bool mStandalone = false;
    int32_t mHostKind = 0;
    bool mCheckBounds = true;
    ParamIdResolver mParamIdResolver;

    // A sample memory's signals and name, as the context sees them; the
    // sample memories register themselves through this hook.
    static std::function<Signals*(MultiSampleMemory*, const std::string&)>& SampleMemorySignals();

    // ---- the process-wide table of shared components ----
    // Widgets built before the builder hands them its context look shared
    // components (popups) up here by name.
    static void Register(const std::string& name, juce::Component* component);
    static void Unregister(const std::string& name);
    static juce::Component* Find(const std::string& name);
    static juce::Component* GetRequiredComponent(const char* name, const char* requester = "", const char* reason = "");
    template <class T>
    static T* GetRequiredComponentAs(const char* name, const char* requester = "", const char* reason = "")
    {
        auto* typed = dynamic_cast<T*>(GetRequiredComponent(name, requester, reason));
        if (typed == nullptr)
            ThrowMissing(name, requester, reason, " has wrong type.");
        return typed;
    }

private:
    [[noreturn]] static void ThrowWrongType(const std::string& name, const std::string& context,
                                            const std::string& detail);
    [[noreturn]] static void ThrowMissing(const std::string& name, const std::string& requester,
                                          const std::string& reason, const char* what);
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
