#pragma once
// A button-like widget that loads an audio file into a sample parameter of
// the instrument through the slot's samples manager. It chooses no file
// itself: browsers connect their file signals to its slots. It can refuse
// files whose duration is out of range, reports the outcome through its
// signals, writes the file's short name into an optional data parameter and
// shows refusals in the editor's message popup.
#include <vector>
#include <cstdint>
#include <limits>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "sndfile_wrapper/SndfileWrapper.h"

namespace Korvane::JuceKorvaneLib {

class MessagePopup;

class ISampleLoader : public Button, public ISamplesManager::IListener
{
public:
    ISampleLoader(const std::string& name, ISamplesManager* manager);
    ~ISampleLoader() override;

    // The duration check, then LoadSample; false when refused or failed.
    virtual bool TryLoadSample(const std::string& path);
    virtual void LoadSample(const std::string& path) = 0;
    // Records the outcome of a load: "Error" for every code but 0 and 9.
    virtual void OnLoadResult(int code, const std::string& path);

    void SamplesManagerDeleted(ISamplesManager* manager) override;
    void SamplesManagerReplaced(ISamplesManager* previous, ISamplesManager* replacement) override;
    void InitAfterAllGUILoaded() override;

    // "Sample is shorter than 0.5 seconds " for 500 ms.
    static std::string ShorterText(uint64_t minimumMs);
    static std::string LongerText(uint64_t maximumMs);

    const std::string& GetLastError() const { return mLastError; }
    ISamplesManager* GetSamplesManager() const { return mSamplesManager; }

protected:
    // In the message popup when there is one, else in the log.
    void ShowError(const std::string& text);

    SndfileWrapper mSndfile;

public:
    uint64_t mMaxDurationMs = std::numeric_limits<uint64_t>::max();
    uint64_t mMinDurationMs = 0;

protected:
    MessagePopup* mMessagePopup = nullptr;

public:
    bool mShowMessagePopup = true;

protected:
    ISamplesManager* mSamplesManager = nullptr;
    std::string mLastError;
    boost::signals2::signal<void()> mSampleLoaded;

public:
    // Where the popup is looked up once the GUI is built.
    DeclarativeUI::SShared* mShared = nullptr;
};

class SampleLoader : public ISampleLoader, public DeclarativeUI::IViewControlledWithParamList
{
public:
    // The roles of the parameter slots, in slot order.
    static const std::vector<std::string>& RoleNames();
    // Element "sampleloader".
    static SampleLoader* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    SampleLoader(const std::string& name, ISamplesManager* manager, DeclarativeUI::IParameterControllerGenerator* generator,
                 const DeclarativeUI::ParamList& params);
    ~SampleLoader() override;

    void LoadSample(const std::string& path) override;
    void LoadSampleForParam(const std::string& path, int paramId);
    void SetShortName(const std::string& path);
    // Clears the parameter's sample when one path contains the other (of the
    // sample's folder in folder mode).
    void ClearIfMatch(const std::string& path, bool folderMode, int paramId);

    void UpdateAfterChildrenLoading() override;
    void SampleChanged(uint32_t sampleParamId, int32_t code, const std::string& path) override;
    void UpdateViewFromModel(int) override {}

    int GetSampleParamId() const { return GetOrderedId(0); }
    int GetShortNameParamId() const { return GetOrderedId(1); }

private:
    boost::signals2::signal<void(const std::string&)> mSampleNameLoaded;
    boost::signals2::signal<void(const std::string&)> mSampleNameLoadedNoExt;
};

}  // namespace Korvane::JuceKorvaneLib
