#include "UpdaterLookAndFeel.h"

#include <cmath>

namespace Korvane::Updater {

void UpdaterCloseButton::paintButton(juce::Graphics& g, bool over, bool down)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float r = std::min(w * 0.5f, h * 0.5f);
    const float side = r * (down ? 0.66f : 0.715f);
    g.setColour(over ? juce::Colour(0xff5f5f5f) : juce::Colour(0xff000000));
    g.fillPath(shape, shape.getTransformToScaleToFit(w * 0.5f - side / 2, h * 0.5f - side / 2, side, side, true));
}

void UpdaterLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                              bool over, bool down)
{
    // Brighter by 0.4: each of red, green and blue moves to 255 - (255 - c) / 1.4.
    const juce::Colour c = over || down ? background.brighter(0.4f) : background;
    const float w = static_cast<float>(button.getWidth()) - 1.0f;
    const float h = static_cast<float>(button.getHeight()) - 1.0f;
    if (w <= 0 || h <= 0)
        return;
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    juce::Path p;
    p.addRoundedRectangle(0.5f, 0.5f, w, h, 4.0f, 4.0f, !(left || top), !(right || top), !(left || bottom),
                          !(right || bottom));
    g.setColour(c);
    g.fillPath(p);
}

void UpdaterLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                    int, int titleSpaceW, const juce::Image* icon, bool)
{
    const bool active = window.isActiveWindow();
    const juce::Colour bg = window.getBackgroundColour();
    g.fillAll(bg.contrasting(active ? 0.05f : 0.02f));
    const juce::Font font(juce::jlimit(0.1f, 10000.0f, static_cast<float>(h) * 0.4f), juce::Font::bold);
    g.setFont(font);
    int textW = static_cast<int>(std::ceil(font.getStringWidthFloat(window.getName())));
    if (icon != nullptr && icon->getHeight() > 0)
    {
        const int iconH = static_cast<int>(font.getHeight());
        const int iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
        textW = std::min(titleSpaceW, textW + iconW);
        g.setOpacity(active ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, 25, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textW -= iconW;
    }
    else
        textW = std::min(titleSpaceW, textW);
    if (window.isColourSpecified(juce::DocumentWindow::textColourId) ||
        isColourSpecified(juce::DocumentWindow::textColourId))
        g.setColour(window.findColour(juce::DocumentWindow::textColourId));
    else
        g.setColour(bg.contrasting(active ? 0.7f : 0.4f));
    g.drawText(window.getName(), (window.getWidth() - textW) / 2, 0, textW, h, juce::Justification::centredLeft, true);
}

juce::Button* UpdaterLookAndFeel::createDocumentWindowButton(int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        juce::Path cross;
        cross.addLineSegment({0.0f, 0.0f, 1.0f, 1.0f}, 0.168f);
        cross.addLineSegment({1.0f, 0.0f, 0.0f, 1.0f}, 0.168f);
        return new UpdaterCloseButton(cross);
    }
    return juce::LookAndFeel_V3::createDocumentWindowButton(buttonType);
}

void UpdaterLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                         double progress, const juce::String& text)
{
    const juce::Colour background = bar.findColour(juce::ProgressBar::backgroundColourId);
    const juce::Colour foreground = bar.findColour(juce::ProgressBar::foregroundColourId);
    g.fillAll(background);
    g.setColour(foreground);
    if (!(progress >= 0.0 && progress <= 1.0))
    {
        const int s = 2 * height;
        if (s <= 0)
            return;
        const int offset = static_cast<int>((juce::Time::getMillisecondCounter() / 15) % static_cast<juce::uint32>(s));
        juce::Path stripes;
        for (int x = -offset; x < width + s; x += s)
        {
            stripes.startNewSubPath(static_cast<float>(x), 0.0f);
            stripes.lineTo(static_cast<float>(x + s / 2), 0.0f);
            stripes.lineTo(static_cast<float>(x), static_cast<float>(height));
            stripes.lineTo(static_cast<float>(x - s / 2), static_cast<float>(height));
            stripes.closeSubPath();
        }
        juce::Image tile(juce::Image::ARGB, std::max(1, width), std::max(1, height), true);
        juce::Graphics(tile).fillAll(foreground);
        g.setTiledImageFill(tile, 0, 0, 0.85f);
        g.fillPath(stripes);
        return;
    }
    if (text.isEmpty())
        return;
    const int filled = static_cast<int>(width * progress);
    g.fillRect(0, 0, filled, height);
    g.setFont(juce::Font(juce::jlimit(0.1f, 10000.0f, static_cast<float>(height) * 0.45f), juce::Font::bold));
    {
        juce::Graphics::ScopedSaveState s(g);
        g.reduceClipRegion(0, 0, filled, height);
        g.setColour(juce::Colour(0xff000000));
        g.drawText(text, 0, 0, width, height, juce::Justification::centred, false);
    }
    {
        juce::Graphics::ScopedSaveState s(g);
        g.reduceClipRegion(filled, 0, static_cast<int>((1.0 - progress) * width), height);
        g.setColour(juce::Colour(0xffffffff));
        g.drawText(text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

} // namespace Korvane::Updater
