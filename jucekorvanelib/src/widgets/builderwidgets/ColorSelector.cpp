/*
 * Edits one entry of a colour list at a time through a JUCE colour selector. ShowSelection carries
 * the current entry to the selector, and changeListenerCallback carries the selector's colour
 * back, saves the list and emits ColorChanged. Both rely on mIndex pointing at the entry on show.
 */
#include "jucekorvanelib/widgets/builderwidgets/ColorSelector.h"

#include <cstdio>
#include <sstream>

#include "platform/KnownFolders.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr int kSelectorFlags = juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop |
                               juce::ColourSelector::showSliders;
}

ColorSelector::ColorSelector(bool onDesktop)
    : juce::DocumentWindow("Color Selector", juce::Colours::white, juce::DocumentWindow::allButtons, onDesktop),
      mSelector(kSelectorFlags)
{
    mSelector.addChangeListener(this);
    RegisterSignal<void()>("ColorChanged", &mColorChanged);
    mEntries = {{0xFFFF0000u, "MyColor"}};
    mIndex = 0;
    if (onDesktop)
        setVisible(true);
    // Non-owned because the selector is a member; an owning window would delete it as well.
    setContentNonOwned(&mSelector, false);
    setResizable(true, true);
    setSize(400, 200);
    // Comes after setSize, since resizing the window also resizes its content. The selector ends
    // up 400 high in a window of 200.
    mSelector.setSize(getWidth(), getHeight() * 2);
    ShowSelection();
}

ColorSelector::~ColorSelector()
{
    mSelector.removeChangeListener(this);
    // The selector member is destroyed before the window base class, which must not keep a pointer
    // to it.
    clearContentComponent();
}

std::string ColorSelector::FileText(const std::vector<Entry>& entries)
{
    std::ostringstream out;
    // The hex digits aren't padded, so leading zeros vanish: 0x00120000 is written as 120000.
    for (const Entry& e : entries)
        out << e.name << " : " << std::hex << e.colour << "\n";
    return out.str();
}

bool ColorSelector::WriteFile() const
{
    std::string desktop;
    if (!Platform::GetKnownFolder(Platform::KnownFolder::Desktop, desktop))
        return false;
    std::FILE* f = std::fopen((desktop + "/" + kFileName).c_str(), "w");
    if (f == nullptr)
        return false;
    const std::string text = FileText(mEntries);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return true;
}

void ColorSelector::ShowSelection()
{
    // Callers can change the list through GetEntries, so the index is checked before each use.
    if (mIndex < 0 || static_cast<std::size_t>(mIndex) >= mEntries.size())
        return;
    const Entry& e = mEntries[static_cast<std::size_t>(mIndex)];
    setName("Color Selector : " + e.name);
    juce::Colour colour(e.colour);
    if ((kSelectorFlags & juce::ColourSelector::showAlphaChannel) == 0)
        colour = colour.withAlpha(static_cast<uint8_t>(255));
    if (colour != mSelector.getCurrentColour())
        // Asynchronous: a synchronous change would run through the
        // selector's sliders one channel at a time.
        mSelector.setCurrentColour(colour, juce::sendNotification);
}

void ColorSelector::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != &mSelector || mIndex < 0 || static_cast<std::size_t>(mIndex) >= mEntries.size())
        return;
    juce::Colour colour = mSelector.getCurrentColour();
    if ((kSelectorFlags & juce::ColourSelector::showAlphaChannel) == 0)
        colour = colour.withAlpha(static_cast<uint8_t>(255));
    mEntries[static_cast<std::size_t>(mIndex)].colour = colour.getARGB();
    WriteFile();
    // Comes last, so listeners find the new colour in the entry. It is emitted even if the file
    // couldn't be written.
    mColorChanged();
}

bool ColorSelector::keyPressed(const juce::KeyPress&)
{
    const int n = static_cast<int>(mEntries.size());
    if (n > 0) {
        // Adding n keeps the remainder from going negative: from index 0 of 3, (0 - 1 + 3) % 3 =
        // 2, the last entry.
        if (juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::backspaceKey))
            mIndex = (mIndex - 1 + n) % n;
        else if (juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::spaceKey))
            mIndex = (mIndex + 1) % n;
    }
    ShowSelection();
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
