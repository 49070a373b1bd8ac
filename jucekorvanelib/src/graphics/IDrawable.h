#pragma once
// The drawable tree: everything a widget paints is an IDrawable with a parent
// from which unset properties are inherited, a repaint handler told when a
// property changes, a root rendering context giving the display scale, and a
// rectangle kept proportional to the area it lives in.
#include <optional>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "jucekorvanelib/Utils/BasicShared.h"
#include "jucekorvanelib/graphics/AttributesHolder.h"

namespace Korvane::JuceKorvaneLib {

class RootRenderContext;

class IDrawable : public AttributesHolder
{
public:
    class RepaintHandler
    {
    public:
        virtual ~RepaintHandler() = default;
        virtual void Repaint(const IDrawable& drawable) = 0;
    };

    IDrawable() = default;
    explicit IDrawable(std::string name) : mName(std::move(name)) {}
    IDrawable(const IDrawable&) = default;
    IDrawable& operator=(const IDrawable&) = delete;
    ~IDrawable() override = default;

    virtual void Draw(juce::Graphics& g) = 0;
    virtual void InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                             const std::string& prefix, bool readBounds) = 0;
    virtual void InitBoundsFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared,
                                   const std::string& prefix);
    virtual void SetBounds(juce::Rectangle<float> bounds);
    virtual void SetLocalBounds(juce::Rectangle<float> r);
    virtual void SetParent(IDrawable* parent) { mParent = parent; }
    virtual IDrawable* GetParent() const { return mParent; }
    virtual void SetRootContext(RootRenderContext* context) { mRootContext = context; }
    virtual void SetRepaintHandler(RepaintHandler* handler) { mRepaintHandler = handler; }

    // The names under which the widget layer knows the same operations.
    void SetGeometry(juce::Rectangle<float> r) { SetLocalBounds(r); }
    void SetRootRenderContext(RootRenderContext* context) { SetRootContext(context); }

    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    RootRenderContext* GetRootContext() const;
    RepaintHandler* GetRepaintHandler() const;
    juce::Rectangle<float> GetParentBounds() const;
    // Own bounds, else the nearest parent's, else the zero rectangle.
    juce::Rectangle<float> GetArea() const;
    juce::Rectangle<float> GetLocalBounds() const;
    const std::optional<juce::Rectangle<float>>& GetOwnBounds() const { return mBounds; }
    // UI scale of the root context; 1 without one.
    float GetScale() const;
    // Asks the repaint handler (own or inherited) to repaint this drawable.
    void RequestRepaint() const;

protected:
    // The effective value of an inherited property: own, else the nearest
    // parent's of the same class, else none.
    template <class C, class T>
    static const T* Lookup(const C* self, std::optional<T> C::*member)
    {
        for (const IDrawable* d = self; d != nullptr; d = d->GetParent()) {
            const C* c = dynamic_cast<const C*>(d);
            if (c == nullptr)
                break;
            if (c->*member)
                return &*(c->*member);
        }
        return nullptr;
    }
    template <class C, class T>
    static T Effective(const C* self, std::optional<T> C::*member, const T& fallback)
    {
        const T* v = Lookup(self, member);
        return v ? *v : fallback;
    }
    // Stores a property; repaints and answers true only when the own value changed.
    template <class T>
    bool SetOwn(std::optional<T>& own, const T& value)
    {
        if (own && *own == value)
            return false;
        own = value;
        RequestRepaint();
        return true;
    }
    // A size in screen units stored in design units.
    bool SetOwnSize(std::optional<float>& own, float screenValue) { return SetOwn(own, screenValue / GetScale()); }

private:
    IDrawable* mParent = nullptr;
    RepaintHandler* mRepaintHandler = nullptr;
    RootRenderContext* mRootContext = nullptr;
    std::string mName;
    std::optional<juce::Rectangle<float>> mBounds;
    std::optional<juce::Rectangle<float>> mRelative;
    std::optional<juce::Rectangle<float>> mAbsolute;
};

}  // namespace Korvane::JuceKorvaneLib
