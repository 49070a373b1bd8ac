/*
 * Reads audio from bound feedback streams, analyses it and draws one spectrum curve for each
 * channel over a dB and frequency grid. A tick leads to Pull, which feeds the streams to
 * mAnalysis; HandOver then copies levels, grid and visibility under mDisplayMutex, and the OpenGL
 * pass draws from that copy without touching mAnalysis. Streams are bound in UpdateViewFromModel
 * through mLookup, and a changed sample rate must reconfigure the analysis before samples are
 * read. Lines and curves are drawn with OpenGL, while PaintContent writes the text labels, so both
 * have to compute the same positions. mDisplayMutex is not recursive: GetGridRange, HandOver,
 * SetChannelColour and DrawChannel take it themselves and must be called without it.
 */
#include "jucekorvanelib/widgets/spectrum/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_opengl/juce_opengl.h>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;
namespace SM = SpectrumMath;

namespace {

constexpr const char* kSource = "jucekorvanelib/src/widgets/spectrum/Spectrum.cpp";
constexpr float kMaxFloat = 3.4028235e38f;
// About 1/255, which maps a colour byte to OpenGL's 0 to 1 range: 255 becomes 1.0 and 51 becomes
// 0.2.
constexpr float kByte = 0.003921569f;

// Sets the current OpenGL colour from a packed ARGB value; alphaScale fades the alpha alone and
// leaves red, green and blue as they are.
void GlColour(uint32_t argb, float alphaScale = 1.0f)
{
    const juce::Colour c(argb);
    juce::gl::glColor4f(c.getRed() * kByte, c.getGreen() * kByte, c.getBlue() * kByte,
                        c.getAlpha() * kByte * alphaScale);
}

// Strips blanks, tabs and line ends from both ends and keeps those inside the text.
std::string Trimmed(const std::string& text)
{
    const auto b = text.find_first_not_of(" \t\r\n");
    // Blank text has to leave here, because substr throws when it is given npos as its start.
    if (b == std::string::npos)
        return {};
    const auto e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

}  // namespace

// Streams are resolved through the lookup, so a new one makes every channel bind again; passing
// null is how Pull comes to treat bound streams as gone.
void Spectrum::SetFeedbackStreamLookup(DeclarativeUI::IFeedbackStreamLookup* lookup)
{
    mLookup = lookup;
    for (int id : mIds)
        UpdateViewFromModel(id);
}

// ------------------------------------------------------------------ creation

Spectrum* Spectrum::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const DeclarativeUI::ParametersAttributes attributes = DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    if (attributes.mainId == -1)
        throw CException(title + ": Stream parameter ID is mandatory.", kSource, __LINE__);
    const XmlNode* style = shared.GetStyle(node);
    const float order =
        GetAttributeValue<float>("alpha-mapping-order", node, style, 4.0f, shared.mNumericConstants, kMaxFloat);
    // The order is checked before anything is built, so a bad element leaves no component behind.
    if (order == 0.0f)
        throw CException(title + ": Exponential mapping can't have 0 order (not defined)", kSource, __LINE__);
    // With no list, or a list of one, the main ID is the single stream; a longer list is taken
    // whole and in its order, which fixes the channel numbers.
    const std::vector<int> ids =
        attributes.ids.size() <= 1 ? std::vector<int>{attributes.mainId} : std::vector<int>(attributes.ids.begin(), attributes.ids.end());
    auto spectrum = std::make_unique<Spectrum>(title, shared.mControllerGenerator, ids, order);
    // The attributes are read after construction, so an override in a derived class can take part.
    // If reading throws, the unique_ptr frees the component.
    spectrum->ReadSpectrumAttributes(node, title, shared, ids.size());
    // Ownership passes to the caller.
    return spectrum.release();
}

// Treats every ID as a stream, so the spectrum has as many channels as IDs.
Spectrum::Spectrum(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<int>& ids, float alphaMappingOrder)
    : Spectrum(title, generator, ids, ids.size(), alphaMappingOrder)
{
}

// Only the first streamCount IDs become channels; the others are still registered with the
// controller, so a derived class can append control parameters. With 9 IDs and a count of 2, mIds
// holds the first two. The count is capped at the list's length to keep the iterator in range.
Spectrum::Spectrum(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<int>& allIds, std::size_t streamCount, float alphaMappingOrder)
    : SmartComponent(title), IViewControlled(generator, allIds, this),
      mIds(allIds.begin(), allIds.begin() + static_cast<std::ptrdiff_t>(std::min(streamCount, allIds.size()))),
      mChannels(mIds.size()), mAlphaOrder(alphaMappingOrder)
{
    SetOpenGLRendered(true);
    const std::vector<int>& ids = mIds;
    // The upper limit matches the fixed-size bitsets that hold one bit per channel; the lower one
    // lets Pull use the first channel without asking whether there is one.
    if (ids.empty() || ids.size() > kMaxChannels)
        throw CException(title + ": a spectrum shows 1 to " + std::to_string(kMaxChannels) + " streams, not " +
                             std::to_string(ids.size()) + ".",
                         kSource, __LINE__);
    for (int id : ids) {
        DeclarativeUI::IParameterController* c = GetParameterController(id);
        // A null controller is reported by its number, since it has no name to give.
        if (c == nullptr || !c->IsData())
            throw CException("Spectrum : " + (c ? c->GetName() : std::to_string(id)) + " param must be a stream data.",
                             kSource, __LINE__);
    }
    mCurve.alphaOrder = alphaMappingOrder;
    mActive.reset();
    for (std::size_t i = 0; i < ids.size(); ++i)
        mActive[i] = true;
    // Built with the default settings so that mAnalysis exists from here on;
    // ReadSpectrumAttributes replaces it once the real settings are known.
    mAnalysis = std::make_unique<SM::Analysis>(mSettings, ids.size());
    mDisplay.resize(ids.size());
    mRender.resize(ids.size());

    // Channel numbers count from 1; a number outside the channels is ignored.
    auto channel = [this](int number) -> std::optional<std::size_t> {
        // With two channels, 1 and 2 give the indexes 0 and 1, while 0, 3 and negative numbers
        // give nothing.
        if (number < 1 || static_cast<std::size_t>(number) > mChannels.size())
            return std::nullopt;
        return static_cast<std::size_t>(number - 1);
    };
    RegisterSlot<void(const std::string&)>("SetSpectrumColor", [this](const std::string& text) {
        // SetChannelColour locks for each channel, so this loop must not hold mDisplayMutex
        // itself.
        for (std::size_t i = 0; i < mChannels.size(); ++i)
            SetChannelColour(i, text);
        TriggerOpenGLRepaint();
    });
    RegisterSlot<void(const std::string&, int)>("SetSpectrumColorForIndex", [this, channel](const std::string& text, int n) {
        if (const auto c = channel(n)) {
            SetChannelColour(*c, text);
            TriggerOpenGLRepaint();
        }
    });
    RegisterSlot<void(const std::string&, int)>("SetSpectrumOutlineColorForIndex",
                                                [this, channel](const std::string& text, int n) {
                                                    if (const auto c = channel(n)) {
                                                        // DrawChannel reads the outline on the OpenGL pass
                                                        // under this same lock.
                                                        const std::lock_guard<std::mutex> lock(mDisplayMutex);
                                                        mChannels[*c].outline = ParseHexColour(text);
                                                    }
                                                });
    RegisterSlot<void(int, int)>("DisplaySpectrum", [this, channel](int n, int show) {
        const auto c = channel(n);
        if (!c)
            return;
        if (show > 0) {
            // The averages are zeroed only on the change from hidden to shown, so old levels don't
            // reappear; showing a channel that is already visible leaves its levels alone.
            if (!mActive[*c]) {
                mAnalysis->ZeroAverages(*c);
                mActive[*c] = true;
                HandOver();
            }
        } else {
            mActive[*c] = false;
            // What gets drawn is decided by mDrawable, which HandOver derives from mActive, so
            // changing mActive alone would not hide the curve.
            HandOver();
        }
        TriggerOpenGLRepaint();
    });
    RegisterSlot<void(int, int)>("SetdBScale", [this](int min, int max) {
        {
            const std::lock_guard<std::mutex> lock(mDisplayMutex);
            mMinDb = static_cast<float>(min);
            mMaxDb = static_cast<float>(max);
        }
        // A full repaint is needed because the dB labels are painted by PaintContent and move with
        // the range. The lock is released first.
        repaint();
    });
}

Spectrum::~Spectrum()
{
    // Stops the ticks before the members they use are destroyed.
    StopTicking();
}

// Recolours the first band and keeps its width and the bands after it. An empty list gets one band
// of width -1, which DrawChannel stretches over the whole component.
void Spectrum::SetChannelColour(std::size_t channel, const std::string& text)
{
    const std::lock_guard<std::mutex> lock(mDisplayMutex);
    auto& list = mChannels[channel].colours;
    const uint32_t colour = ParseHexColour(text);
    if (list.empty())
        list.push_back({-1.0f, colour});
    else
        list.front().colour = colour;
}

std::vector<Spectrum::ColourEntry> Spectrum::ReadColourList(const XmlNode* node, const XmlNode* style,
                                                            const std::string& name, SShared& shared)
{
    std::vector<ColourEntry> list;
    // A missing attribute gives an empty list, which hides the channel in the modes that need a
    // first colour; an attribute that is present but blank gets the default colour below.
    if (FindAttribute(name, node, style) == nullptr)
        return list;
    const std::string text = Trimmed(GetStringAttribute(name, node, style, ""));
    if (text.empty())
        return {{-1.0f, 0xFFFFE4C4}};
    // Without a semicolon the whole text is one colour, even if it contains commas, and its width
    // of -1 means the full component.
    if (text.find(';') == std::string::npos)
        return {{-1.0f, AColour::ParseColour(shared, text).getARGB()}};
    std::size_t start = 0;
    // The text is cut at semicolons: "10,A;5,B" gives a band of width 10 in colour A, then one of
    // width 5 in colour B. A trailing semicolon leaves start equal to the size, which yields an
    // empty piece and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        // Without this clamp, npos + 1 would wrap to 0 and the loop would start again from the
        // beginning.
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty())
            continue;
        // The piece is split at its first comma only, so the colour part may contain commas of its
        // own.
        const auto comma = piece.find(',');
        if (comma == std::string::npos)
            throw CException("Bad syntax for spectrum color attribute. Expected \"width1,color1;width2,color2;...\"",
                             kSource, __LINE__);
        // The width goes through the expression evaluator with no named values, so it can't refer
        // to the numeric constants.
        const double width = ArithmeticExpression::Evaluate(piece.substr(0, comma), ArithmeticExpression::HashValues{});
        list.push_back({static_cast<float>(width), AColour::ParseColour(shared, Trimmed(piece.substr(comma + 1))).getARGB()});
    }
    return list;
}

void Spectrum::ReadSpectrumAttributes(const XmlNode* node, const std::string& title, SShared& shared,
                                      std::size_t channels)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    auto number = [&](const char* name, float fallback) {
        return GetAttributeValue<float>(name, node, style, fallback, constants, kMaxFloat);
    };
    auto flag = [&](const char* name, bool fallback) { return GetBoolAttribute(name, node, style, fallback, constants); };
    auto colour = [&](const std::string& name, uint32_t fallback) {
        return AColour::GetColourAttribute(name, node, style, juce::Colour(fallback), shared).getARGB();
    };

    // The names are numbered by the count asked for, which may hold more
    // than the channels this spectrum draws.
    const bool numbered = channels >= 2;
    // Capped after the numbering is decided: a count of 3 on a spectrum with one channel still
    // reads "spectrum-color-1", not "spectrum-color".
    channels = std::min(channels, mChannels.size());
    const bool activeDefault = flag("display-spectrum", true);
    for (std::size_t i = 0; i < channels; ++i) {
        const std::string suffix = numbered ? "-" + std::to_string(i + 1) : "";
        mChannels[i].colours = ReadColourList(node, style, "spectrum-color" + suffix, shared);
        mChannels[i].outline = colour("spectrum-outline-color" + suffix, 0xFFFFE4C4);
        mActive[i] = activeDefault;
    }
    mGridColour = colour("grid-color", 0xFF4F4F4F);
    mGridHighlightColour = colour("grid-highlight-color", 0xFF717171);
    // This fallback and the next one use the highlight colour just read, so that line has to come
    // first.
    mBoldLinesColour = colour("bold-lines-highlight-color", mGridHighlightColour);
    mAmplitudeLabelsColour = colour("amplitude-labels-color", mGridHighlightColour);

    // The analysis settings are gathered in a local copy and reach mSettings only after
    // ValidateSettings returns; the drawing members are set directly as they are read.
    SM::Settings s;
    s.windowSize = GetAttributeValue<uint64_t>("window-size-samples", node, style, uint64_t(16384), constants,
                                               std::numeric_limits<uint64_t>::max());
    mAutoScale = flag("db-auto-scale", false);
    // In automatic mode the limits come from the drawn levels, so min-db and max-db are not read
    // at all.
    if (!mAutoScale) {
        mMinDb = number("min-db", -160.0f);
        mMaxDb = number("max-db", 0.0f);
    }
    mCurve.autoScale = mAutoScale;
    mCurve.expAlpha = flag("want-exp-alpha-mapping", false);
    const std::string axis = GetStringAttribute("frequency-axis", node, style, "log");
    if (axis != "log" && axis != "lin")
        throw CException(title + ": Parameter frequency-axis has unknown value: " + axis + ". Can only be log or lin",
                         kSource, __LINE__);
    s.logAxis = axis == "log";
    s.overlapFactor = number("overlap-factor", -1.0f);
    s.hopSizeMs = number("hop-size-ms", -1.0f);
    mPaddingRatio = number("padding-ratio", 0.0f);
    mSmoothingWidth = number("smoothing-width", 0.0f);
    const std::string mode = GetStringAttribute("display-mode", node, style, "curve");
    // ParseDisplayMode writes the mode into mCurve as well as reporting whether the name is known.
    if (!SM::ParseDisplayMode(mode, mCurve.mode))
        throw CException(title + ": Parameter display-mode has unknown value: " + mode +
                             ". Can only be curve, gradient, plain-curve, curve-gradient or plain-curve-outlined",
                         kSource, __LINE__);
    mFillPrettyAlpha = flag("fill-pretty-alpha", false);
    mFrequencyLabels = flag("display-frequency-labels", true);
    mVerticalLines = flag("display-vertical-lines", true);
    mAmplitudeLabels = flag("display-amplitude-labels", true);
    mLabelsOnTop = flag("frequency-labels-on-top", true);
    mFlip = flag("flip-curve", false);
    s.minFrequency = number("min-frequency", 1.0f);
    mDbInterval = GetAttributeValue<int>("db-lines-interval", node, style, 12, constants, std::numeric_limits<int>::max());
    // The interval is the step between dB lines, so zero or a negative number is refused.
    if (mDbInterval < 1)
        throw CException(title + ": Parameter db-lines-interval must be at least 1.", kSource, __LINE__);
    mCurve.clip = flag("clip-curve-in-bounds", true);
    s.maxFrequency = number("max-frequency", 22050.0f);
    s.timeAvgMs = number("time-avg-ms", 70.0f);
    mPullPeriodMs = GetAttributeValue<int>("pull-period-ms", node, style, 10, constants, std::numeric_limits<int>::max());
    if (mPullPeriodMs < 1)
        throw CException(title + ": Parameter pull-period-ms must be at least 1.", kSource, __LINE__);
    mThickness = number("spectrum-curve-thickness", 4.0f);
    s.windowFollowsSampleRate = flag("window-size-follows-sample-rate", false);
    s.tiltAmount = number("tilt-amount", 0.0f);
    s.tiltCenterFrequency = number("tilt-center-frequency", 1000.0f);
    // No attribute sets this one; it is carried over because s starts from defaults and would
    // otherwise undo an earlier SetNormaliseToPeak.
    s.normaliseToPeak = mSettings.normaliseToPeak;
    SM::ValidateSettings(s, title);
    mSettings = s;
    RebuildAnalysis();
}

void Spectrum::SetNormaliseToPeak(bool on)
{
    mSettings.normaliseToPeak = on;
    RebuildAnalysis();
}

void Spectrum::RebuildAnalysis()
{
    // The sample rate is saved before the old analysis is replaced, since the new one knows
    // neither rate nor geometry. Geometry is set next through UpdateChildrenBounds, then the rate.
    // With no rate yet, configuration waits until a stream is bound. Averages gathered so far are
    // lost.
    const float rate = mAnalysis ? mAnalysis->GetSampleRate() : 0.0f;
    mAnalysis = std::make_unique<SM::Analysis>(mSettings, mIds.size());
    UpdateChildrenBounds();
    if (rate > 0.0f) {
        mAnalysis->Reconfigure(rate);
        HandOver();
    }
}

// ------------------------------------------------------------------ lifecycle

void Spectrum::UpdateAfterChildrenLoading()
{
    // Binds each channel to the stream its parameter holds at this point.
    for (int id : mIds)
        UpdateViewFromModel(id);
}

void Spectrum::InitAfterAllGUILoaded()
{
    StartTicking(mPullPeriodMs);
}

void Spectrum::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    mFontSize = GetTextDrawable().GetFont().getHeight();
    if (!mAnalysis)
        return;
    const float width = static_cast<float>(getWidth());
    // One point is drawn per pixel left after padding on both sides: a width of 400 with a ratio
    // of 0.25 leaves 200. A ratio above 0.5 would go negative, which must not be cast to unsigned,
    // hence the floor at 0.
    const unsigned points = static_cast<unsigned>(std::max(0.0f, (1.0f - 2.0f * mPaddingRatio) * width));
    std::vector<float> kernel = SM::SmoothingKernel(mSmoothingWidth * GetScaleFactor());
    // The reach of the kernel to each side of its centre: 9 entries give 4, and an empty kernel
    // gives 0.
    const unsigned half = kernel.empty() ? 0u : static_cast<unsigned>((kernel.size() - 1) / 2);
    mAnalysis->SetGeometry(points, half);
    {
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        // Moved only now, as its size was needed above; the lock is there because the OpenGL pass
        // copies the kernel.
        mKernel = std::move(kernel);
    }
    HandOver();
}

void Spectrum::UpdateViewFromModel(int paramId)
{
    const auto it = std::find(mIds.begin(), mIds.end(), paramId);
    // Parameters that are not streams, such as the extra IDs of a derived class, are ignored here.
    if (it == mIds.end())
        return;
    const std::size_t index = static_cast<std::size_t>(it - mIds.begin());
    // Ticking pauses while the binding changes. If no stream is found it stays off for all
    // channels, which fits Pull, since that reads nothing until every channel is bound.
    StopTicking();
    // Only an address that is one of the controller's live streams binds;
    // any other bytes leave the channel unbound.
    StreamReader* stream = DeclarativeUI::ResolveStreamParam(mLookup, GetParameterController(paramId));
    mChannels[index].stream = stream;
    if (stream == nullptr)
        return;
    const float rate = stream->GetSampleRate();
    // A rate of zero means nothing usable yet, and an unchanged rate is skipped so the analysis
    // isn't reconfigured for no reason.
    if (rate > 0.0f && rate != mAnalysis->GetSampleRate()) {
        mAnalysis->Reconfigure(rate);
        HandOver();
    }
    StartTicking(mPullPeriodMs);
}

// ------------------------------------------------------------------ pulling

void Spectrum::OnTick()
{
    // While the component is hidden the streams are not read.
    if (isShowing())
        Pull();
}

unsigned Spectrum::Pull()
{
    // All channels are checked before any is read, so the channels advance together or not at all.
    // The return value is the number of new frames over all channels, 0 when one is unbound.
    for (Channel& ch : mChannels) {
        if (ch.stream == nullptr)
            return 0;
        // A stream the controller has since resized away is never read.
        if (mLookup == nullptr || !mLookup->IsLiveFeedbackStream(ch.stream)) {
            // The pointer is dropped without being dereferenced. Ticking resumes when
            // UpdateViewFromModel binds a stream again.
            ch.stream = nullptr;
            StopTicking();
            return 0;
        }
    }
    // A stream that changed its rate reconfigures before it is read.
    const float rate = mChannels.front().stream->GetSampleRate();
    // The first channel's rate stands for all of them, because they share one analysis.
    if (rate > 0.0f && rate != mAnalysis->GetSampleRate()) {
        mAnalysis->Reconfigure(rate);
        HandOver();
    }
    unsigned frames = 0;
    for (std::size_t i = 0; i < mChannels.size(); ++i) {
        StreamReader* stream = mChannels[i].stream;
        // Hidden channels are passed on too, with their flag, so the analysis decides what to do
        // with their samples.
        frames += mAnalysis->Pull(i, mActive[i], [stream](float* d, std::size_t n) { return stream->Read(d, n); });
    }
    // Ticks that complete no frame cost neither a copy nor a repaint.
    if (frames > 0) {
        HandOver();
        RepaintAfterFrames();
    }
    return frames;
}

void Spectrum::HandOver()
{
    const std::lock_guard<std::mutex> lock(mDisplayMutex);
    for (std::size_t i = 0; i < mDisplay.size(); ++i) {
        const auto& levels = mAnalysis->GetLevels(i);
        mDisplay[i].levels.assign(levels.begin(), levels.end());
        mDisplay[i].hasData = mAnalysis->HasData(i);
        // A channel is drawn only if it is switched on and its analysis has data.
        mDrawable[i] = mActive[i] && mDisplay[i].hasData;
    }
    // The grid holds label strings, so it is copied only when the point count, the number of lines
    // or the first bold position differs, not on every frame.
    if (mPoints != mAnalysis->GetPointCount() || mGrid.bold.size() != mAnalysis->GetGrid().bold.size() ||
        mGrid.thin.size() != mAnalysis->GetGrid().thin.size() ||
        (!mGrid.bold.empty() && mGrid.bold.front().x != mAnalysis->GetGrid().bold.front().x))
        mGrid = mAnalysis->GetGrid();
    // Updated after the comparison above, which needs the previous count.
    mPoints = mAnalysis->GetPointCount();
}

void Spectrum::RepaintAfterFrames()
{
    // Only the label column needs painting again; its width of three font heights equals the label
    // boxes in PaintContent, 36 pixels for a font of 12.
    if (mCurve.mode != SM::DisplayMode::Gradient && mAmplitudeLabels)
        repaint(0, 0, static_cast<int>(3.0f * GetFontSize()), getHeight());
    else
        TriggerOpenGLRepaint();
}

// ------------------------------------------------------------------ queries

std::pair<float, float> Spectrum::GetGridRange() const
{
    const std::lock_guard<std::mutex> lock(mDisplayMutex);
    float top = 0.0f, bottom = 0.0f;
    // GridRange turns the raw limits into the top and bottom that labels and lines share.
    if (mAutoScale)
        SM::GridRange(mAutoMin, mAutoMax, top, bottom);
    else
        SM::GridRange(mMinDb, mMaxDb, top, bottom);
    return {top, bottom};
}

std::vector<int> Spectrum::GetDbLabelValues() const
{
    const auto [top, bottom] = GetGridRange();
    std::vector<int> values;
    const float h = static_cast<float>(getHeight());
    const float font = GetFontSize();
    for (int v : SM::DbLineValues(top, bottom, mDbInterval)) {
        // The two end values get no label, and values near the top are dropped to leave room for
        // the frequency row. With top 0, bottom -160, a height of 320 and a font of 12, -12 falls
        // at y 24, past 13.2, and is kept; at a height of 160 it falls at 12 and is dropped.
        if (v == static_cast<int>(top) || v == static_cast<int>(bottom))
            continue;
        const float y = (top - static_cast<float>(v)) / (top - bottom) * h;
        if (y > 1.1f * font)
            values.push_back(v);
    }
    return values;
}

std::vector<std::string> Spectrum::GetFrequencyLabels() const
{
    const std::lock_guard<std::mutex> lock(mDisplayMutex);
    std::vector<std::string> labels;
    for (const auto& b : mGrid.bold)
        labels.push_back(b.label);
    return labels;
}

std::vector<float> Spectrum::GetDrawnHeights(std::size_t channel)
{
    const std::lock_guard<std::mutex> lock(mDisplayMutex);
    if (channel >= mDisplay.size() || !mDrawable[channel])
        return {};
    std::vector<float> work, heights, alphas;
    // Local copies, so asking for the heights does not widen the stored automatic range as a
    // drawing pass does.
    float lo = mAutoScale ? mAutoMin : mMinDb, hi = mAutoScale ? mAutoMax : mMaxDb;
    SM::BuildCurve(mDisplay[channel].levels, mKernel, mPoints, mCurve, lo, hi, static_cast<float>(getHeight()), work,
                   heights, alphas);
    // Modes that don't use heights return the opacity of each column instead.
    return SM::UsesHeights(mCurve.mode) ? heights : alphas;
}

// ------------------------------------------------------------------ mouse

void Spectrum::mouseDown(const juce::MouseEvent& e)
{
    (void)e;
    // A press restarts the automatic range from empty, and the next pass widens it again from the
    // levels it draws.
    if (mAutoScale) {
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        mAutoMin = SM::kEmptyRangeMin;
        mAutoMax = SM::kEmptyRangeMax;
        // A pass already under way compares this count and then discards its older range.
        ++mAutoResets;
    }
    RepaintAfterFrames();
}

// ------------------------------------------------------------------ drawing

void Spectrum::PaintContent(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    const juce::Font font = GetTextDrawable().GetFont();
    const float fs = font.getHeight();
    mFontSize = fs;
    g.setFont(font);
    if (mFrequencyLabels) {
        g.setColour(juce::Colour(mGridHighlightColour));
        // The lock must end with this block, because GetGridRange below takes it again.
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        for (const auto& b : mGrid.bold) {
            // The 100 pixel box is centred on the grid line, so the label sits over its line
            // whatever its length.
            const juce::Rectangle<float> r = mLabelsOnTop ? juce::Rectangle<float>(b.x - 50.0f, 0.0f, 100.0f, fs)
                                                          : juce::Rectangle<float>(b.x - 50.0f, h - 0.8f * fs, 100.0f, fs);
            g.drawText(b.label, r, mLabelsOnTop ? juce::Justification::centred : juce::Justification::centredBottom, false);
        }
    }
    if (mCurve.mode == SM::DisplayMode::Gradient || !mAmplitudeLabels)
        return;
    const auto [top, bottom] = GetGridRange();
    g.setColour(juce::Colour(mAmplitudeLabelsColour));
    for (int v : GetDbLabelValues()) {
        // The same formula as in GetDbLabelValues, moved up half a font height to centre the text
        // on its line.
        float y = (top - static_cast<float>(v)) / (top - bottom) * h - 0.5f * fs;
        // Mirrors the whole box, not just its top edge: with a height of 200 and a font of 12, a
        // box from 18 to 30 moves to 170 to 182.
        if (mFlip)
            y = h - y - fs;
        g.drawText(std::to_string(v) + "dB", juce::Rectangle<float>(0.0f, y, 3.0f * fs, fs),
                   juce::Justification::centredRight, false);
    }
}

void Spectrum::ProjectComponent() const
{
    using namespace juce::gl;
    // One unit per pixel with the origin at the bottom left and y pointing up, the reverse of the
    // juce::Graphics coordinates used in PaintContent.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, getWidth(), 0, getHeight(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Spectrum::ProjectCurves() const
{
    using namespace juce::gl;
    if (!mFlip) {
        ProjectComponent();
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped, so curve height 0 lies at the upper edge and the curves hang
    // down.
    glOrtho(0, getWidth(), getHeight(), 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Spectrum::RenderOpenGLContent()
{
    using namespace juce::gl;
    RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (w <= 0.0f || h <= 0.0f)
        return;
    const float s = GetScaleFactor();
    const float font = GetFontSize();
    ctx->SetShader(RootRenderContext::kDefaultShader);
    ProjectComponent();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The display copy: levels, ranges and grid, taken under the lock.
    std::bitset<kMaxChannels> drawable;
    float lo = 0.0f, hi = 0.0f;
    unsigned points = 0;
    uint64_t resets = 0;
    {
        // The buffers are copied in one go and the lock is released before drawing, so curve
        // building does not hold up the message thread. Using assign keeps the buffers' memory
        // from pass to pass.
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        resets = mAutoResets;
        mRenderKernel.assign(mKernel.begin(), mKernel.end());
        drawable = mDrawable;
        points = mPoints;
        lo = mAutoScale ? mAutoMin : mMinDb;
        hi = mAutoScale ? mAutoMax : mMaxDb;
        for (std::size_t i = 0; i < mRender.size(); ++i)
            if (drawable[i])
                mRender[i].levels.assign(mDisplay[i].levels.begin(), mDisplay[i].levels.end());
    }
    float top = 0.0f, bottom = 0.0f;
    SM::GridRange(lo, hi, top, bottom);
    // Horizontal lines end at the last curve point, which lies short of the component's width when
    // there is padding.
    const float m = static_cast<float>(points);

    GlColour(mGridColour);
    // The check for equal limits prevents a division by zero below.
    if (mCurve.mode != SM::DisplayMode::Gradient && top != bottom) {
        const float labelColumn = mAmplitudeLabels ? 3.2f * font : 0.0f;
        for (int v : SM::DbLineValues(top, bottom, mDbInterval)) {
            // Here y counts from the bottom: with top 0, bottom -160 and a height of 320, -40
            // gives 240. The next test is the one GetDbLabelValues makes, so no line appears in
            // the strip where labels are left out.
            const float y = (static_cast<float>(v) - bottom) / (top - bottom) * h;
            if (h - y <= 1.1f * font)
                continue;
            // The grid is drawn before the flipped projection is set, so dB lines are mirrored by
            // hand while vertical lines and label rows stay in place.
            if (mFlip)
                glRectf(labelColumn, h - y, m, h - y - s);
            else
                glRectf(labelColumn, y, m, y + s);
        }
    }
    if (mVerticalLines) {
        // The grid is not part of the copy made above, so it is read under the lock, which ends
        // before DrawChannel needs it.
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        const float r = mFrequencyLabels ? font : 0.0f;
        for (const auto& l : mGrid.thin) {
            // Lines stop short of the label row: a factor of 0 runs a thin line over the full
            // height, and 1 stops it at the row's edge.
            if (mLabelsOnTop)
                glRectf(l.x, 0.0f, l.x + s, h - r * l.labelRowFactor);
            else
                glRectf(l.x, r * l.labelRowFactor, l.x + s, h);
        }
        GlColour(mBoldLinesColour);
        for (const auto& b : mGrid.bold) {
            if (mLabelsOnTop)
                glRectf(b.x, 0.0f, b.x + 2.0f * s, h - r);
            else
                glRectf(b.x, r, b.x + 2.0f * s, h);
        }
    }
    if (mFlip)
        ProjectCurves();
    // The curves; the automatic range widens with what they show.
    float autoLo = lo, autoHi = hi;
    for (std::size_t i = 0; i < mRender.size(); ++i) {
        if (!drawable[i])
            continue;
        RenderChannel& rc = mRender[i];
        // autoLo and autoHi pass from channel to channel, so all of them widen one range. The grid
        // above was drawn with the earlier limits and follows on the next pass.
        SM::BuildCurve(rc.levels, mRenderKernel, points, mCurve, autoLo, autoHi, h, rc.work, rc.heights, rc.alphas);
        DrawChannel(i, rc, w, h, s);
    }
    if (mAutoScale) {
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        // A press that emptied the range in between wins.
        if (resets == mAutoResets) {
            mAutoMin = autoLo;
            mAutoMax = autoHi;
        }
    }
    OpenGLGraphicalUtility::CheckGLError(kSource, __LINE__);
}

void Spectrum::DrawChannel(std::size_t index, RenderChannel& rc, float w, float h, float s)
{
    using namespace juce::gl;
    // The pass's own copy: the slots may change the colours meanwhile.
    std::vector<ColourEntry>& colours = rc.colours;
    uint32_t outline = 0;
    {
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        colours.assign(mChannels[index].colours.begin(), mChannels[index].colours.end());
        outline = mChannels[index].outline;
    }
    const SM::DisplayMode mode = mCurve.mode;
    // The modes painted in the first colour show nothing without it; the
    // outlined fill still draws its outline.
    const bool firstVisible = !colours.empty() && juce::Colour(colours.front().colour).getAlpha() != 0;
    const bool needsFirst = mode == SM::DisplayMode::Gradient || mode == SM::DisplayMode::PlainCurve ||
                            mode == SM::DisplayMode::CurveGradient;
    // Past this point the colour list is known to hold an entry in these three modes, which the
    // two painting lambdas rely on when they call front().
    if (needsFirst && !firstVisible)
        return;
    const std::size_t n = rc.heights.size();
    rc.points.resize(n);
    // The index is the x position, one pixel per point.
    for (std::size_t i = 0; i < n; ++i)
        rc.points[i] = {static_cast<float>(i), rc.heights[i]};
    if (SM::UsesOutline(mode))
        OpenGLGraphicalUtility::ComputePolylineStrip(rc.points, mThickness * s, rc.strip);
    if (SM::UsesFill(mode)) {
        // The curve's n points are followed by two corners on the base line, (n, 0) and (0, 0),
        // which close the area: 3 points make 5 vertices, or 10 floats.
        rc.fill.resize(2 * n + 4);
        for (std::size_t i = 0; i < n; ++i) {
            rc.fill[2 * i] = rc.points[i].x;
            rc.fill[2 * i + 1] = rc.points[i].y;
        }
        rc.fill[2 * n] = static_cast<float>(n);
        rc.fill[2 * n + 1] = 0.0f;
        rc.fill[2 * n + 2] = 0.0f;
        rc.fill[2 * n + 3] = 0.0f;
    }
    auto columns = [&] {
        const juce::Colour c(colours.front().colour);
        glBegin(GL_QUADS);
        for (std::size_t i = 0; i < rc.alphas.size(); ++i) {
            // The opacity is rounded to a whole byte and capped at 255: alpha 128 with a factor of
            // 0.5 gives 64/255.
            const float a = static_cast<float>(std::min(255L, std::lround(c.getAlpha() * rc.alphas[i]))) / 255.0f;
            glColor4f(c.getRed() * kByte, c.getGreen() * kByte, c.getBlue() * kByte, a);
            const float x = static_cast<float>(i);
            glVertex2f(x, 0.0f);
            glVertex2f(x + 1.0f, 0.0f);
            glVertex2f(x + 1.0f, h);
            glVertex2f(x, h);
        }
        glEnd();
    };
    auto plain = [&] {
        const juce::Colour c(colours.front().colour);
        // The pretty fill fades from the colour's full alpha at height h to transparent at the
        // base; otherwise one flat rectangle is painted. The stencil cuts either to the area under
        // the curve.
        if (mFillPrettyAlpha) {
            glBegin(GL_QUADS);
            glColor4f(c.getRed() * kByte, c.getGreen() * kByte, c.getBlue() * kByte, c.getAlpha() * kByte);
            glVertex2f(0.0f, h);
            glVertex2f(w, h);
            glColor4f(c.getRed() * kByte, c.getGreen() * kByte, c.getBlue() * kByte, 0.0f);
            glVertex2f(w, 0.0f);
            glVertex2f(0.0f, 0.0f);
            glEnd();
        } else {
            GlColour(c.getARGB());
            glRectf(0.0f, 0.0f, w, h);
        }
    };
    switch (mode) {
    case SM::DisplayMode::Curve:
        // The thick curve strip is the stencil, and the colour bands are painted through it side
        // by side from the left.
        OpenGLGraphicalUtility::DrawThroughStencil(
            rc.strip,
            [&] {
                float x = 0.0f;
                for (const ColourEntry& e : colours) {
                    // A transparent band is skipped before x moves on, so it leaves no gap and the
                    // next band starts in its place.
                    if (juce::Colour(e.colour).getAlpha() == 0)
                        continue;
                    // Widths are scaled like the line thickness: 10 at a scale of 2 covers 20
                    // pixels. A negative width covers the whole component.
                    const float width = e.width < 0.0f ? w : e.width * s;
                    GlColour(e.colour);
                    glRectf(x, 0.0f, x + width, h);
                    x += width;
                }
            },
            GL_TRIANGLE_STRIP);
        break;
    case SM::DisplayMode::Gradient:
        columns();
        break;
    case SM::DisplayMode::PlainCurve:
    case SM::DisplayMode::PlainCurveOutlined:
        if (firstVisible)
            OpenGLGraphicalUtility::DrawThroughStencil(rc.fill, plain, GL_TRIANGLE_FAN);
        // Two floats make a vertex, so fewer than 4 would not even hold one pair; the count passed
        // to glDrawArrays is halved for the same reason.
        if (mode == SM::DisplayMode::PlainCurveOutlined && rc.strip.size() >= 4) {
            GlColour(outline);
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(2, GL_FLOAT, 0, rc.strip.data());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(rc.strip.size() / 2));
            glDisableClientState(GL_VERTEX_ARRAY);
        }
        break;
    case SM::DisplayMode::CurveGradient:
        // The same columns as in Gradient mode, but cut to the area under the curve.
        OpenGLGraphicalUtility::DrawThroughStencil(rc.fill, columns, GL_TRIANGLE_FAN);
        break;
    }
}

}  // namespace Korvane::JuceKorvaneLib
