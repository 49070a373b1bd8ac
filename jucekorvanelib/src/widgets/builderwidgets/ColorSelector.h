#pragma once
// "color_selector" (shared component): a developer window with a colour
// selector that tunes a list of named colours; every change is written to
// "color.txt" in the desktop folder, one "<name> : <hex ARGB>" line per
// colour. Backspace and Space step through the list.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_extra/juce_gui_extra.h>

#include "jucekorvanelib/DeclarativeUI/Signals.h"

namespace Korvane::JuceKorvaneLib {

class ColorSelector : public juce::DocumentWindow, public DeclarativeUI::Signals, public juce::ChangeListener
{
public:
    struct Entry
    {
        uint32_t colour = 0;
        std::string name;
    };
    static constexpr const char* kFileName = "color.txt";

    // onDesktop: placed on the desktop and shown (the builder's window);
    // off it for a window that is only driven.
    explicit ColorSelector(bool onDesktop = true);
    ~ColorSelector() override;

    // The file's text for the entries.
    static std::string FileText(const std::vector<Entry>& entries);
    // The desktop folder's "color.txt"; false when the file cannot be opened.
    bool WriteFile() const;
    void ShowSelection();

    juce::ColourSelector& GetSelector() { return mSelector; }
    const std::vector<Entry>& GetEntries() const { return mEntries; }
    std::vector<Entry>& GetEntries() { return mEntries; }
    int32_t GetCurrentIndex() const { return mIndex; }

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void closeButtonPressed() override { setVisible(false); }

private:
    juce::ColourSelector mSelector;
    std::vector<Entry> mEntries;
    int32_t mIndex = -1;
    boost::signals2::signal<void()> mColorChanged;
};

}  // namespace Korvane::JuceKorvaneLib
