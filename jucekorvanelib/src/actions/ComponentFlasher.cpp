#include "jucekorvanelib/actions/ComponentFlasher.h"

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/actions/ImageStripAnimation.h"
#include "basictools/CException.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kComponentFlasherSource = "jucekorvanelib/src/actions/ComponentFlasher";

// Steps of a duration at the refresh rate, in unsigned arithmetic.
int32_t StepsOf(int32_t refreshRate, int32_t ms)
{
    return static_cast<int32_t>(static_cast<uint32_t>(refreshRate) * static_cast<uint32_t>(ms) / 1000u);
}

}  // namespace

ISmartComponentListener* ComponentFlasher::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    ComponentFlasherAttributes a;
    a.refreshRate = static_cast<int32_t>(Actions::StyledNumber(node, style, "refresh-rate", shared).value_or(20.0));
    // The timer interval is 1000 / refresh rate: a rate of 0 or less has none.
    if (a.refreshRate <= 0)
        throw CException("[ComponentFlasher] Invalid refresh-rate " + std::to_string(a.refreshRate) +
                             " in component-flasher " + title + ": it must be above 0",
                         kComponentFlasherSource, __LINE__);
    const auto ms = [&](const char* name, double def) {
        return static_cast<int32_t>(Actions::StyledNumber(node, style, name, shared).value_or(def));
    };
    a.fadeInSteps = StepsOf(a.refreshRate, ms("fade-in", 0.0));
    a.fadeOutSteps = std::max(1, StepsOf(a.refreshRate, ms("fade-out", 1000.0)));
    a.holdSteps = StepsOf(a.refreshRate, ms("hold", 0.0));
    const juce::Colour flash = AColour::GetColourAttribute("flash-color", node, nullptr, juce::Colour(0xFFFFFFFFu), shared);
    a.alpha = flash.getFloatAlpha();
    a.colour = flash.withAlpha(static_cast<uint8_t>(255));
    a.refreshCompColorOnFlash = GetBoolAttribute("refresh-comp-color-on-flash", node, style, true,
                                                 shared.mNumericConstants);

    auto flasher = std::make_unique<ComponentFlasher>(title, a);
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        if (DeclarativeUI::NodeNameOf(child) != "smartcomponent")
            continue;
        const auto name = Actions::OwnText(child, "title", shared);
        if (!name)
            throw CException("Attribute (title) required not defined", kComponentFlasherSource, __LINE__);
        SmartComponent* component = Actions::FindComponent(shared, *name);
        if (component == nullptr)
            throw CException("[ComponentFlasher] Unknown component " + *name, kComponentFlasherSource, __LINE__);
        const auto type = Actions::OwnText(child, "flash-type", shared);
        if (!type)
            throw CException("Attribute (flash-type) required not defined", kComponentFlasherSource, __LINE__);
        const auto& table = component->GetAttributeDescriptions().descriptions;
        const auto it = table.find(*type);
        if (it == table.end())
            throw CException("[ComponentFlasher] Unknown flash-type in component-flasher " + title + ": " + *type,
                             kComponentFlasherSource, __LINE__);
        if (it->second.type != AttributeType::Colour || (it->second.flags & AttributeDescription::ReadOnly) != 0)
            throw CException("[ComponentFlasher] Attribute " + *type + " for SmartComponent " +
                                 component->GetComponentName() + " is not a color or is read only",
                             kComponentFlasherSource, __LINE__);
        const juce::Colour colour =
            AColour::GetColourAttribute("flash-color", child, nullptr, juce::Colour(kMarkerColour), shared);
        flasher->AddComponent(component, *type, colour);
    }
    return flasher.release();
}

ComponentFlasher::ComponentFlasher(const std::string& title, const ComponentFlasherAttributes& attributes)
    : ISmartComponentListener(title), ComponentFlasherAttributes(attributes)
{
    if (refreshRate <= 0)
        refreshRate = 20;
    fadeOutSteps = std::max(1, fadeOutSteps);
    RegisterSlot<void()>("FlashComponents", [this] { FlashAll(); });
    RegisterSlot<void(int)>("FlashComponentsInt", [this](int) { FlashAll(); });
    RegisterSlot<void()>("FinishFlash", [this] { FinishFlash(); });
}

ComponentFlasher::~ComponentFlasher()
{
    stopTimer();
}

juce::Colour ComponentFlasher::ReadColour(const SmartComponent* component, const std::string& attribute)
{
    return static_cast<juce::Colour>(component->GetAttribute(attribute));
}

void ComponentFlasher::AddComponent(SmartComponent* component, const std::string& attribute, juce::Colour colour)
{
    if (component == nullptr)
        return;
    FlashEntry& entry = mEntries[component];
    entry.attribute = attribute;
    if (colour.getARGB() == kMarkerColour) {
        entry.target = this->colour;
        entry.targetAlpha = alpha;
    } else {
        entry.targetAlpha = colour.getFloatAlpha();
        entry.target = colour.withAlpha(static_cast<uint8_t>(255));
    }
    entry.base = entry.current = ReadColour(component, attribute);
    entry.active = false;
    component->AddListener(this);
}

float ComponentFlasher::Fraction(const FlashEntry& entry) const
{
    float x = entry.targetAlpha;
    if (mPhase == kFadeIn && fadeInSteps != 0)
        x *= static_cast<float>(mStep) / static_cast<float>(fadeInSteps);
    else if (mPhase == kFadeOut)
        x *= static_cast<float>(mStep) / static_cast<float>(fadeOutSteps);
    return x;
}

void ComponentFlasher::WriteBlend(SmartComponent* component, FlashEntry& entry, float x)
{
    entry.current = entry.base.interpolatedWith(entry.target, x);
    component->SetAttribute(entry.attribute, AttributeValue(entry.current));
    component->repaint();
}

void ComponentFlasher::StartPhase()
{
    if (fadeInSteps != 0) {
        mPhase = kFadeIn;
        mStep = 0;
    } else if (holdSteps != 0) {
        mPhase = kHold;
        mStep = 0;
    } else {
        mPhase = kFadeOut;
        mStep = fadeOutSteps;
    }
}

void ComponentFlasher::FlashAll()
{
    FinishFlash();
    StartPhase();
    for (auto& [component, entry] : mEntries) {
        if (refreshCompColorOnFlash)
            entry.base = ReadColour(component, entry.attribute);
        WriteBlend(component, entry, Fraction(entry));
        entry.active = true;
    }
    startTimer(1000 / refreshRate);
}

void ComponentFlasher::FlashComponent(SmartComponent* component)
{
    const auto it = mEntries.find(component);
    if (it == mEntries.end())
        return;
    FinishFlash();
    StartPhase();
    it->second.base = ReadColour(component, it->second.attribute);
    WriteBlend(component, it->second, Fraction(it->second));
    it->second.active = true;
    startTimer(1000 / refreshRate);
}

void ComponentFlasher::FinishFlash()
{
    stopTimer();
    mStep = 0;
    for (auto& [component, entry] : mEntries) {
        if (!entry.active)
            continue;
        entry.current = entry.base;
        component->SetAttribute(entry.attribute, AttributeValue(entry.base));
        component->repaint();
    }
}

void ComponentFlasher::timerCallback()
{
    if (mPhase == kFadeIn && mStep >= fadeInSteps) {
        mPhase = kHold;
        mStep = 0;
    }
    if (mPhase == kHold && mStep >= holdSteps) {
        mPhase = kFadeOut;
        mStep = fadeOutSteps;
    }
    if (mPhase == kFadeOut) {
        if (mStep == 0) {
            stopTimer();
            return;
        }
        --mStep;
    } else {
        ++mStep;
    }
    for (auto& [component, entry] : mEntries) {
        if (!entry.active)
            continue;
        if (ReadColour(component, entry.attribute) != entry.current) {
            // Someone else set the colour meanwhile: it stays, the flash ends here.
            entry.active = false;
            continue;
        }
        WriteBlend(component, entry, Fraction(entry));
        if (mPhase == kFadeOut && mStep == 0)
            entry.active = false;
    }
}

void ComponentFlasher::onSmartComponentDeleted(SmartComponent* component)
{
    mEntries.erase(component);
}

}  // namespace Korvane::JuceKorvaneLib
