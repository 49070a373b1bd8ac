/*
 * Shows the content record of a control either as a self-drawn bubble with a pointer or through a
 * template component taken in as a child. SetSource stores the control and its offsets,
 * ShowTemplate picks or clears the template, and SetContent fills in the text, sets the size and
 * calls Place. Place works in the parent's coordinates and settles the side, which PaintContent
 * reads to draw the pointer towards the control.
 */
#include "jucekorvanelib/widgets/help/TooltipComponent.h"

#include <algorithm>
#include <fstream>

#include "basictools/StringTools.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

TooltipComponent::TooltipComponent(const std::string& name) : OpenGLRenderedSmartComponent(name)
{
    GetCurrentDrawable().SetRoundedCorners(15);
    repaint();
    // Read once here, so a file created later affects only components constructed after it.
    mTooltipMode = ReadTooltipMode();
}

TooltipComponent::~TooltipComponent()
{
    stopTimer();
}

bool TooltipComponent::ReadTooltipMode()
{
    std::string programData;
    if (!Korvane::GetKnownFolderPath(Korvane::KnownFolderId::ProgramData, programData))
        return false;
    std::ifstream file(Korvane::Platform::ToNativePath(programData + "\\Korvane\\tooltipmode.txt"));
    // Only whether the file opens counts; its content is not read.
    return file.is_open();
}

void TooltipComponent::SetSource(DeclarativeUI::SmartComponent* source, float offsetXLeft, float offsetX,
                                 float offsetY, juce::Point<int> popupPosition, bool onLeft)
{
    // Kept as a plain pointer that later Place and SetContent calls follow, so it must be replaced
    // or cleared before the control is deleted.
    mSource = source;
    mOffsetXLeft = offsetXLeft;
    mOffsetX = offsetX;
    mOffsetY = offsetY;
    mPopupPosition = popupPosition;
    mOnLeft = onLeft;
    mSourceChanged = true;
    Place();
}

void TooltipComponent::ShowTemplate(DeclarativeUI::SmartComponent* t)
{
    // The weak pointer gives null once the template has been deleted, so there is nothing to hide
    // then.
    DeclarativeUI::SmartComponent* current = std::get<0>(mCurrentTemplate).getComponent();
    if (t != current && current != nullptr)
        current->setVisible(false);
    if (t == nullptr)
    {
        mCurrentTemplate = {};
        return;
    }
    const std::string name = t->getName().toStdString();
    auto it = mTemplates.find(name);
    if (it != mTemplates.end())
    {
        // Templates are cached by name, but another component may bear the same name, or the
        // cached one may be gone. Only the identical component reuses its entry; otherwise the
        // entry is dropped and the children are looked up again.
        if (std::get<0>(it->second).getComponent() == t)
        {
            mCurrentTemplate = it->second;
            t->setVisible(true);
            return;
        }
        mTemplates.erase(it);
    }
    // The text children are found by name: a template "tip" is searched for "tip_param_name" and
    // "tip_param_value". SetContent skips a child that was not found.
    Template entry{WeakComponent(t), WeakComponent(t->GetChild(name + "_param_name", true)),
                   WeakComponent(t->GetChild(name + "_param_value", true))};
    t->setVisible(true);
    addAndMakeVisible(t);
    mTemplates[name] = entry;
    mCurrentTemplate = entry;
}

void TooltipComponent::SetContent(const std::vector<TooltipContent>& records)
{
    if (records.empty())
        return;
    // The first highlighted record wins, else the first of the list; the others are not shown.
    auto found = std::find_if(records.begin(), records.end(), [](const TooltipContent& r) { return r.highlighted; });
    const TooltipContent& e = found != records.end() ? *found : records.front();
    const float scale = GetScaleFactor();

    if (DeclarativeUI::SmartComponent* templ = std::get<0>(mCurrentTemplate).getComponent())
    {
        // The size comes before Place, which centres and flips by the current width and height.
        setSize(templ->getWidth(), templ->getHeight());
        // As the children's own "SetText" slot does: their text-changed
        // signals follow and a child laid out to its text is resized.
        if (auto* nameChild = std::get<1>(mCurrentTemplate).getComponent())
            nameChild->SetText(e.displayName);
        if (auto* valueChild = std::get<2>(mCurrentTemplate).getComponent())
            valueChild->SetText(e.valueText);
        if (mSource != nullptr)
            mPopupPosition = mSource->GetPopupPosition();
        Place();
        // The bubble's own text and background are blanked so that only the template shows.
        GetCurrentDrawable().SetText("");
        GetCurrentDrawable().SetBackgroundColour(juce::Colour(0x00FFFFFFu));
        repaint();
        return;
    }

    ADrawable& d = GetCurrentDrawable();
    d.SetBackgroundColour(mDefaultBackgroundColour);
    // White, whether fully transparent or opaque, counts as no colour of its own and gives the
    // default.
    const juce::Colour textColour = e.colour == 0x00FFFFFFu || e.colour == 0xFFFFFFu
                                        ? mDefaultTextColour
                                        : juce::Colour(e.colour);
    d.SetTextColour(textColour);

    std::string text = e.valueText;
    if (mTooltipMode && !e.normalizedText.empty())
        text += " [" + e.paramName + ":" + e.normalizedText + "]";
    if (text == mText)
        return;

    // Uses the height of the previous bubble, as the new one is computed below. The first bubble
    // therefore gets a pointer of width 0.
    mArrowInset = mArrowWidth = mBubbleHeight / 3.0f;
    const juce::Font font = d.GetTextDrawable().GetFont();
    juce::AttributedString attributed;
    if (e.richText.getText().isNotEmpty())
    {
        attributed = e.richText;
        for (int i = 0; i < attributed.getNumAttributes(); ++i)
        {
            const auto& a = attributed.getAttribute(i);
            const juce::Range<int> range = a.range;
            // Runs left in the default font or in opaque black take the bubble's look, so a run
            // set to black on purpose is recoloured too.
            if (a.font == juce::Font())
                attributed.setFont(range, font);
            if (a.colour == juce::Colour(0xFF000000))
                attributed.setColour(range, textColour);
        }
    }
    else
    {
        attributed.append(juce::String::fromUTF8(text.c_str()), font, textColour);
    }
    attributed.setJustification(juce::Justification::horizontallyCentred);
    mLayout.createLayout(attributed, 10000.0f, 10000000.0f);

    mBubbleHeight = scale * 10.0f + mLayout.getHeight();
    // At least twice as wide as high, plus the pointer. With height 30, text width 100 and pointer
    // 10: max(60, 21 + 100) + 10 = 131.
    const float width = std::max(2.0f * mBubbleHeight, 0.7f * mBubbleHeight + mLayout.getWidth()) + mArrowWidth;
    setSize(static_cast<int>(width), static_cast<int>(mBubbleHeight));
    if (mSourceChanged)
    {
        // The first text for a new source tries the right side again. Later texts stay on the left
        // while they fit there, so the bubble does not change sides as its width varies.
        mOnLeft = false;
        mSourceChanged = false;
    }
    Place();
    d.SetScaledCornerSize(0.15f * mBubbleHeight);
    mShownText = text;
    d.SetText(text);
    repaint();
}

void TooltipComponent::Place()
{
    juce::Component* parent = getParentComponent();
    if (parent == nullptr)
        return;
    juce::Point<int> p;
    juce::Rectangle<int> s;
    if (mSource != nullptr)
    {
        p = parent->getLocalPoint(mSource, juce::Point<int>());
        // getBounds leaves out the component's own transform, so it is applied here. Only the size
        // of s is used below; the position comes from p.
        s = mSource->isTransformed() ? mSource->getBounds().transformedBy(mSource->getTransform())
                                     : mSource->getBounds();
    }
    const int w = getWidth(), h = getHeight();
    int x = 0, y = 0;
    const bool hasTemplate = std::get<0>(mCurrentTemplate).getComponent() != nullptr;
    if (!HasPopupPosition() || mSource == nullptr)
    {
        y = p.y + static_cast<int>(mOffsetY) + s.getHeight() / 2 - h / 2;
        // A source at x 20 with width 40 gives 65, and an offset of 1 puts the bubble at 66.
        const int right = s.getWidth() + p.x + 5;
        const int left = p.x - 5;
        if (mOnLeft)
        {
            // The left side is kept only if the bubble starts inside the parent. With left 15, no
            // offset and width 100, x would be -85, so it goes to the right.
            if (static_cast<int>(mOffsetXLeft) - w + left >= 0)
                x = static_cast<int>(mOffsetXLeft) - w + left;
            else
            {
                mOnLeft = false;
                x = static_cast<int>(mOffsetX) + right;
            }
        }
        else if (parent->getWidth() < static_cast<int>(mOffsetX) + right + w)
        {
            mOnLeft = true;
            x = static_cast<int>(mOffsetXLeft) - w + left;
        }
        else
        {
            mOnLeft = mSource != nullptr && mSource->mTooltipOnLeft;
            x = mOnLeft ? static_cast<int>(mOffsetXLeft) - w + right : static_cast<int>(mOffsetX) + right;
        }
    }
    else if (!hasTemplate)
    {
        const float scale = GetScaleFactor();
        // The popup position is relative to the source and unscaled, so it is scaled by hand
        // before the source's origin is added.
        x = static_cast<int>(static_cast<float>(mPopupPosition.x) * scale) + p.x;
        y = static_cast<int>(static_cast<float>(mPopupPosition.y) * scale) + p.y;
    }
    else
    {
        const juce::Point<int> q = parent->getLocalPoint(mSource, mPopupPosition);
        y = q.y - h / 2;
        x = parent->getWidth() < static_cast<int>(mOffsetX) + w + q.x
                ? q.x + static_cast<int>(mOffsetXLeft) - s.getWidth() - w
                : q.x + static_cast<int>(mOffsetX);
    }
    setBounds(x, y, w, h);
}

void TooltipComponent::PaintContent(juce::Graphics& g)
{
    if (std::get<0>(mCurrentTemplate).getComponent() != nullptr)
    {
        SmartComponent::PaintContent(g);
        return;
    }
    const float a = mArrowWidth, f = mArrowInset, h = mBubbleHeight;
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const ADrawable& d = GetCurrentDrawable();
    const float corner = d.GetScaledCornerSize();
    juce::Path path;
    if (!mOnLeft)
    {
        // The tip lies at half the height on the edge facing the control. With height 30 and inset
        // 10 the base runs from 10 to 20.
        path.addTriangle(0.0f, h / 2.0f, a, f, a, h - f);
        path.addRoundedRectangle(a, 0.0f, W - a, H, corner);
    }
    else
    {
        path.addRoundedRectangle(0.0f, 0.0f, W - a, H, corner);
        path.addTriangle(W, h / 2.0f, W - a, h - f, W - a, f);
    }
    g.setColour(d.GetBackground().GetColour());
    if (!g.isClipEmpty() && !path.isEmpty())
        g.fillPath(path);
    const float lw = mLayout.getWidth(), lh = mLayout.getHeight();
    // Centres the text in the body without the pointer: width 131, pointer 10 and text 100 leave
    // 10.5 on each side, so x is 20.5 with the pointer on the left edge.
    const float x = (W - a - lw) / 2.0f + (mOnLeft ? 0.0f : a);
    mLayout.draw(g, {x, (H - lh) / 2.0f, lw, lh});
}

}  // namespace Korvane::JuceKorvaneLib
