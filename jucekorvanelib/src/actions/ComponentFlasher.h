#pragma once
// Flashes components: one colour attribute of each registered component is
// blended toward a flash colour, held, and faded back to the component's own
// colour, one step per timer tick.
#include <cstdint>
#include <map>
#include <string>

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

struct ComponentFlasherAttributes
{
    juce::Colour colour{0xFFFFFFFFu};
    float alpha = 1.0f;
    int32_t fadeInSteps = 0;
    int32_t holdSteps = 0;
    int32_t fadeOutSteps = 20;
    int32_t refreshRate = 20;
    bool refreshCompColorOnFlash = true;
};

class ComponentFlasher : public ISmartComponentListener,
                         public Slots,
                         public juce::Timer,
                         public ComponentFlasherAttributes
{
public:
    enum Phase : int32_t
    {
        kFadeIn = 0,
        kHold = 1,
        kFadeOut = 2,
    };

    struct FlashEntry
    {
        std::string attribute;
        juce::Colour target;
        float targetAlpha = 1.0f;
        juce::Colour base;
        juce::Colour current;
        bool active = false;
    };

    // A colour with alpha 0 and white components: "take the flasher's own
    // colour and alpha".
    static constexpr uint32_t kMarkerColour = 0x00FFFFFFu;

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    ComponentFlasher(const std::string& title, const ComponentFlasherAttributes& attributes);
    ~ComponentFlasher() override;

    void AddComponent(SmartComponent* component, const std::string& attribute, juce::Colour colour);
    void FlashAll();
    void FlashComponent(SmartComponent* component);
    void FinishFlash();

    void onSmartComponentDeleted(SmartComponent* component) override;
    void timerCallback() override;

    int32_t GetStep() const { return mStep; }
    int32_t GetPhase() const { return mPhase; }
    const std::map<SmartComponent*, FlashEntry>& GetEntries() const { return mEntries; }

private:
    void StartPhase();
    float Fraction(const FlashEntry& entry) const;
    void WriteBlend(SmartComponent* component, FlashEntry& entry, float x);
    static juce::Colour ReadColour(const SmartComponent* component, const std::string& attribute);

    int32_t mStep = 0;
    int32_t mPhase = kFadeOut;
    std::map<SmartComponent*, FlashEntry> mEntries;
};

}  // namespace Korvane::JuceKorvaneLib
