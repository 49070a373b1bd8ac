#pragma once
// The tutorial player, the action "tuto_action" of the editor. It reads the
// tutorial files, fills the list panel, offers a tour at the first start and
// after an update, starts a tutorial on request (asking first when the
// preset holds unsaved changes), shows its screens one by one in the step
// box, runs each screen's actions (a preset, values, signals to the
// editor's slots), feeds the focus overlay and the text display, and closes
// the tutorial. It is bound to one parameter naming the host application
// and opens or closes that host's routing help on request.
//
// The operations below marked "public" are what the tutorial editor calls:
// LoadTuto, CloseTuto, GoToStep, ReloadTutorials, GetTutoNames,
// GetTutoIdFromName and the tutorial list and folder.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/Preset/PreferenceKeys.h"
#include "jucekorvanelib/Tutorials/ITutorialHost.h"
#include "jucekorvanelib/Tutorials/TutorialModel.h"
#include "jucekorvanelib/Tutorials/TutorialReader.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
class SmartComponent;
}  // namespace DeclarativeUI

// The internal signals of a tutorial step's pre-action are named by this
// prefix followed directly by their signature word ("void", "int_int", ...).
inline constexpr char PreActionSignalPrefix[] = "__Internal_PreAction";
// The signature words, in the order the action looks a requested name up:
// none, one integer, two integers, an integer and a float, one text, two
// texts, a text and an integer, a text and two integers, one double, two
// doubles, a double and an integer.
inline constexpr std::array<const char*, 11> PreActionSignatureWords{
    "void",       "int",            "int_int", "int_float",     "string",    "string_string",
    "string_int", "string_int_int", "double",  "double_double", "double_int"};

class MultipleStepComponentAnimator;
class TutoFocusComponent;
class TutoListComponent;
class TutoTextDisplay;
class ZoomableComponent;

class TutorialAction : public DeclarativeUI::ISmartComponentListener,
                       public DeclarativeUI::IViewControlled,
                       public DeclarativeUI::Slots,
                       public DeclarativeUI::Signals
{
public:
    static constexpr const char* kStartPreference = PreferenceKeys::kStartTutoOnLaunch;
    static constexpr const char* kNewsPreference = PreferenceKeys::kStartNewsTuto;
    // The news offer is made until this value is stored.
    static constexpr int kNewsOfferDone = 5;
    static constexpr const char* kPreActionPrefix = PreActionSignalPrefix;
    static constexpr std::size_t kPreSignalCount = PreActionSignatureWords.size();
    static constexpr const char* kSource = "jucekorvanelib/src/Tutorials/TutorialAction";

    // Reads the tutorials below "<resources>gui_xml/tutorials" and stores
    // the start preference when it does not exist yet. The host is not owned
    // and must outlive the action; without one the action makes its own
    // over the context's preset manager.
    static TutorialAction* Create(const XmlNode* node, const std::string& name, ITutorialHost* host,
                                  DeclarativeUI::SShared& shared);
    // The same over an explicit tutorial folder.
    static TutorialAction* Create(const XmlNode* node, const std::string& name, ITutorialHost* host,
                                  DeclarativeUI::SShared& shared, const std::string& tutoFolder);
    ~TutorialAction() override;

    // ---- builder ----
    // Finds the overlay, the step box, the list, the text display, its title
    // and viewport, reads the tutorials again and makes the start offer.
    void onAllGUILoaded() override;
    void UpdateViewFromModel(int paramId) override;
    bool RegisterSignalImpl(const std::string& name) override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;

    // ---- public: the list panel and the tutorial editor ----
    // Starts the named tutorial (the error popup when there is none).
    void RequestTutoByName(const std::string& name);
    // Starts tutorial `id`, asking first when the preset holds unsaved changes.
    void RequestTuto(int32_t id);
    // Opens tutorial `id` and shows its first screen; an id outside the list
    // is refused (logged, false) and nothing changes.
    bool LoadTuto(int32_t id);
    // Always true.
    bool CloseTuto();
    // 1: the next screen; anything else: the previous one. Past either end
    // the tutorial closes.
    bool GoToStep(int32_t direction);
    // Runs a screen's preset, values and signals; false at the first failure.
    bool ExecuteAction(const TutoScreen& screen);
    // Delivers one signal to its slot; false (logged) when it could not.
    bool SendPreSignal(const TutoSignal& signal);
    // Reads the tutorial files again and refills the list panel; the bound
    // parameters do not change.
    void ReloadTutorials();

    // The reader of the tutorial files (see TutorialReader.h).
    static std::vector<TutoFileEntry> ListTutorialFiles(const std::string& folder);
    static void GetTutosAndParams(std::vector<TutoFileEntry> files, std::vector<Tutorial>& tutorials,
                                  bool& hasCategories, std::vector<int32_t>& paramIds, std::string& newsTutoName,
                                  DeclarativeUI::SShared& shared);
    static void ReadSetElement(const XmlNode* element, std::vector<int32_t>& paramIds, DeclarativeUI::SShared& shared,
                               TutoScreen& screen);

    int32_t GetTutoIdFromName(const std::string& name) const;
    std::vector<std::string> GetTutoNames() const;
    TutorialReader::CategoryGroups GroupTutosByCategory() const;
    static std::string GetTutoDisplayName(const std::string& name);

    // ---- state ----
    const std::string& GetName() const { return mName; }
    const std::string& GetListTitle() const { return mListTitle; }
    const std::string& GetTutoFolder() const { return mTutoFolder; }
    const std::vector<Tutorial>& GetTutorials() const { return mTutorials; }
    bool HasCategories() const { return mHasCategories; }
    const std::string& GetNewsTutoName() const { return mNewsTutoName; }
    const std::string& GetHostName() const { return mHostName; }
    int32_t GetCurrentTutoIndex() const { return mCurrentTutoIndex; }
    const Tutorial* GetCurrentTuto() const { return mCurrentTuto; }
    // The screen shown; null when none.
    const TutoScreen* GetCurrentScreen() const { return mCurrentScreen; }
    std::size_t GetCurrentScreenIndex() const { return mCurrentScreenIndex; }
    const std::vector<int>& GetBoundParamIds() const { return mBoundIds; }
    const std::vector<MultipleStepComponentAnimator*>& GetAnimators() const { return mAnimators; }
    ITutorialHost& GetHost() const { return mHost; }
    // The pre-signal of the signature word at that position; null until first used.
    const void* GetPreSignal(std::size_t index) const { return mPreSignals[index].get(); }

private:
    TutorialAction(const std::string& name, ITutorialHost* host, DeclarativeUI::SShared& shared,
                   std::vector<int> ids, std::string tutoFolder);
    void MakeStartOffer();
    template <class Sig>
    bool Deliver(DeclarativeUI::Slots* receiver, const std::string& slot, std::size_t index,
                 const std::function<void(boost::signals2::signal<Sig>&)>& emit);

    std::string mName;
    std::string mListTitle;
    std::string mTutoFolder;
    std::vector<Tutorial> mTutorials;
    bool mHasCategories = false;
    std::string mNewsTutoName;
    const Tutorial* mCurrentTuto = nullptr;
    int32_t mCurrentTutoIndex = -1;
    std::vector<TutoScreen> mScreens;
    const TutoScreen* mCurrentScreen = nullptr;
    std::size_t mCurrentScreenIndex = 0;
    std::string mHostName;
    std::unique_ptr<ITutorialHost> mOwnedHost;
    ITutorialHost& mHost;
    DeclarativeUI::SShared& mShared;
    std::vector<int> mBoundIds;

    // The editor's multiple-step animators: they jump to their target
    // while a tutorial runs.
    std::vector<MultipleStepComponentAnimator*> mAnimators;
    TutoFocusComponent* mFocus = nullptr;
    DeclarativeUI::SmartComponent* mMain = nullptr;
    TutoListComponent* mList = nullptr;
    TutoTextDisplay* mTextDisplay = nullptr;
    DeclarativeUI::SmartComponent* mTitleComponent = nullptr;
    ZoomableComponent* mTextViewport = nullptr;

    std::array<std::shared_ptr<void>, kPreSignalCount> mPreSignals;

    boost::signals2::signal<void(int)> mTutoLaunched;
    boost::signals2::signal<void()> mTutoLaunchedVoid;
    boost::signals2::signal<void()> mTutoHelpLaunched;
    boost::signals2::signal<void()> mTutoClosedVoid;
};

}  // namespace Korvane::JuceKorvaneLib
