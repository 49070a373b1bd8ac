#pragma once
// Shadow effects that any declarative widget can stack on itself from its XML
// attributes ("fx1", "fx2", ...): drop shadows outside its outline and inner
// shadows inside it. The widget's own painting draws them by layer: 0 before
// its content, 1 after it, 2 over its children. Each effect may keep its
// rendering in an image that is made again only when the widget moves or
// changes size.
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/Utils/BasicShared.h"
#include "jucekorvanelib/graphics/ShadowEffect.h"
#include "jucekorvanelib/graphics/ShadowEffectNames.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SmartComponent;
}

// The three drawing forms of a shadow, at the widget's UI scale: nothing when
// the shadow is disabled, transparent, or its scaled radius is below 1 pixel.
namespace ShadowDrawing {
// The blurred shadow of a path.
void DrawForPath(juce::Graphics& g, const ShadowEffect& shadow, const juce::Path& path, float scale);
// Gradient approximations, without an image blur.
void DrawForRectangle(juce::Graphics& g, const ShadowEffect& shadow, juce::Rectangle<float> rect, float scale);
void DrawForEllipse(juce::Graphics& g, const ShadowEffect& shadow, juce::Rectangle<float> ellipse, float scale);
}  // namespace ShadowDrawing

class IComponentFX : public juce::ComponentListener
{
public:
    enum Layer : int { kBelowContent = 0, kAboveContent = 1, kOverChildren = 2 };

    IComponentFX(DeclarativeUI::SmartComponent& component, int layer);
    ~IComponentFX() override;
    IComponentFX(const IComponentFX&) = delete;
    IComponentFX& operator=(const IComponentFX&) = delete;

    // A move or a size change of the widget drops the cached rendering.
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    // The area the effect draws on, in the widget's parent coordinates.
    virtual juce::Rectangle<int> GetEffectBounds() const = 0;
    virtual std::string GetTypeName() const = 0;
    // Draws the effect in the widget's coordinates.
    virtual void Draw(juce::Graphics& g) = 0;
    // Copies the shadow parameters into an effect of the same class.
    virtual void CopyToImpl(IComponentFX& target) const = 0;

    // Draws the effect (through its cache when it uses one); `area` is the
    // widget's paint area in its own coordinates.
    void Render(juce::Graphics& g, juce::Rectangle<int> area);

    int GetLayer() const { return mLayer; }
    void SetLayer(int layer) { mLayer = layer; }
    bool IsOn() const { return mOn; }
    // Switching an effect on drops its cache, so it is drawn afresh.
    void SetOn(bool on);
    bool UsesCache() const { return mUseCache; }
    void SetUseCache(bool use);
    void ReleaseCache() { mCache = juce::Image(); }
    bool HasCachedImage() const { return mCache.isValid(); }
    DeclarativeUI::SmartComponent& GetComponent() const { return mComponent; }

protected:
    DeclarativeUI::SmartComponent& mComponent;
    int mLayer;
    bool mOn = true;
    bool mUseCache = true;
    juce::Image mCache;
};

class ComponentDropShadow : public IComponentFX
{
public:
    static constexpr const char* kTypeName = ShadowEffectNames::kDropShadow;
    explicit ComponentDropShadow(DeclarativeUI::SmartComponent& component);
    juce::Rectangle<int> GetEffectBounds() const override;
    std::string GetTypeName() const override { return kTypeName; }
    void Draw(juce::Graphics& g) override;
    void CopyToImpl(IComponentFX& target) const override;

    ShadowEffect mShadow;
    bool mAllowApproximation = true;
};

class ComponentInnerShadow : public IComponentFX
{
public:
    static constexpr const char* kTypeName = ShadowEffectNames::kInnerShadow;
    explicit ComponentInnerShadow(DeclarativeUI::SmartComponent& component);
    juce::Rectangle<int> GetEffectBounds() const override;
    std::string GetTypeName() const override { return kTypeName; }
    void Draw(juce::Graphics& g) override;
    void CopyToImpl(IComponentFX& target) const override;

    ShadowEffect mShadow;
    bool mAllowApproximation = true;
};

// An inner shadow cast from both edges of the border band: the first shadow
// falls inside the outline, the second (same colour, radius and offset)
// outside the inner edge of the border.
class ComponentDualInnerShadow : public IComponentFX
{
public:
    static constexpr const char* kTypeName = ShadowEffectNames::kDualInnerShadow;
    explicit ComponentDualInnerShadow(DeclarativeUI::SmartComponent& component);
    juce::Rectangle<int> GetEffectBounds() const override;
    std::string GetTypeName() const override { return kTypeName; }
    void Draw(juce::Graphics& g) override;
    void CopyToImpl(IComponentFX& target) const override;
    // The second shadow follows the first.
    void UpdateSecondShadow();

    ShadowEffect mSecondShadow;
    ShadowEffect mFirstShadow;
    bool mAllowApproximation = true;
};

class ComponentFXStack
{
public:
    // The stack declared by "fx1", "fx2", ... on the element or its style;
    // null when "fx1" is missing or empty. Throws CException for an unknown
    // type or a shadow attribute that cannot be read.
    static std::unique_ptr<ComponentFXStack> CreateFromXML(DeclarativeUI::SmartComponent& component,
                                                           const XmlNode* node, const XmlNode* style,
                                                           BasicShared& shared);
    // Appends copies of the source's effects to the target's stack (created
    // when the target has none).
    static void CopyTo(const ComponentFXStack& source, DeclarativeUI::SmartComponent& target);

    void Add(std::unique_ptr<IComponentFX> effect) { mEffects.push_back(std::move(effect)); }
    std::size_t GetSize() const { return mEffects.size(); }
    IComponentFX* Get(std::size_t index) const { return index < mEffects.size() ? mEffects[index].get() : nullptr; }
    const std::vector<std::unique_ptr<IComponentFX>>& GetEffects() const { return mEffects; }

    // Every effect of that layer, in stack order.
    void Paint(juce::Graphics& g, int layer, juce::Rectangle<int> area) const;
    // The union of the effects' bounds (empty ones left out) with `bounds`.
    juce::Rectangle<int> UniteBounds(juce::Rectangle<int> bounds) const;

private:
    std::vector<std::unique_ptr<IComponentFX>> mEffects;
};

}  // namespace Korvane::JuceKorvaneLib
