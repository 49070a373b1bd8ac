#pragma once
// The end points of the patch cables: an input jack stands for a discrete
// parameter whose step names the connected source, an output jack for one
// source (one value of those parameters). The jacks hold data and draw at
// most a ring; the cable manager finds them by name, listens to their mouse
// events and draws the cables. The stackable variants count the cables
// stacked on them.
#include <cstdint>
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class CableInput : public DeclarativeUI::SmartComponent
{
public:
    explicit CableInput(const std::string& name, int paramId = -1) : SmartComponent(name), mParamId(paramId) {}
    // "cableinput".
    static CableInput* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    int GetParamId() const { return mParamId; }
    int GetNoneIndex() const { return mNoneIndex; }
    int GetBypassIndex() const { return mBypassIndex; }
    void SetNoneIndex(int index) { mNoneIndex = index; }
    void SetBypassIndex(int index) { mBypassIndex = index; }

protected:
    // The plain jack's own attributes ("none-index", "bypass-index").
    void ReadIndexes(const XmlNode* node, const XmlNode* style);

    int mParamId = -1;
    int mNoneIndex = -1;
    int mBypassIndex = -1;
};

class CableOutput : public DeclarativeUI::SmartComponent
{
public:
    CableOutput(const std::string& name, const std::string& target) : SmartComponent(name), mTarget(target) {}
    // "cableoutput".
    static CableOutput* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    const std::string& GetTarget() const { return mTarget; }
    juce::Colour GetCableColour() const { return mCableColour; }
    void SetCableColour(juce::Colour c) { mCableColour = c; }

protected:
    void ReadCableColour(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared);

    std::string mTarget;
    juce::Colour mCableColour{0x00000000u};
};

// A jack that holds a place count. Shown and emphasised are set by the
// manager and read by the drawing.
class IStackableCableIO
{
public:
    virtual int TakePlace() = 0;
    virtual void ReleasePlace() = 0;
    virtual bool HasFreePlace() const = 0;
    virtual int GetPlaceCount() const = 0;

    bool mShown = false;
    bool mEmphasised = false;

protected:
    ~IStackableCableIO() = default;
};

// The ring of a stackable jack: diameter 2/3 of the smaller side, stroked
// 0.08 of it thick in the highlight colour (lighter and thicker when
// emphasised); nothing unless shown.
void PaintStackRing(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour highlight, bool emphasised);

class StackableCableInput : public CableInput, public IStackableCableIO
{
public:
    StackableCableInput(const std::string& name, int paramId, int secondParamId);
    // "stackable_cableinput".
    static StackableCableInput* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    int TakePlace() override
    {
        mFree = false;
        return 0;
    }
    void ReleasePlace() override { mFree = true; }
    bool HasFreePlace() const override { return mFree; }
    int GetPlaceCount() const override { return mFree ? 0 : 1; }

    int GetSecondParamId() const { return mSecondParamId; }
    juce::Colour GetHighlightColour() const { return mHighlight; }
    void SetHighlightColour(juce::Colour c)
    {
        mHighlight = c;
        repaint();
    }
    void PaintContent(juce::Graphics& g) override;

private:
    bool mFree = true;
    int mSecondParamId = -1;
    juce::Colour mHighlight;
};

class StackableCableOutput : public CableOutput, public IStackableCableIO
{
public:
    StackableCableOutput(const std::string& name, const std::string& target, int stackMax);
    // "stackable_cableoutput".
    static StackableCableOutput* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    int TakePlace() override { return static_cast<int>(mCount++); }
    void ReleasePlace() override
    {
        if (mCount > 0)
            --mCount;
    }
    bool HasFreePlace() const override { return static_cast<int64_t>(mCount) < mStackMax; }
    int GetPlaceCount() const override { return static_cast<int>(mCount); }

    int GetStackMax() const { return mStackMax; }
    juce::Colour GetHighlightColour() const { return mHighlight; }
    void SetHighlightColour(juce::Colour c)
    {
        mHighlight = c;
        repaint();
    }
    void PaintContent(juce::Graphics& g) override;

private:
    uint32_t mCount = 0;
    int mStackMax = 1;
    juce::Colour mHighlight;
};

}  // namespace Korvane::JuceKorvaneLib
