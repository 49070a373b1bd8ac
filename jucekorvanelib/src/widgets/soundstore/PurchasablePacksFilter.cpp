#include "jucekorvanelib/widgets/soundstore/PurchasablePacksFilter.h"

#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

PurchasablePacksFilter::TileLook PurchasablePacksFilter::TileStatusLook(int32_t status)
{
    switch (status)
    {
    case 0: return {"Add to Cart", true};
    case 1: return {"Get", true};
    case 2: return {"Owned", false};
    case 3: return {"Installed", false};
    case 4: return {"", true, true};
    case 5: return {"Owned", false};
    case 6: return {"Syncing...", false};
    case 7: return {"Retry", true};
    case 8: return {"In Cart", false};
    default: return {"", false};
    }
}

DeclarativeUI::SmartComponent* PurchasablePacksFilter::Create(const XmlNode* node, const std::string& name,
                                                              DeclarativeUI::SShared& shared)
{
    IPresetManager* manager = shared.mPresetManager;
    auto* store = manager == nullptr ? nullptr
                                     : dynamic_cast<SoundStoreController*>(manager->FindPresetBrowserController());
    if (store == nullptr)
        throw CException("Can't use PurchasablePacksFilter if there's no SoundStoreController !", __FILE__, __LINE__);
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    Options options;
    const auto number = [&](const char* attribute, int value) {
        return static_cast<int>(GetDoubleAttribute(attribute, node, style, value, k, 100000.0));
    };
    options.listKind = number("list-kind", 0);
    options.tileWidth = number("tile-w", options.tileWidth);
    options.tileHeight = number("tile-h", options.tileHeight);
    options.padding = number("tile-padding", options.padding);
    return new PurchasablePacksFilter(name, *store, options);
}

PurchasablePacksFilter::PurchasablePacksFilter(const std::string& name, SoundStoreController& controller,
                                               const Options& options)
    : SmartComponent(name), mController(controller), mOptions(options)
{
    RegisterSlot<void(const std::string&)>("FilterBanks", [this](const std::string& text) { SetSearchText(text); });
}

PurchasablePacksFilter::~PurchasablePacksFilter() = default;

void PurchasablePacksFilter::Refresh()
{
    mNames = mController.GetPackNames(mOptions.listKind, mSearch);
    repaint();
}

void PurchasablePacksFilter::SetSearchText(const std::string& text)
{
    mSearch = text;
    Refresh();
}

void PurchasablePacksFilter::SetTileProgress(const std::string& name, float progress)
{
    mProgress[name] = progress;
    repaint();
}

float PurchasablePacksFilter::GetTileProgress(const std::string& name) const
{
    const auto it = mProgress.find(name);
    return it == mProgress.end() ? 0.0f : it->second;
}

juce::Rectangle<int> PurchasablePacksFilter::GetTileBounds(size_t index) const
{
    const int stepX = mOptions.tileWidth + mOptions.padding;
    const int perRow = std::max(1, (getWidth() - mOptions.padding) / std::max(1, stepX));
    const int column = static_cast<int>(index) % perRow;
    const int row = static_cast<int>(index) / perRow;
    return {mOptions.padding + column * stepX, mOptions.padding + row * (mOptions.tileHeight + mOptions.padding),
            mOptions.tileWidth, mOptions.tileHeight};
}

juce::Rectangle<int> PurchasablePacksFilter::GetTileButtonBounds(size_t index) const
{
    const juce::Rectangle<int> tile = GetTileBounds(index);
    return {tile.getX() + 8, tile.getBottom() - 30, tile.getWidth() - 16, 22};
}

int32_t PurchasablePacksFilter::TileStatus(const PurchasablePackShortInfo& info) const
{
    int32_t status = mController.GetPackStatus(info.productId);
    // Installed by the records, but nothing of it is here: it is on its way.
    if (status == SoundStoreController::kStatusInstalled && !mController.HasDownloadedPresets(info.name) &&
        !const_cast<SoundStoreController&>(mController).IsPackInstalled(info.name))
        status = 6;
    return status;
}

juce::Rectangle<int> PurchasablePacksFilter::GetTileDownloadBounds(size_t index) const
{
    const juce::Rectangle<int> tile = GetTileBounds(index);
    return {tile.getRight() - 28, tile.getY() + 8, 20, 20};
}

std::string PurchasablePacksFilter::GetTileButtonLabel(size_t index) const
{
    if (index >= mNames.size())
        return {};
    return TileStatusLook(TileStatus(mController.GetPresetPackShortInfo(mNames[index]))).label;
}

void PurchasablePacksFilter::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    for (size_t i = 0; i < mNames.size(); ++i)
    {
        const PurchasablePackShortInfo info = mController.GetPresetPackShortInfo(mNames[i]);
        const juce::Rectangle<float> tile = GetTileBounds(i).toFloat();
        g.setColour(juce::Colour(mOptions.tileColour));
        g.fillRoundedRectangle(tile, 6.0f);
        const juce::Rectangle<int> text = GetTileBounds(i).reduced(8);
        g.setColour(juce::Colour(mOptions.textColour));
        g.setFont(juce::Font(15.0f, juce::Font::bold));
        g.drawText(info.name, text.getX(), text.getY(), text.getWidth() - 26, 20, juce::Justification::centredLeft,
                   true);
        g.setFont(juce::Font(12.0f));
        g.drawText(std::to_string(info.presetCount) + " presets", text.getX(), text.getY() + 22, text.getWidth(), 16,
                   juce::Justification::centredLeft, true);
        g.setColour(juce::Colour(mOptions.baselineColour));
        g.drawText(info.baseline, text.getX(), text.getY() + 40, text.getWidth(), 16, juce::Justification::centredLeft,
                   true);
        if (info.isNew)
        {
            g.setColour(juce::Colour(mOptions.accentColour));
            g.fillEllipse(tile.getX() + 3.0f, tile.getY() + 3.0f, 6.0f, 6.0f);
        }
        const TileLook look = TileStatusLook(TileStatus(info));
        if (!look.label.empty())
        {
            const juce::Rectangle<float> button = GetTileButtonBounds(i).toFloat();
            g.setColour(juce::Colour(mOptions.accentColour).withAlpha(look.enabled ? 1.0f : 0.35f));
            g.fillRoundedRectangle(button, 4.0f);
            g.setColour(juce::Colours::white.withAlpha(look.enabled ? 1.0f : 0.7f));
            g.setFont(juce::Font(12.0f, juce::Font::bold));
            g.drawText(look.label, button, juce::Justification::centred, true);
        }
        // The tile's download mark in its top right corner: an arrow to
        // install the pack, the ring of a download in progress, a tick once
        // it is installed.
        const juce::Rectangle<float> ring = GetTileDownloadBounds(i).toFloat();
        const float progress = GetTileProgress(info.name);
        const bool downloading = mController.IsPackDownloading(info.productId);
        if (!downloading && const_cast<SoundStoreController&>(mController).IsPackInstalled(info.name))
        {
            juce::Path tick;
            tick.startNewSubPath(ring.getX() + 4.0f, ring.getCentreY());
            tick.lineTo(ring.getCentreX() - 1.0f, ring.getBottom() - 5.0f);
            tick.lineTo(ring.getRight() - 3.0f, ring.getY() + 4.0f);
            g.setColour(juce::Colour(mOptions.accentColour));
            g.strokePath(tick, juce::PathStrokeType(2.5f));
        }
        else if (!downloading && progress <= 0.0f)
        {
            juce::Path arrow;
            arrow.addArrow({ring.getCentreX(), ring.getY() + 2.0f, ring.getCentreX(), ring.getBottom() - 2.0f}, 2.5f,
                           10.0f, 8.0f);
            g.setColour(juce::Colour(mOptions.textColour));
            g.fillPath(arrow);
        }
        if (progress > 0.0f)
        {
            juce::Path back;
            back.addCentredArc(ring.getCentreX(), ring.getCentreY(), 8.0f, 8.0f, 0.0f, 0.0f,
                               juce::MathConstants<float>::twoPi, true);
            g.setColour(juce::Colour(mOptions.baselineColour).withAlpha(0.4f));
            g.strokePath(back, juce::PathStrokeType(3.0f));
            juce::Path arc;
            arc.addCentredArc(ring.getCentreX(), ring.getCentreY(), 8.0f, 8.0f, 0.0f, 0.0f,
                              juce::MathConstants<float>::twoPi * std::min(progress, 1.0f), true);
            g.setColour(juce::Colour(mOptions.accentColour));
            g.strokePath(arc, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
}

void PurchasablePacksFilter::mouseUp(const juce::MouseEvent& e)
{
    const juce::Point<int> at = e.getEventRelativeTo(this).getPosition();
    for (size_t i = 0; i < mNames.size(); ++i)
    {
        if (!GetTileBounds(i).contains(at))
            continue;
        const std::string name = mNames[i];
        if (GetTileDownloadBounds(i).contains(at))
        {
            const int32_t id = mController.GetPackProductId(name);
            if (id > 0 && !mController.IsPackDownloading(id) && !mController.IsPackInstalled(name))
                mController.InstallPack(id, name);
        }
        else if (GetTileButtonBounds(i).contains(at))
        {
            const TileLook look = TileStatusLook(TileStatus(mController.GetPresetPackShortInfo(name)));
            if (!look.label.empty() && look.enabled)
                mController.PackTileAction(name);
            else if (mOptions.listKind == SoundStoreController::kListCart)
                mController.RemoveFromCart(mController.GetPackProductId(name));
        }
        else
            mController.SelectPurchasablePack(name);
        return;
    }
}

} // namespace Korvane::JuceKorvaneLib
