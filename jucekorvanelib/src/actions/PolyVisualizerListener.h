/*
 * Declares a JUCE timer that moves one parameter and a listener that owns a list of such timers.
 * The listener is at once a component listener, a parameter view, a source and receiver of signals
 * and a preset listener, so GUI loading, parameter updates and preset changes reach it through
 * overridden callbacks. Its working data sits in maps from strings to lists of records and in sets
 * of parameter ids, which the load methods and the apply methods share.
 */
#pragma once
// Drives the visualizer's parameters from a preference file: a table of
// values per preset type, applied when the current preset's type changes,
// and a mapping from audio parameters to visual ones, applied when a mapped
// audio parameter changes. Values may glide to their target (ValueAnimator).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

// The id is -1 until it is set, which keeps an unfilled entry apart from one with id 0.
struct VisuParamValue
{
    int32_t id = -1;
    std::string name;
    float value = 0.0f;
};

// Both ids start at -1 and the range starts empty, from 0 to 0, so the bounds must be filled in
// before the mapping can span anything.
struct AudioMapping
{
    int32_t visual = -1;
    int32_t audio = -1;
    float minimum = 0.0f;
    float maximum = 0.0f;
};

// Glides a parameter from its value to a target along a smooth step.
class ValueAnimator : public juce::Timer
{
public:
    static constexpr int32_t kDurationMs = 750;
    // At this interval a 750 ms glide gets about 23 ticks (750 / 33 = 22.7). JUCE timers may fire
    // late, so the number of ticks is not guaranteed.
    static constexpr int kIntervalMs = 33;

    ValueAnimator(DeclarativeUI::IParameterController* controller, float start, float end);
    ~ValueAnimator() override;
    // JUCE calls this on the message thread, so it must return quickly or the GUI stalls.
    void timerCallback() override;

private:
    // A plain pointer that owns nothing: the controller has to outlive any tick that uses it.
    DeclarativeUI::IParameterController* mController = nullptr;
    float mStart = 0.0f;
    float mEnd = 0.0f;
    int32_t mDurationMs = kDurationMs;
    double mStartMs = 0.0;
};

class PolyVisualizerListener : public ISmartComponentListener,
                               public DeclarativeUI::IViewControlled,
                               public Signals,
                               public Slots,
                               public IPresetManager::IListener
{
public:
    static constexpr const char* kDefaultType = "Default";
    static constexpr const char* kLogChannel = "poly_visualizer_listener";

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    PolyVisualizerListener(const std::string& title, const std::wstring& configFolder,
                           DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& paramIds,
                           IPresetManager* presetManager, SShared* shared);
    ~PolyVisualizerListener() override;

    // This method and the two below are virtual, so a derived listener can replace how preset
    // types are read and applied.
    virtual void ApplyPresetType(bool animate);
    virtual float GetPresetTypeValue(int32_t id);
    virtual void LoadPresetTypeParams(const XmlNode* presetType, const std::string& typeName, SShared& shared);

    bool LoadConfig(const std::string& path);
    void SaveCurrentParametersToXml();
    void UpdatePresetType();
    void OnAudioParamChanged(int32_t audioId);

    void onAllGUILoaded() override;
    void UpdateViewFromModel(int paramId) override;
    void OnPresetManagerChanged() override;
    void OnCurrentPresetChanged() override;

    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    // The using-declarations above keep IViewControlled's other overloads of this name visible;
    // declaring the override alone would hide them.
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    const std::string& GetCurrentType() const { return mCurrentType; }
    // Returned by reference, so the listener keeps ownership and later changes to the list show
    // through.
    const std::vector<std::unique_ptr<ValueAnimator>>& GetAnimators() const { return mAnimators; }
    // The preference file names tried, skin-specific first.
    std::vector<std::string> ConfigPaths() const;

private:
    void LoadExcludedParams(const XmlNode* root);
    void LoadVisualParamsConfig(const XmlNode* root);
    void LoadAudioMappingConfig(const XmlNode* root);
    void SetVisuParamValue(int32_t id, float target, bool animate);
    void OnPresetChanged();
    std::string PresetType() const;
    int32_t ParamIdOf(const std::string& name) const;

    SShared* mShared = nullptr;
    IPresetManager* mPresetManager = nullptr;
    // Held by pointer so that a running timer keeps its address when the vector grows. Removing an
    // entry destroys its animator.
    std::vector<std::unique_ptr<ValueAnimator>> mAnimators;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mPresetTypeChanged;
    std::map<std::string, std::vector<VisuParamValue>> mPresetTypeValues;
    std::map<std::string, std::vector<AudioMapping>> mAudioMappings;
    // Starts as kDefaultType, so there is a current type before any preset has been looked at.
    std::string mCurrentType = kDefaultType;
    bool mApplying = false;
    std::wstring mConfigFolder;
    std::vector<int> mParamIds;
    std::unordered_set<int32_t> mExcludedFromTransitions;
    std::unordered_set<int32_t> mMappedAudioParams;
};

}  // namespace Korvane::JuceKorvaneLib
