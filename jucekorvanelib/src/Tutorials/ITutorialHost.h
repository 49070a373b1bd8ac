#pragma once
// What the tutorial player asks of the instrument beyond its parameters: the
// preferences that record the tour offers, the current preset's unsaved-
// changes mark, the start flag that holds the first-start offer back, usage
// events, the product kind and the preset browser that loads a screen's
// preset. All calls are made on the message thread.
#include <map>
#include <optional>
#include <string>

namespace Korvane::JuceKorvaneLib {

class IPresetBrowserController;
class IPresetManager;

class ITutorialHost
{
public:
    virtual ~ITutorialHost() = default;
    // The stored value of a preference; none when it was never stored.
    virtual std::optional<float> GetPreference(const std::string& name) = 0;
    virtual void SetPreference(const std::string& name, float value) = 0;
    // The current preset holds changes that were not saved.
    virtual bool IsPresetModified() = 0;
    // While set, the first-start offer is not made (the news offer still is).
    virtual bool IsStartOfferSuppressed() = 0;
    virtual void ReportUsageEvent(const std::string& category, const std::string& event,
                                  const std::string& value) = 0;
    // The product is an effect (the list panel's title names an effect).
    virtual bool IsEffect() = 0;
    // Null while the editor has built no preset browser.
    virtual IPresetBrowserController* GetPresetBrowser() = 0;
};

// The host over a preset manager (which may be null): the modified mark, the
// usage events, the preferences and the preset browser come from it (without
// one the preferences live in memory and there is no browser); there is no
// start flag unless one is given, and a browser given replaces the manager's.
class PresetManagerTutorialHost : public ITutorialHost
{
public:
    explicit PresetManagerTutorialHost(IPresetManager* manager) : mManager(manager) {}
    std::optional<float> GetPreference(const std::string& name) override;
    void SetPreference(const std::string& name, float value) override;
    bool IsPresetModified() override;
    bool IsStartOfferSuppressed() override { return mStartOfferSuppressed; }
    void ReportUsageEvent(const std::string& category, const std::string& event, const std::string& value) override;
    bool IsEffect() override { return mEffect; }
    IPresetBrowserController* GetPresetBrowser() override;

    void SetPresetBrowser(IPresetBrowserController* browser) { mBrowser = browser; }
    void SetStartOfferSuppressed(bool suppressed) { mStartOfferSuppressed = suppressed; }
    void SetEffect(bool effect) { mEffect = effect; }

private:
    IPresetManager* mManager;
    IPresetBrowserController* mBrowser = nullptr;
    std::map<std::string, float> mPreferences;
    bool mStartOfferSuppressed = false;
    bool mEffect = false;
};

}  // namespace Korvane::JuceKorvaneLib
