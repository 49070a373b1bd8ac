/*
 * Drives visual parameters from the type of the current preset and from audio parameters. Once the
 * GUI is loaded, an XML file fills tables of base values and audio mappings per preset type. A
 * change of type writes the base values of the new type, directly or through a ValueAnimator.
 * After that, a change of a mapped audio parameter sets its visual parameter to the base value
 * plus the average of the audio inputs mapped to it. mCurrentType picks the table entries, so it
 * must be updated before values are applied.
 */
#include "jucekorvanelib/actions/PolyVisualizerListener.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

namespace {

std::string Narrow(const std::wstring& text)
{
    return juce::String(text.c_str()).toStdString();
}

std::wstring Widen(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str()).toWideCharPointer();
}

// Tells a missing attribute (nullopt) from an empty one. The text is copied with its explicit
// size, so the result doesn't depend on the XML document staying alive.
std::optional<std::string> Attribute(const XmlNode* node, const char* name)
{
    const XmlAttribute* a = node->first_attribute(name);
    if (a == nullptr)
        return std::nullopt;
    return std::string(a->value(), a->value_size());
}

// The standard text-to-float conversion: a value that does not start with a
// number is refused.
float ParseFloat(const std::string& text)
{
    // std::stof throws when no number is found or the value is out of range; LoadConfig catches
    // this and reports the file as failed. Trailing text is ignored, so "0.5x" reads as 0.5.
    return std::stof(text);
}

std::vector<const XmlNode*> Children(const XmlNode* node, const char* name)
{
    std::vector<const XmlNode*> out;
    for (const XmlNode* c = node->first_node(name); c != nullptr; c = c->next_sibling(name))
        out.push_back(c);
    return out;
}

double NowMs()
{
    return static_cast<double>(DeclarativeUI::ActionClock::NowNs()) / 1e6;
}

}  // namespace

// ------------------------------------------------------------------ animator

ValueAnimator::ValueAnimator(DeclarativeUI::IParameterController* controller, float start, float end)
    : mController(controller), mStart(start), mEnd(end), mStartMs(NowMs())
{
    // The start time was taken in the initializer list, and progress is measured from it and not
    // by counting ticks, so late timer callbacks don't stretch the animation. The controller is a
    // raw pointer and must outlive the animator.
    startTimer(kIntervalMs);
}

ValueAnimator::~ValueAnimator()
{
    stopTimer();
}

void ValueAnimator::timerCallback()
{
    // Capped at 1 so that a late last tick can't overshoot the end value.
    const double t = std::min((NowMs() - mStartMs) / mDurationMs, 1.0);
    // Smoothstep easing, slow at both ends: a quarter of the way in time, t * t * (3 - 2t) is
    // 0.15625, so going from 2 to 4 gives 2.3125.
    const auto value = static_cast<float>(mStart + (mEnd - mStart) * t * t * (3.0 - 2.0 * t));
    mController->SetValueFromGui(value, true);
    if (t >= 1.0) {
        stopTimer();
        // Writes the exact end value, free of rounding from the formula.
        mController->SetValueFromGui(mEnd, true);
    }
}

// ------------------------------------------------------------------ listener

ISmartComponentListener* PolyVisualizerListener::Create(const XmlNode* node, const std::string& title,
                                                        SShared& shared)
{
    // The address of `shared` is kept and used later to resolve parameter names and the skin, so
    // it must outlive the listener.
    return new PolyVisualizerListener(title, Widen(shared.mResourcesFolder), shared.mControllerGenerator,
                                      Actions::ReadParamAttributes(node, shared, title).List(), shared.mPresetManager,
                                      &shared);
}

PolyVisualizerListener::PolyVisualizerListener(const std::string& title, const std::wstring& configFolder,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const std::vector<int>& paramIds, IPresetManager* presetManager,
                                               SShared* shared)
    : ISmartComponentListener(title),
      IViewControlled(generator, paramIds, nullptr),
      mShared(shared),
      mPresetManager(presetManager),
      mConfigFolder(configFolder),
      mParamIds(paramIds)
{
    // Paired with RemoveListener in the destructor, so the manager doesn't keep a pointer to a
    // destroyed listener.
    if (mPresetManager != nullptr)
        mPresetManager->AddListener(this);
}

PolyVisualizerListener::~PolyVisualizerListener()
{
    if (mPresetManager != nullptr)
        mPresetManager->RemoveListener(this);
    // Destroying the animators stops their timers, so no tick writes to a controller after this
    // point.
    mAnimators.clear();
}

// Creates the signal when it is first asked for by name. Returns false for other names and for a
// second request, since the signal then exists already. Until it is created, UpdatePresetType
// skips the notification.
bool PolyVisualizerListener::RegisterSignalImpl(const std::string& name)
{
    if (name != "PresetTypeChanged" || mPresetTypeChanged)
        return false;
    mPresetTypeChanged = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
    RegisterSignal<void(const std::string&)>(name, mPresetTypeChanged.get());
    return true;
}

bool PolyVisualizerListener::RegisterSlotImpl(const std::string& name)
{
    if (name != "SaveCurrentParametersToXml")
        return false;
    RegisterSlot<void()>(name, [this] { SaveCurrentParametersToXml(); });
    return true;
}

std::string PolyVisualizerListener::PresetType() const
{
    return mPresetManager != nullptr ? mPresetManager->GetCurrentPresetData().mId.mType : std::string(kDefaultType);
}

int32_t PolyVisualizerListener::ParamIdOf(const std::string& name) const
{
    if (mShared == nullptr)
        throw CException("No parameter table for " + name, "jucekorvanelib/src/actions/PolyVisualizerListener",
                         __LINE__);
    return mShared->GetParamIdFromName(name, GetListenerName());
}

// Lists the skin's own file first and the general one as fallback: folder "res/" and skin "dark"
// give "res/polyvisualizer-pref-dark.xml", then "res/polyvisualizer-pref.xml". The folder is
// joined as it is, so it has to end with a separator.
std::vector<std::string> PolyVisualizerListener::ConfigPaths() const
{
    const std::string folder = Narrow(mConfigFolder);
    const std::string skin = mShared != nullptr ? mShared->mCurrentSkin : std::string();
    return {folder + "polyvisualizer-pref-" + skin + ".xml", folder + "polyvisualizer-pref.xml"};
}

void PolyVisualizerListener::onAllGUILoaded()
{
    // Stops at the first file that loads; the files are alternatives and aren't merged.
    for (const std::string& path : ConfigPaths())
        if (LoadConfig(path))
            break;
    // This order matters: ApplyPresetType looks up the type that UpdatePresetType stores.
    UpdatePresetType();
    ApplyPresetType(false);
}

// Returns false if the file can't be opened or a value fails to parse, which makes onAllGUILoaded
// try the next path. A missing section isn't a failure. The document and its text live only during
// this call, so the loaders copy names and values into the members.
bool PolyVisualizerListener::LoadConfig(const std::string& path)
{
    try {
        std::unique_ptr<XmlDoc> document;
        std::string text;
        const XmlNode* root = LoadXmlRootNode(path, document, text);
        if (root == nullptr) {
            KLOG_LOC(kLogChannel, kLogError, " Error on opening XML file : filename = ", path);
            return false;
        }
        LoadExcludedParams(root);
        LoadVisualParamsConfig(root);
        LoadAudioMappingConfig(root);
        return true;
    } catch (const std::exception& e) {
        CLog::Log(kLogChannel, kLogError, "[XML] Error on parse poly_visualizer_listener config file ", path, " : ",
                  e.what());
        return false;
    }
}

void PolyVisualizerListener::LoadExcludedParams(const XmlNode* root)
{
    const XmlNode* excluded = root->first_node("exclude-from-transitions");
    if (excluded == nullptr)
        return;
    // Ids collected here are set at once by SetVisuParamValue, even when an animation is
    // requested.
    for (const XmlNode* child : Children(excluded, "child"))
        if (auto name = Attribute(child, "visu-param"))
            mExcludedFromTransitions.insert(ParamIdOf(*name));
}

void PolyVisualizerListener::LoadVisualParamsConfig(const XmlNode* root)
{
    const XmlNode* config = root->first_node("visualizer-params-config");
    if (config == nullptr) {
        KLOG_LOC(kLogChannel, kLogError, " No tag visualizer-params-config found in visualizer config file.");
        return;
    }
    for (const XmlNode* type : Children(config, "preset-type"))
        if (auto name = Attribute(type, "name"))
            LoadPresetTypeParams(type, *name, *mShared);
}

void PolyVisualizerListener::LoadPresetTypeParams(const XmlNode* presetType, const std::string& typeName, SShared&)
{
    auto& values = mPresetTypeValues[typeName];
    for (const XmlNode* child : Children(presetType, "child")) {
        auto name = Attribute(child, "visu-param");
        auto value = Attribute(child, "value");
        // An entry needs both attributes; an incomplete one is skipped without a log message.
        if (!name || !value)
            continue;
        values.push_back({ParamIdOf(*name), *name, ParseFloat(*value)});
    }
}

void PolyVisualizerListener::LoadAudioMappingConfig(const XmlNode* root)
{
    const XmlNode* config = root->first_node("audio-mapping");
    if (config == nullptr) {
        KLOG_LOC(kLogChannel, kLogError, " No tag audio-mapping found in visualizer config file.");
        return;
    }
    for (const XmlNode* type : Children(config, "preset-type")) {
        auto typeName = Attribute(type, "name");
        if (!typeName)
            continue;
        for (const XmlNode* child : Children(type, "child")) {
            auto visual = Attribute(child, "visu-param");
            auto audio = Attribute(child, "audio-param");
            if (!visual || !audio)
                continue;
            AudioMapping m;
            m.visual = ParamIdOf(*visual);
            m.audio = ParamIdOf(*audio);
            // The limits are optional: without the attribute, the AudioMapping member keeps its
            // initial value.
            if (auto v = Attribute(child, "min-value"))
                m.minimum = ParseFloat(*v);
            if (auto v = Attribute(child, "max-value"))
                m.maximum = ParseFloat(*v);
            mAudioMappings[*typeName].push_back(m);
            // This set covers all preset types and serves as a quick filter in
            // UpdateViewFromModel; whether the current type uses the parameter is settled in
            // OnAudioParamChanged.
            mMappedAudioParams.insert(m.audio);
        }
    }
}

void PolyVisualizerListener::UpdatePresetType()
{
    mCurrentType = PresetType();
    if (mPresetTypeChanged)
        (*mPresetTypeChanged)(mCurrentType);
}

void PolyVisualizerListener::OnPresetChanged()
{
    // Moving between presets of the same type leaves the visual parameters as they are, including
    // changes the user made.
    if (PresetType() == mCurrentType)
        return;
    UpdatePresetType();
    ApplyPresetType(false);
}

void PolyVisualizerListener::OnPresetManagerChanged()
{
    OnPresetChanged();
}

void PolyVisualizerListener::OnCurrentPresetChanged()
{
    OnPresetChanged();
}

// Writes the base values of the current type, or those of the default type if it has no entry.
// Parameters not listed there keep their value. mApplying makes UpdateViewFromModel ignore changes
// reported during the loop, so these writes don't trigger the audio mapping. Animated steps come
// later from a timer, when the flag is already cleared.
void PolyVisualizerListener::ApplyPresetType(bool animate)
{
    mApplying = true;
    auto it = mPresetTypeValues.find(mCurrentType);
    if (it == mPresetTypeValues.end())
        it = mPresetTypeValues.find(kDefaultType);
    if (it != mPresetTypeValues.end())
        for (const VisuParamValue& v : it->second)
            SetVisuParamValue(v.id, v.value, animate);
    mApplying = false;
}

void PolyVisualizerListener::SetVisuParamValue(int32_t id, float target, bool animate)
{
    DeclarativeUI::IParameterController* controller = GetParameterController(id);
    const float current = controller->GetValue();
    // Skips values already in place, which avoids a needless notification or animator.
    if (current == target)
        return;
    if (!animate || mExcludedFromTransitions.count(id) != 0) {
        controller->SetValueFromGui(target, true);
        return;
    }
    mAnimators.push_back(std::make_unique<ValueAnimator>(controller, current, target));
}

// Gives the base value that audio input is added to. Without an entry for the current type or
// parameter it is 0, and the visual parameter then follows the audio average alone.
float PolyVisualizerListener::GetPresetTypeValue(int32_t id)
{
    const auto it = mPresetTypeValues.find(mCurrentType);
    if (it == mPresetTypeValues.end())
        return 0.0f;
    for (const VisuParamValue& v : it->second)
        if (v.id == id)
            return v.value;
    return 0.0f;
}

void PolyVisualizerListener::UpdateViewFromModel(int paramId)
{
    if (mApplying)
        return;
    if (mMappedAudioParams.count(paramId) != 0)
        OnAudioParamChanged(paramId);
}

// Recomputes each visual parameter fed by this audio parameter from all of its inputs, not just
// the changed one, so the result doesn't depend on the order of changes.
void PolyVisualizerListener::OnAudioParamChanged(int32_t audioId)
{
    auto it = mAudioMappings.find(mCurrentType);
    if (it == mAudioMappings.end())
        it = mAudioMappings.find(kDefaultType);
    if (it == mAudioMappings.end())
        return;
    const std::vector<AudioMapping>& list = it->second;
    for (const AudioMapping& m : list) {
        if (m.audio != audioId)
            continue;
        const float base = GetPresetTypeValue(m.visual);
        float sum = 0.0f;
        int count = 0;
        for (const AudioMapping& n : list) {
            if (n.visual != m.visual)
                continue;
            const float a = GetParameterController(n.audio)->GetValue();
            // Maps the audio value onto the range: -1 to 1 at 0.75 gives 0.5. Equal limits mean no
            // scaling, and the raw value is used.
            sum += n.minimum == n.maximum ? a : n.minimum + (n.maximum - n.minimum) * a;
            ++count;
        }
        // Base 0.2 with inputs of 0.5 and 0.1 gives 0.2 + 0.6 / 2 = 0.5. The count is at least 1
        // because the inner loop also meets `m` itself.
        GetParameterController(m.visual)->SetValueFromGui(base + sum / static_cast<float>(count), true);
    }
}

// Writes the current values of all parameters given to the action under the current preset type.
// The entries carry the same visu-param and value attributes that LoadPresetTypeParams reads.
// Without a preset manager, or with an empty name, the file is called "preset.xml".
void PolyVisualizerListener::SaveCurrentParametersToXml()
{
    // The preset name is outside input: it becomes a plain file name (no
    // folder separators or reserved characters) inside the resources folder.
    const std::string presetName = mPresetManager != nullptr ? mPresetManager->GetCurrentPresetData().mId.mName : "";
    const juce::File folder(juce::String::fromUTF8(Platform::ToNativePath(Narrow(mConfigFolder)).c_str()));
    juce::String fileName = juce::File::createLegalFileName(juce::String::fromUTF8(presetName.c_str()));
    fileName = fileName.replace("..", "_");
    if (fileName.isEmpty())
        fileName = "preset";
    const juce::File file = folder.getChildFile(fileName + ".xml");
    // The folder must exist already, as it isn't created here. The parent comparison refuses a
    // name that would resolve to another folder.
    if (!folder.isDirectory() || file.getParentDirectory() != folder) {
        CLog::Log(kLogChannel, kLogError, "Cannot save the visual parameters of ", presetName, " in ",
                  folder.getFullPathName().toStdString());
        return;
    }
    auto document = std::make_unique<XmlDoc>();
    XmlNode* root = CreateXmlDocument(document);
    XmlNode* type = AppendXmlNode(*document, "preset-type", root);
    AppendXmlAttribute(*document, type, "name", mCurrentType);
    for (int id : mParamIds) {
        DeclarativeUI::IParameterController* controller = GetParameterController(id);
        XmlNode* child = AppendXmlNode(*document, "child", type);
        AppendXmlAttribute(*document, child, "visu-param", controller->GetName());
        char buffer[64];
        // Six decimals are kept, so 0.1234567 is saved as 0.123457. The largest float takes 39
        // digits before the point, which still fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(controller->GetValue()));
        AppendXmlAttribute(*document, child, "value", buffer);
    }
    if (!SaveXmlDocument(file.getFullPathName().toStdString(), document))
        CLog::Log(kLogChannel, kLogError, "Cannot write the visual parameters to ",
                  file.getFullPathName().toStdString());
}

}  // namespace Korvane::JuceKorvaneLib
