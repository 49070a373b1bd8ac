#pragma once
// A one-flag interface that a widget may carry: whether it currently takes
// part in drawing. A parent that takes over the pointer (for instance a zone
// marker dragging a handle over its keyboard) clears it for the time of the
// gesture and sets it again on release.

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class IDrawableComponent
{
public:
    virtual ~IDrawableComponent() = default;

    bool IsDrawableComponent() const { return mDrawableComponent; }
    void SetDrawableComponent(bool on) { mDrawableComponent = on; }

private:
    bool mDrawableComponent = true;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
