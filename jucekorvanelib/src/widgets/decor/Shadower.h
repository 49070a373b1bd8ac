#pragma once
// Wrappers that decorate their single child: Shadower casts a soft drop
// shadow under the child's rectangle (while the child shows and, for a button,
// in one toggle state), Glower a glow along its possibly rounded outline.
// Offsets, radius and glow width scale with the wrapper's height.
//
// Without an OpenGL context the glower keeps the painting of itself and its
// child in an image and draws that image while nothing in it repainted and its
// glow kept its width and colour: a resting repaint strokes no glow and draws
// no shadow again. With a context its frame buffer plays that part.
#include <string>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class Shadower : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    Shadower(const std::string& name, float offsetX, float offsetY, float radius, float alpha, bool clipShadow);
    ~Shadower() override;

    // "shadower": "radius" (4), "off-x" (2), "off-y" (2), "alpha" (0.4),
    // "clip-shadow" (false), "toggle-mode" (1).
    static Shadower* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void onToggleStateChanged(DeclarativeUI::SmartComponent* c) override;
    void onSmartComponentStateChanged(DeclarativeUI::SmartComponent* c) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent*) override { repaint(); }
    void onSmartComponentMoved(DeclarativeUI::SmartComponent*) override { repaint(); }
    void onSmartComponentShowingChanged(DeclarativeUI::SmartComponent* c, bool) override;
    void onSmartComponentSelected(DeclarativeUI::SmartComponent* c, bool) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* c) override;

    // Takes the shown state from the child; true when it changed.
    bool UpdateShown();

    bool mShadowShown = true;
    float mOffsetX{};
    float mOffsetY{};
    float mRadius{};
    float mAlpha{};
    bool mClipShadow{};
    int mToggleMode = 1;

private:
    DeclarativeUI::SmartComponent* mChild = nullptr;
};

class Glower : public OpenGLRenderedSmartComponent
{
public:
    Glower(const std::string& name, float glowThickness, juce::Colour colour);
    ~Glower() override;

    // "glower": "glow-thickness" and "glow-color", both required.
    static Glower* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void OpenGLContextClosing() override;
    // The glow follows the child's outline: drawn afresh when it moves.
    void childBoundsChanged(juce::Component* child) override;

    // How many times the glow strokes were drawn (what the image saves).
    long GetGlowDrawCount() const { return mGlowDraws; }
    // Whether the software image is in place (no OpenGL context).
    bool HasSoftwareImage() const;

    float mGlowThickness{};
    juce::Colour mGlowColour;

private:
    class SoftwareImage;
    void InstallSoftwareImage();

    long mGlowDraws = 0;
};

}  // namespace Korvane::JuceKorvaneLib
