#pragma once
// The one-line search field of the preset browser: a text box that tells its
// listeners of a search once, a fixed delay after the last change of its text,
// and a second time a little later after Return, so that what Return does works
// on the refreshed result. It takes names only: letters, digits and a few
// punctuation marks, at most 32 characters. The bar knows nothing of presets;
// the browser reads its text when the search signals fire.
#include <cstdint>
#include <functional>
#include <string>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

class SmartSearchBar : public TextBox, public juce::KeyListener
{
public:
    static constexpr int kDefaultRefreshDelayMs = 400;
    // Return waits this much longer than the refresh.
    static constexpr int kReturnMarginMs = 5;
    static constexpr int kMaxSearchLength = 32;
    // The timers of the bar.
    enum TimerId : int
    {
        kRefreshTimer = 0,
        kReturnTimer = 1,
    };

    SmartSearchBar(const std::string& name, const TextBoxAttributes& attributes);
    ~SmartSearchBar() override;

    // "smartsearchbar": the text box attributes, then "refresh-delay".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    void SetRefreshDelay(int delayMs) { mRefreshDelayMs = delayMs < 0 ? 0 : delayMs; }
    int GetRefreshDelay() const { return mRefreshDelayMs; }
    // "ClearSearchBar": empties the text, says it is empty and searches again
    // after the delay, also when it was empty already.
    void ClearSearchBar();

    // The timers, for owners that test the pending notifications (and for
    // tests, which move the ActionClock and call their timerCallback).
    DeclarativeUI::ClockedTimer& GetTimer(TimerId id) { return id == kRefreshTimer ? mRefresh : mReturn; }

    // ---- TextBox ----
    void NotifyTextChanged() override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    // ---- keys ----
    bool keyPressed(const juce::KeyPress& key) override;
    // The editor's keys reach the bar's own keyPressed.
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

protected:
    // The line is centred on whole pixels: the font height is cut to an
    // integer before the halving.
    int GetEditorTopIndent(const juce::Font& font) const override;
    // The refresh delay elapsed, before the search signals fire.
    virtual void OnRefreshDelayElapsed() {}
    // The delay after Return elapsed.
    virtual void OnReturnDelayElapsed() {}
    // The refresh runs now (the search signals fire) instead of after the
    // delay.
    void RefreshNow()
    {
        mRefresh.StopTicking();
        RefreshElapsed();
    }

private:
    class OneShot : public DeclarativeUI::ClockedTimer
    {
    public:
        explicit OneShot(std::function<void()> due) : mDue(std::move(due)) {}

    private:
        void OnTick() override
        {
            StopTicking();
            mDue();
        }
        std::function<void()> mDue;
    };

    void RefreshElapsed();
    void ReturnElapsed();

    int mRefreshDelayMs = kDefaultRefreshDelayMs;
    OneShot mRefresh{[this] { RefreshElapsed(); }};
    OneShot mReturn{[this] { ReturnElapsed(); }};
    boost::signals2::signal<void()> mSearchChanged;
    boost::signals2::signal<void(const std::string&)> mSearchChangedString;
    boost::signals2::signal<void(int)> mIsEmpty;
};

}  // namespace Korvane::JuceKorvaneLib
