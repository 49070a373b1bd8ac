#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/Utils/TextChecks.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

int RoundHalfUp(double v)
{
    return static_cast<int>(std::trunc(v + 0.5));
}

const char* const kNoImage = "NO_IMAGE";

}  // namespace

// ------------------------------------------------------------ lifetime

SmartComponent::SmartComponent(const std::string& name)
    : juce::Component(juce::String(name)), ADrawable(name), mHover(name), mDisabled(name)
{
    SetRepaintOnMouseActivity(false);
    ADrawable::SetRepaintHandler(this);
    mHover.SetParent(this);
    mDisabled.SetParent(this);
}

SmartComponent::~SmartComponent()
{
    // Listeners first: they may still look at the component and its children.
    const auto listeners = mListeners;
    for (ISmartComponentListener* listener : listeners)
    {
        try
        {
            listener->onSmartComponentDeleted(this);
        }
        catch (const std::exception& e)
        {
            CLog::Log("gui", kLogError, "SmartComponent ", GetComponentName(), " : listener failed : ", e.what());
        }
        listener->mWatched.erase(this);
    }
    mListeners.clear();
    if (mOwnLookAndFeel)
        setLookAndFeel(nullptr);
    mOwnSignals.clear();
    // The children go before the rest of this component, in table order.
    for (auto& entry : mChildren)
        entry.component.reset();
    mChildren.clear();
}

// ------------------------------------------------------------ children

void SmartComponent::AddSmartChild(SmartComponent* child)
{
    if (child == nullptr)
        return;
    const float invW = 1.0f / static_cast<float>(getWidth());
    const float invH = 1.0f / static_cast<float>(getHeight());
    ChildEntry entry;
    entry.name = child->GetName();
    entry.component.reset(child);
    entry.rx = static_cast<float>(child->getX()) * invW;
    entry.ry = static_cast<float>(child->getY()) * invH;
    entry.rw = static_cast<float>(child->getWidth()) * invW;
    entry.rh = static_cast<float>(child->getHeight()) * invH;
    entry.ux = child->getX();
    entry.uy = child->getY();
    entry.uw = child->getWidth();
    entry.uh = child->getHeight();
    mLastChildName = entry.name;
    mChildren.push_back(std::move(entry));
}

SmartComponent* SmartComponent::FindChild(const std::string& name, bool recursive, int counter, bool detach,
                                          std::unique_ptr<SmartComponent>* detached)
{
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it)
    {
        if (it->name != name)
            continue;
        SmartComponent* found = it->component.get();
        if (detach)
        {
            removeChildComponent(found);
            *detached = std::move(it->component);
            mChildren.erase(it);
        }
        return found;
    }
    // Components placed in the toolkit's child list only (not through
    // AddSmartChild) are found too; they cannot be detached from the table.
    if (!detach)
    {
        const juce::String wanted(name);
        for (auto* c : getChildren())
            if (auto* smart = dynamic_cast<SmartComponent*>(c); smart != nullptr && smart->getName() == wanted)
                if (GetChildEntry(smart) == nullptr)
                    return smart;
    }
    // Each child searched takes the count so far and adds one to it; only a
    // search that went through no child logs its miss.
    int n = counter;
    if (recursive)
    {
        for (auto& entry : mChildren)
        {
            if (auto* hit = entry.component->FindChild(name, true, n, detach, detached))
                return hit;
            ++n;
        }
        if (!detach)
            for (auto* c : getChildren())
                if (auto* smart = dynamic_cast<SmartComponent*>(c); smart != nullptr && GetChildEntry(smart) == nullptr)
                {
                    if (auto* hit = smart->FindChild(name, true, n, detach, detached))
                        return hit;
                    ++n;
                }
    }
    if (n == 0)
        CLog::Log("gui", kLogInfo, "Child ", name, " not found for component ", GetComponentName(),
                  " - recursive search : ", recursive ? 1 : 0);
    return nullptr;
}

SmartComponent* SmartComponent::GetChild(const std::string& name, bool recursive, int counter) const
{
    return const_cast<SmartComponent*>(this)->FindChild(name, recursive, counter, false, nullptr);
}

SmartComponent* SmartComponent::GetRequiredChild(const std::string& name, bool recursive,
                                                 const std::string& message) const
{
    SmartComponent* child = GetChild(name, recursive, 0);
    if (child == nullptr)
        throw CException(message.empty() ? "[SmartComponent] Mandatory child " + name + " not found" : message,
                         "GetRequiredChild", __LINE__);
    return child;
}

void SmartComponent::ThrowWrongChildType(const std::string& name) const
{
    throw CException("[SmartComponent] Mandatory child " + name + " was found but didn't have the expected type",
                     "GetRequiredChild", __LINE__);
}

std::unique_ptr<SmartComponent> SmartComponent::DetachChildByName(const std::string& name, bool recursive,
                                                                  int counter)
{
    std::unique_ptr<SmartComponent> out;
    FindChild(name, recursive, counter, true, &out);
    return out;
}

SmartComponent* SmartComponent::ReleaseChild(const std::string& name)
{
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it)
        if (it->name == name)
        {
            SmartComponent* c = it->component.release();
            mChildren.erase(it);
            return c;
        }
    return nullptr;
}

void SmartComponent::RemoveChild(SmartComponent* child)
{
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it)
        if (it->component.get() == child)
        {
            it->component.release();
            mChildren.erase(it);
            return;
        }
}

void SmartComponent::DeleteChild(SmartComponent* child)
{
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it)
        if (it->component.get() == child)
        {
            auto owned = std::move(it->component);
            mChildren.erase(it);
            return;
        }
}

void SmartComponent::DeleteAllChildren()
{
    for (auto& entry : mChildren)
        entry.component.reset();
    mChildren.clear();
}

SmartComponent* SmartComponent::GetChildAt(std::size_t index) const
{
    return index < mChildren.size() ? mChildren[index].component.get() : nullptr;
}

void SmartComponent::CopyLookFrom(const SmartComponent& source)
{
    if (getWidth() < 1 || getHeight() < 1)
        setSize(source.getWidth(), source.getHeight());
    if (GetRootContext() == nullptr)
        SetRenderContext(source.GetRootContext());
    CopyAttributesFrom(source);
    if (const ComponentFXStack* effects = source.GetEffectsStack())
        ComponentFXStack::CopyTo(*effects, *this);
}

const SmartComponent::ChildEntry* SmartComponent::GetChildEntry(const SmartComponent* child) const
{
    for (const auto& entry : mChildren)
        if (entry.component.get() == child)
            return &entry;
    return nullptr;
}

// ------------------------------------------------------------ geometry

void SmartComponent::PlaceChild(SmartComponent* child, int x, int y, int w, int h)
{
    for (auto& entry : mChildren)
    {
        if (entry.component.get() != child)
            continue;
        juce::Rectangle<float> ref = GetArea();
        const float rw = ref.getWidth(), rh = ref.getHeight();
        entry.rx = static_cast<float>(x) / rw;
        entry.ry = static_cast<float>(y) / rh;
        entry.rw = static_cast<float>(w) / rw;
        entry.rh = static_cast<float>(h) / rh;
        const float inv = 1.0f / GetScaleFactor();
        entry.ux = x * inv;
        entry.uy = y * inv;
        entry.uw = w * inv;
        entry.uh = h * inv;
        return;
    }
}

void SmartComponent::PlaceChildHeight(SmartComponent* child, int h)
{
    for (auto& entry : mChildren)
        if (entry.component.get() == child)
        {
            entry.rh = static_cast<float>(h) / GetArea().getHeight();
            entry.uh = h * (1.0f / GetScaleFactor());
            return;
        }
}

void SmartComponent::UpdateFromParentBounds()
{
    if (auto* parent = findParentComponentOfClass<SmartComponent>())
        parent->PlaceChild(this, getX(), getY(), getWidth(), getHeight());
}

float SmartComponent::GetScaleFactor() const
{
    const RootRenderContext* ctx = GetRenderContext();
    return ctx != nullptr ? ctx->mUIScale : 1.0f;
}

RootRenderContext* SmartComponent::GetRenderContext() const
{
    return GetRootContext();
}

juce::Rectangle<int> SmartComponent::GetScaledBounds() const
{
    return getBounds().transformedBy(juce::AffineTransform::scale(GetScaleFactor()));
}

int SmartComponent::GetAvailableHeight()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getScreenPosition());
    if (display == nullptr)
        return kMaxSize;
    return display->userArea.getHeight() - getY();
}

void SmartComponent::SetComponentSize(int w, int h)
{
    setBounds(getX(), getY(), w, h);
}

void SmartComponent::SetComponentHeight(int h)
{
    SetComponentSize(getWidth(), h);
}

void SmartComponent::SetComponentWidth(int w)
{
    SetComponentSize(w, getHeight());
}

void SmartComponent::SetRotation(float degrees)
{
    mRotation = degrees;
    if (degrees == 0.0f)
    {
        if (isTransformed())
            setTransform({});
        return;
    }
    setTransform(juce::AffineTransform::rotation(degrees * 0.017453294f, static_cast<float>(getX() + getWidth() / 2),
                                                 static_cast<float>(getY() + getHeight() / 2)));
}

void SmartComponent::FitSizeToImage(const std::string& key)
{
    int w = 0, h = 0;
    if (!GetImageSize(key, w, h))
        return;
    setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : w, getHeight() > 0 ? getHeight() : h);
}

void SmartComponent::UpdateDrawableBounds()
{
    const juce::Rectangle<float> area(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    ADrawable::SetBounds(area);
    for (auto& d : mExtraDrawables)
        d->SetBounds(area);
}

void SmartComponent::UpdateChildrenBounds()
{
    const double W = getWidth(), H = getHeight();
    const double s = GetScaleFactor();
    const RootRenderContext* ctx = GetRenderContext();
    const double f = ctx != nullptr ? ctx->mDisplayScale : 1.0;
    for (auto& entry : mChildren)
    {
        SmartComponent* c = entry.component.get();
        switch (c->GetScaleMode())
        {
        case 1:
            c->setBounds(RoundHalfUp(W * entry.rx), RoundHalfUp(H * entry.ry), RoundHalfUp(W * entry.rw),
                         RoundHalfUp(H * entry.rh));
            break;
        case 2:
            c->setBounds(RoundHalfUp(s * entry.ux), RoundHalfUp(s * entry.uy), RoundHalfUp(s * entry.uw),
                         RoundHalfUp(s * entry.uh));
            break;
        case 3: {
            auto d = [f](double u) { return static_cast<int>(std::trunc((f * u + 1.0) * 0.5)); };
            c->setBounds(d(entry.ux), d(entry.uy), d(entry.uw), d(entry.uh));
            break;
        }
        default:
            break;
        }
    }
    FinishLayout();
}

void SmartComponent::FinishLayout()
{
    UpdateDrawableBounds();
    SetRotation(mRotation);
    if (mOwnLookAndFeel)
        mOwnLookAndFeel->ScalePopupMenuFont(GetScaleFactor());
    Fire<void(int)>("HeightChanged", getHeight());
    Fire<void(int)>("WidthChanged", getWidth());
}

void SmartComponent::RefreshLayout()
{
    for (auto& entry : mChildren)
        entry.component->RefreshLayout();
}

void SmartComponent::resized()
{
    Guard("resized", [this] {
        UpdateChildrenBounds();
        ForEachListener([this](ISmartComponentListener* l) { l->onSmartComponentResized(this); });
    });
}

void SmartComponent::moved()
{
    Guard("moved", [this] { ForEachListener([this](ISmartComponentListener* l) { l->onSmartComponentMoved(this); }); });
}

// ------------------------------------------------------------ visibility, enablement, alpha

void SmartComponent::setVisible(bool visible)
{
    const bool wasVisible = isVisible();
    mRequestedVisibility = visible;
    bool allowed = true;
    ForEachListener([&](ISmartComponentListener* l) {
        allowed = l->onSmartComponentVisibilityRequested(this, visible) && allowed;
    });
    if (allowed)
    {
        juce::Component::setVisible(visible);
        NotifyShowing(isShowing());
        for (auto& entry : mChildren)
            entry.component->visibilityChanged();
    }
    Fire<void(int)>("VisibilityChanged", visible ? 1 : 0);
    if (visible)
    {
        Fire<void()>("IsVisible");
        if (!wasVisible)
            Fire<void()>("SwitchToVisible");
    }
    else
    {
        Fire<void()>("IsNotVisible");
        if (wasVisible)
            Fire<void()>("SwitchToNotVisible");
    }
}

void SmartComponent::NotifyShowing(bool showing)
{
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentShowingChanged(this, showing); });
    for (auto& entry : mChildren)
        if (entry.component->isVisible())
            entry.component->NotifyShowing(showing);
    Fire<void(int)>("IsShown", showing ? 1 : 0);
}

void SmartComponent::SetSelected(bool selected)
{
    mSelected = selected;
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentSelected(this, selected); });
    // The visible children of the table that this component holds (one that
    // a widget moved into a component of its own is that widget's to pass
    // on). A child's reaction may change the table: they are taken first,
    // and one deleted on the way is skipped.
    std::vector<juce::Component::SafePointer<SmartComponent>> visible;
    for (auto& entry : mChildren)
        if (entry.component->isVisible() && entry.component->getParentComponent() == this)
            visible.emplace_back(entry.component.get());
    for (auto& child : visible)
        if (child != nullptr)
            child->SetSelected(selected);
    Fire<void(int)>("IsSelected", selected ? 1 : 0);
}

void SmartComponent::enablementChanged()
{
    Guard("enablementChanged", [this] {
        Fire<void(int)>("EnablementChanged", isEnabled() ? 1 : 0);
        repaint();
    });
}

void SmartComponent::SetComponentAlpha(float alpha, bool recursive)
{
    const int n = std::clamp(static_cast<int>(std::lround(alpha * 255.0f)), 0, 255);
    if (std::lround(getAlpha() * 255.0f) != n)
        setAlpha(static_cast<float>(n) / 255.0f);
    if (recursive)
        for (auto& entry : mChildren)
            entry.component->SetComponentAlpha(alpha, true);
}

void SmartComponent::SetUrl(const std::string& link)
{
    mLink = link;
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void SmartComponent::SetAccessibilityTexts(const std::string& title, const std::string& description,
                                           const std::string& help, bool notify)
{
    setTitle(juce::String(title));
    setDescription(juce::String(description));
    setHelpText(juce::String(help));
    if (notify)
        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
}

// ------------------------------------------------------------ text

void SmartComponent::SetText(const std::string& text)
{
    if (text == GetText())
        return;
    ADrawable::SetText(text);
    Fire<void(const std::string&)>("TextChanged", text);
    Fire<void()>("TextChangedVoid");
    if (GetTextDrawable().GetLayoutMode() == 1 && mFitHeight)
        FitHeightToText(text, 0);
    else if (mFitWidth)
        FitWidthToText();
    repaint();
}

void SmartComponent::SetFitHeightToText(bool fit)
{
    mFitHeight = fit;
    if (fit)
        mFitWidth = false;
}

void SmartComponent::SetFitWidthToText(bool fit)
{
    mFitWidth = fit;
    if (fit)
        mFitHeight = false;
}

void SmartComponent::FitHeightToText(const std::string& text, int extra)
{
    const juce::Font font = GetTextDrawable().GetFont();
    float t = font.getHeight();
    if (!text.empty())
    {
        juce::AttributedString s;
        s.append(juce::String(text), font);
        juce::TextLayout layout;
        layout.createLayout(s, static_cast<float>(std::max(getWidth(), 1)));
        t = layout.getHeight();
    }
    const int h = extra + static_cast<int>(std::ceil(t)) + 2 * static_cast<int>(mTextMargin);
    if (auto* parent = findParentComponentOfClass<SmartComponent>())
        parent->PlaceChild(this, getX(), getY(), getWidth(), h);
    SetComponentHeight(h);
}

void SmartComponent::FitWidthToText()
{
    const juce::Font font = GetTextDrawable().GetFont();
    const int w = static_cast<int>(std::ceil(font.getStringWidthFloat(juce::String(" " + GetText() + " ")))) +
                  2 * static_cast<int>(mTextMargin);
    if (auto* parent = findParentComponentOfClass<SmartComponent>())
        parent->PlaceChild(this, getX(), getY(), w, getHeight());
    SetComponentWidth(w);
}

void SmartComponent::SetDrawableColour(uint32_t colour)
{
    mDrawableColour = colour;
    repaint();
}

// ------------------------------------------------------------ state looks

StateDrawables& SmartComponent::AddState(const std::string& name)
{
    auto& slot = mStates[name];
    if (!slot)
        slot = std::make_unique<StateDrawables>(*this);
    return *slot;
}

StateDrawables* SmartComponent::GetState(const std::string& name)
{
    const auto it = mStates.find(name);
    return it == mStates.end() ? nullptr : it->second.get();
}

void SmartComponent::SetCurrentState(const std::string& name)
{
    if (name == mCurrentState)
        return;
    mCurrentState = name;
    repaint();
}

bool SmartComponent::IsDisabledLook() const
{
    return !isEnabled();
}

bool SmartComponent::IsHovered() const
{
    return isMouseOver(false) || mPressedByKey;
}

ShapeDescription SmartComponent::GetOutline(std::optional<juce::Rectangle<float>> r) const
{
    const ADrawable& current = GetCurrentDrawable();
    if (&current == static_cast<const ADrawable*>(this))
        return ADrawable::GetOutline(r);
    return current.GetOutline(r);
}

ShapeDescription SmartComponent::GetInnerOutline() const
{
    const ADrawable& current = GetCurrentDrawable();
    if (&current == static_cast<const ADrawable*>(this))
        return ADrawable::GetInnerOutline();
    return current.GetInnerOutline();
}

ADrawable& SmartComponent::GetCurrentDrawable()
{
    return const_cast<ADrawable&>(static_cast<const SmartComponent*>(this)->GetCurrentDrawable());
}

const ADrawable& SmartComponent::GetCurrentDrawable() const
{
    if (!mCurrentState.empty())
    {
        const auto it = mStates.find(mCurrentState);
        if (it != mStates.end())
        {
            if (IsDisabledLook())
                return it->second->disabled;
            if (IsHovered())
                return it->second->hover;
            return it->second->normal;
        }
    }
    if (IsDisabledLook())
        return mDisabled;
    if (IsHovered())
        return mHover;
    return *this;
}

// ------------------------------------------------------------ images

bool SmartComponent::SetImage(const std::string& key, const std::string& path, bool flag)
{
    if (path.empty())
        return false;
    if (path == kNoImage)
    {
        mImages[key] = kNoImage;
        return true;
    }
    std::string cacheKey;
    if (!KorvaneImageManager::GetInstance().LoadImage(path, cacheKey, false, flag))
        return false;
    mImages[key] = cacheKey;
    return true;
}

bool SmartComponent::ReloadImage(const std::string& key, const std::string& path)
{
    if (path.empty())
        return false;
    auto& manager = KorvaneImageManager::GetInstance();
    std::string cacheKey;
    // A strip may be a file of its own or separate frame files.
    if (!manager.LoadImage(path, cacheKey, true, true))
        return false;
    manager.ReloadImageStrip(cacheKey);
    // An image decoded before is decoded again; a new one when first drawn.
    if (manager.GetCachedImage(cacheKey).isValid())
        manager.ReloadImage(cacheKey);
    mImages[key] = cacheKey;
    return true;
}

juce::Image SmartComponent::GetImage(const std::string& key) const
{
    const auto it = mImages.find(key);
    if (it == mImages.end() || it->second == kNoImage)
        return {};
    auto& manager = KorvaneImageManager::GetInstance();
    const juce::Image& cached = manager.GetCachedImage(it->second);
    if (cached.isValid())
        return cached;
    manager.ReloadImage(it->second);
    return manager.GetCachedImage(it->second);
}

bool SmartComponent::GetImageSize(const std::string& key, int& w, int& h) const
{
    const auto it = mImages.find(key);
    if (it == mImages.end() || it->second == kNoImage)
        return false;
    auto& manager = KorvaneImageManager::GetInstance();
    return manager.GetImageSize(manager.ResolveImagePath(it->second), w, h, true);
}

bool SmartComponent::GetFrameSize(const std::string& key, int index, int& w, int& h) const
{
    const auto it = mImages.find(key);
    if (it == mImages.end() || it->second == kNoImage)
        return false;
    return KorvaneImageManager::GetInstance().GetStripFrameSize(it->second, static_cast<uint32_t>(index), w, h);
}

juce::Image SmartComponent::GetImageFromStrip(const std::string& key, int index) const
{
    const auto it = mImages.find(key);
    if (it == mImages.end() || it->second == kNoImage)
        return {};
    return KorvaneImageManager::GetInstance().GetImageFromStrip(it->second, static_cast<uint32_t>(index));
}

std::string SmartComponent::GetImagePath(const std::string& key) const
{
    const auto it = mImages.find(key);
    return it == mImages.end() ? std::string() : it->second;
}

bool SmartComponent::SetStateImages(const std::string& path)
{
    // The hover look is only bound over a background that could be bound.
    return SetImage("bg-image", path) && SetImage("bg-image-hover", path);
}

std::string SmartComponent::GetCurrentImageKey() const
{
    if (IsDisabledLook() && HasImage("disable-bg-image"))
        return "disable-bg-image";
    if (IsHovered() && HasImage("bg-image-hover"))
        return "bg-image-hover";
    return "bg-image";
}

void SmartComponent::SetPrerenderedImage(const juce::Image& image)
{
    mPrerendered = image;
    repaint();
}

void SmartComponent::AddExtraDrawable(std::unique_ptr<IDrawable> drawable)
{
    if (!drawable)
        return;
    drawable->SetRepaintHandler(this);
    drawable->SetRootContext(GetRootContext());
    mExtraDrawables.push_back(std::move(drawable));
}

std::vector<std::unique_ptr<IDrawable>> SmartComponent::TakeExtraDrawables()
{
    std::vector<std::unique_ptr<IDrawable>> taken;
    taken.swap(mExtraDrawables);
    for (auto& d : taken)
        d->SetRepaintHandler(nullptr);
    repaint();
    return taken;
}

// ------------------------------------------------------------ painting

juce::Rectangle<int> SmartComponent::ExcludedArea() const
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    return {static_cast<int>(W * mExcludedRegion.getX()), static_cast<int>(H * mExcludedRegion.getY()),
            static_cast<int>(mExcludedRegion.getWidth() * W), static_cast<int>(mExcludedRegion.getHeight() * H)};
}

void SmartComponent::CopyAncestorSnapshotFlag()
{
    const auto* ancestor = findParentComponentOfClass<SmartComponent>();
    mAncestorUsesSnapshot = ancestor != nullptr && ancestor->IsDrawnFromSnapshot();
}

void SmartComponent::ClipToAncestorPaths(juce::Graphics& g)
{
    for (auto* a = findParentComponentOfClass<SmartComponent>(); a != nullptr;
         a = a->findParentComponentOfClass<SmartComponent>())
        if (auto path = a->GetClipPath())
        {
            const auto offset = getLocalPoint(a, juce::Point<int>());
            g.reduceClipRegion(*path, juce::AffineTransform::translation(offset.toFloat()));
        }
}

void SmartComponent::paint(juce::Graphics& g)
{
    Guard("paint", [&] {
        RefreshSnapshotBeforePaint();
        ClipToAncestorPaths(g);
        if (auto own = GetClipPath())
            g.reduceClipRegion(*own);
        const bool excluded = mExcludedRegion.getWidth() > 0 && mExcludedRegion.getHeight() > 0;
        if (excluded)
        {
            g.saveState();
            g.excludeClipRegion(ExcludedArea());
        }
        CopyAncestorSnapshotFlag();
        if (mUseSnapshot)
        {
            g.drawImage(mSnapshot, getLocalBounds().toFloat());
        }
        else if (!mAncestorUsesSnapshot)
        {
            mSnapshot = juce::Image();
            PaintEffects(g, IComponentFX::kBelowContent);
            PaintBeforeContent();
            PaintContent(g);
            PaintEffects(g, IComponentFX::kAboveContent);
        }
        if (excluded)
            g.restoreState();
        if (!mUseSnapshot && !mAncestorUsesSnapshot)
            PaintExtendedChildren(g);
    });
}

// Children whose painting reaches beyond their bounds are painted here, in
// the parent, with their own area left out, so the part outside (a glow, a
// shadow) shows under the siblings that come after them.
void SmartComponent::PaintExtendedChildren(juce::Graphics& g)
{
    for (auto* c : getChildren())
    {
        auto* child = dynamic_cast<SmartComponent*>(c);
        if (child == nullptr || !child->isVisible())
            continue;
        const auto paintBounds = child->GetPaintBounds();
        if (child->getBounds().contains(paintBounds))
            continue;
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(paintBounds);
        g.excludeClipRegion(child->getBounds());
        g.setOrigin(child->getPosition());
        child->PaintEffects(g, IComponentFX::kBelowContent);
        child->PaintContent(g);
        child->PaintEffects(g, IComponentFX::kAboveContent);
    }
}

void SmartComponent::paintOverChildren(juce::Graphics& g)
{
    if (mUseSnapshot)
        return;
    Guard("paintOverChildren", [&] {
        ClipToAncestorPaths(g);
        const bool excluded = mExcludedRegion.getWidth() > 0 && mExcludedRegion.getHeight() > 0;
        if (excluded)
        {
            g.saveState();
            g.excludeClipRegion(ExcludedArea());
        }
        if (!mAncestorUsesSnapshot)
            PaintDebugBounds(g);
        if (excluded)
            g.restoreState();
        if (mEffects && !mAncestorUsesSnapshot)
            PaintEffects(g, IComponentFX::kOverChildren);
    });
}

void SmartComponent::PaintImage(juce::Graphics& g, const ADrawable& d)
{
    const float s = GetScaleFactor();
    const float px = 2.0f * s * mImageMarginX, py = 2.0f * s * mImageMarginY;
    const juce::Rectangle<float> area(px, py, std::max(static_cast<float>(getWidth()) - 2 * px, 0.0f),
                                      std::max(static_cast<float>(getHeight()) - 2 * py, 0.0f));
    const std::string key = GetCurrentImageKey();
    const std::string path = GetImagePath(key);
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0)
    {
        if (juce::Drawable* svg = KorvaneImageManager::GetInstance().GetDrawable(path))
        {
            const juce::Colour colour = d.GetTextDrawable().GetTextColour();
            svg->replaceColour(juce::Colour(0xFF000000), colour);
            svg->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
            svg->replaceColour(colour, juce::Colour(0xFF000000));
        }
        return;
    }
    const juce::Image image = GetImage(key);
    if (!image.isValid())
        return;
    juce::Graphics::ScopedSaveState state(g);
    if (mClipImageToShape && d.GetRoundedCorners() != 0 && d.GetScaledCornerSize() > 0)
        g.reduceClipRegion(d.GetOutline().ToPath());
    g.drawImage(image, area, juce::RectanglePlacement::stretchToFit);
}

void SmartComponent::PaintContent(juce::Graphics& g)
{
    if (mPrerendered.isValid())
    {
        g.drawImage(mPrerendered, getLocalBounds().toFloat());
        return;
    }
    ADrawable& d = GetCurrentDrawable();
    d.FillBackground(g);
    PaintImage(g, d);
    if (mDrawNoise && HasImage("bg-noise-texture"))
    {
        const juce::Image noise = GetImage("bg-noise-texture");
        if (noise.isValid())
        {
            juce::Graphics::ScopedSaveState state(g);
            if (d.GetRoundedCorners() != 0 && d.GetScaledCornerSize() > 0)
                g.reduceClipRegion(d.GetOutline().ToPath());
            g.setTiledImageFill(noise, 0, 0, mNoiseOpacity);
            g.fillRect(getLocalBounds());
        }
    }
    d.DrawBorder(g);
    if ((mDebugFlags & 1u) != 0 && getName() != "RootWindow")
    {
        g.setColour(juce::Colours::red);
        g.drawRect(getLocalBounds(), 1);
        g.drawText(getName(), getLocalBounds(), juce::Justification::centred);
    }
    if (mDrawableColour != kNoColour)
    {
        // A colour given by the widget replaces the text colour for this paint.
        const juce::Colour own = d.GetTextDrawable().GetTextColour();
        d.GetTextDrawable().SetRepaintHandler(nullptr);
        d.SetTextColour(juce::Colour(mDrawableColour | 0xFF000000u));
        d.DrawText(g);
        d.SetTextColour(own);
        d.GetTextDrawable().SetRepaintHandler(d.GetRepaintHandler());
    }
    else
    {
        d.DrawText(g);
    }
    for (auto& extra : mExtraDrawables)
        extra->Draw(g);
    d.FillForeground(g);
    PaintContentOverlay(g);
}

void SmartComponent::PaintDisabledOverlay(juce::Graphics& g)
{
    if (!IsDisabledLook() || mDisabledOverlay == kNoColour)
        return;
    g.setColour(juce::Colour(mDisabledOverlay));
    g.fillPath(GetOutline().ToPath());
}

void SmartComponent::PaintDebugBounds(juce::Graphics& g)
{
    if (!mDebugHighlight && !mDebugOutline)
        return;
    const juce::Path outline = GetOutline().ToPath();
    if (mDebugHighlight)
    {
        g.setColour(juce::Colour(0x33FF0000));
        g.fillPath(outline);
        g.setColour(juce::Colour(0xFFFF0000));
        g.strokePath(outline, juce::PathStrokeType(3.0f));
    }
    if (mDebugOutline)
    {
        const juce::Colour bg = GetBackground().GetColour();
        g.setColour(bg.getAlpha() == 0 ? juce::Colour(0xFFFFFF00) : bg.contrasting(1.0f));
        g.strokePath(outline, juce::PathStrokeType(3.0f));
    }
}

juce::Rectangle<int> SmartComponent::GetPaintBounds() const
{
    juce::Rectangle<int> r = getBounds();
    if (mExtendedPaintBounds.getWidth() > 0 && mExtendedPaintBounds.getHeight() > 0)
    {
        const double W = getWidth(), H = getHeight();
        r = {getX() + static_cast<int>(W * mExtendedPaintBounds.getX()),
             getY() + static_cast<int>(H * mExtendedPaintBounds.getY()),
             static_cast<int>(mExtendedPaintBounds.getWidth() * W),
             static_cast<int>(mExtendedPaintBounds.getHeight() * H)};
    }
    if (mEffects)
        r = mEffects->UniteBounds(r);
    const auto extra = GetExtraPaintBounds();
    if (!extra.isEmpty())
        r = r.getUnion(extra);
    return r;
}

std::optional<juce::Path> SmartComponent::GetClipPath() const
{
    if (!mClipChildren)
        return std::nullopt;
    const ADrawable& d = GetCurrentDrawable();
    return mClipInsideBorders ? d.GetInnerOutline().ToPath() : d.GetOutline().ToPath();
}

void SmartComponent::RepaintPaintBounds()
{
    const auto bounds = GetPaintBounds();
    if (auto* parent = getParentComponent(); parent != nullptr && !getBounds().contains(bounds))
        parent->repaint(bounds);
    else
        repaint();
}

void SmartComponent::Repaint(const IDrawable& drawable)
{
    const ADrawable& current = GetCurrentDrawable();
    bool shown = &drawable == &current || &drawable == &current.GetBackground() ||
                 &drawable == &current.GetBorder() || &drawable == &current.GetTextDrawable() ||
                 &drawable == &current.GetForeground();
    for (const auto& extra : mExtraDrawables)
        shown = shown || &drawable == extra.get();
    if (!shown)
        return;
    repaint(drawable.GetLocalBounds().getSmallestIntegerContainer());
}

// ------------------------------------------------------------ popup position

void SmartComponent::SetPopupPosition(const std::string& text, const std::string& title)
{
    if (text.empty())
        return;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start)
            parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (parts.size() != 2)
        throw CException("Poupup position must be defined as a string \"x,y\" for component " + title,
                         "jucekorvanelib/src/DeclarativeUI/SmartComponent", __LINE__);
    int xy[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const std::string& part = parts[static_cast<std::size_t>(i)];
        const long value = IsInteger(part) ? std::strtol(part.c_str(), nullptr, 10) : LONG_MAX;
        if (value < INT_MIN || value > INT_MAX)
            throw CException("x and y position for popup must be integers for component " + title,
                             "jucekorvanelib/src/DeclarativeUI/SmartComponent", __LINE__);
        xy[i] = static_cast<int>(value);
    }
    mPopupPosition = {xy[0], xy[1]};
}

// ------------------------------------------------------------ debug

std::string SmartComponent::DumpForDebug(int mouseX, int mouseY) const
{
    std::string text = "Component " + GetName() + " (x:" + std::to_string(mouseX) + ",y:" + std::to_string(mouseY) +
                       ")(w:" + std::to_string(getWidth()) + ",h:" + std::to_string(getHeight()) + ")";
    if (auto* parent = getParentComponent())
        text += " Parent " + parent->getName().toStdString() + " (w:" + std::to_string(parent->getWidth()) +
                ",h:" + std::to_string(parent->getHeight()) + ")";
    return text;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
