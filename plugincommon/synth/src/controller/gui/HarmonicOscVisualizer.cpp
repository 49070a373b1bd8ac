/*
 * Turns blocks of 512 partials into bars on a logarithmic axis and draws them with OpenGL, with a
 * translucent band over a range of partial indices. UpdateViewFromModel receives the parameter
 * changes, copies a non-silent block into mPending under mBlockMutex and stores scalars for the
 * drawing. RenderOpenGLContent pulls that block into mShown through ComputeBars and only then asks
 * ComputeBandEdges, which reads its frequencies from mShown. A silent block starts a timed fade
 * instead of replacing the picture, and the next non-silent block ends it. The axis is recomputed
 * when the attributes are read and when the bounds change.
 */
#include "plugincommon/synth/controller/gui/HarmonicOscVisualizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <juce_opengl/juce_opengl.h>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/Gradient.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::PluginCommon {

using namespace juce::gl;
using JuceKorvaneLib::DeclarativeUI::DataView;
using JuceKorvaneLib::DeclarativeUI::SShared;
namespace GLU = JuceKorvaneLib::OpenGLGraphicalUtility;

namespace {

constexpr const char* kHarmonicSource = "HarmonicOscVisualizer";
constexpr float kHarmonicMaxFloat = 3.4028235e38f;
// Indexed by the value index of the limit parameter, which is why the constructor insists on
// exactly 7 values there.
constexpr std::array<uint32_t, 7> kLimits{8, 16, 32, 64, 128, 256, 512};

// 2 to the power v, by the polynomial of the axis.
float HarmonicExp2(float v)
{
    // The cubic gives 1 at r = 0 and 2 at r = 1, so neighbouring octaves join without a jump. For
    // v = 3.5, n is 3 and r is 0.5; the cubic gives about 1.413 and ldexp multiplies it by 8,
    // about 11.31.
    const float n = std::floor(v);
    const float r = v - n;
    return std::ldexp(((0.07944154f * r + 0.22741129f) * r + 0.6931472f) * r + 1.0f, static_cast<int>(n));
}

// A missing block or one of the wrong size counts as silent too, so a false result also tells the
// caller that the block has the full kBlockSize to copy.
bool IsSilentBlock(DataView block)
{
    if (block.data == nullptr || block.size != HarmonicOscVisualizer::kBlockSize)
        return true;
    for (int32_t i = 0; i < block.size; ++i)
        if (block.data[i] != 0)
            return false;
    return true;
}

}  // namespace

// The order has to match the Role enum, because the constructor takes a name's position in this
// list as its role.
const std::vector<std::string>& HarmonicOscVisualizer::RoleNames()
{
    static const std::vector<std::string> names{
        "feedback_data",  "stream",     "effect_mode", "window_winpos", "window_winsize", "cluster_winpos",
        "cluster_winsize", "shep_winpos", "shep_winsize", "nb_partials",  "limit",          "effect-enabled"};
    return names;
}

HarmonicOscVisualizer* HarmonicOscVisualizer::Create(const XmlNode* node, const std::string& title, SShared& shared,
                                                     JuceKorvaneLib::DeclarativeUI::IFeedbackStreamLookup* streams)
{
    auto attributes = JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, title, shared);
    JuceKorvaneLib::DeclarativeUI::ParamList list(std::move(attributes));
    // The unique_ptr frees the view if ReadAttributes throws; after release the caller owns it.
    auto view = std::make_unique<HarmonicOscVisualizer>(title, shared.mControllerGenerator, list.names, list.ids,
                                                        streams);
    view->ReadAttributes(node, shared);
    return view.release();
}

HarmonicOscVisualizer::HarmonicOscVisualizer(const std::string& name,
                                             JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                             const std::vector<std::string>& names, const std::vector<int>& ids,
                                             JuceKorvaneLib::DeclarativeUI::IFeedbackStreamLookup* streams)
    : SmartComponent(name), IViewControlled(generator, ids, this), mStreams(streams)
{
    // -1 marks a role without a parameter.
    mRoleIds.fill(-1);
    // Names and ids are paired by position and a surplus on either side is ignored. If a name
    // occurs twice, the later id wins.
    for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i) {
        const auto& roles = RoleNames();
        const auto it = std::find(roles.begin(), roles.end(), names[i]);
        if (it == roles.end())
            throw CException("HarmonicOscVisualizer :  param " + names[i] + " not found.", kHarmonicSource, 34);
        mRoleIds[static_cast<std::size_t>(it - roles.begin())] = ids[i];
    }
    if (GetParameterController(mRoleIds[kEffectMode])->GetNbValues() != 3)
        throw CException("effect mode must have 3 states", kHarmonicSource, 38);
    if (GetParameterController(mRoleIds[kLimit])->GetNbValues() != 7)
        throw CException("limit param must have 7 states", kHarmonicSource, 41);
    if (!GetParameterController(mRoleIds[kFeedback])->IsData())
        throw CException("feedback_data must be a data param", kHarmonicSource, 44);
    mShown.fill(Partial{});
    SetOpenGLRendered(true);
    RegisterSlot<void(const std::string&)>("SetBarColor", [this](const std::string& text) { SetBarColour(text); });
}

HarmonicOscVisualizer::~HarmonicOscVisualizer()
{
    StopTicking();
}

void HarmonicOscVisualizer::ReadAttributes(const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    using JuceKorvaneLib::AColour;
    mBarArgb = AColour::GetColourAttribute("barcolor", node, style, juce::Colour(0xffffffffu), shared).getARGB();
    mSelectedArgb =
        AColour::GetColourAttribute("selected-barcolor", node, style, juce::Colour(0xffffffffu), shared).getARGB();
    const auto& constants = shared.mNumericConstants;
    mMinFrequency = std::max(1.0f, JuceKorvaneLib::GetAttributeValue<float>("min-frequency", node, style, 1.0f,
                                                                            constants, kHarmonicMaxFloat));
    mMaxFrequency = std::min(22050.0f, JuceKorvaneLib::GetAttributeValue<float>("max-frequency", node, style,
                                                                               22050.0f, constants,
                                                                               kHarmonicMaxFloat));
    ComputeAxis();
}

void HarmonicOscVisualizer::SetBarColour(const std::string& hex)
{
    mBarArgb = JuceKorvaneLib::ParseHexColour(hex).getARGB();
    TriggerOpenGLRepaint();
}

float HarmonicOscVisualizer::FastLog10(float v)
{
    // The sign is dropped, and zero, infinity and NaN get fixed results, so the logarithm itself
    // stays finite. A partial of 0 Hz thus lands far to the left of the axis, where ComputeBars
    // skips it.
    v = std::abs(v);
    if (v == 0.0f || !std::isfinite(v))
        return v == 0.0f ? -38.0f : 38.0f;
    int e = 0;
    const float mantissa = std::frexp(v, &e);  // v = mantissa 2^e, mantissa in [0.5, 1)
    // Rewrites v as (1 + m) 2^e with m in [0, 1). The cubic runs from 0 at m = 0 to 0.30103 at m =
    // 1, which meets the step of the exponent term. For v = 1000, m is 0.953125 and e is 9, giving
    // 0.29077 + 2.70927, about 3.00004.
    const float m = 2.0f * mantissa - 1.0f;
    --e;
    return ((0.049381733f * m - 0.18264623f) * m + 0.4342945f) * m + 0.30103f * static_cast<float>(e);
}

float HarmonicOscVisualizer::BarHeight(float a)
{
    // 0.001 is -60 dB, the bottom of the range, so zero and negative amplitudes do not reach the
    // logarithm. An amplitude of 0.1 is -20 dB and gives 40 / 60, about 0.67; from 1 upwards the
    // height stays at 1.
    if (a < 0.001f)
        return 0.0f;
    return (std::min(std::max(20.0f * std::log10(a), -60.0f), 0.0f) + 60.0f) / 60.0f;
}

void HarmonicOscVisualizer::ComputeAxis()
{
    const float W = static_cast<float>(getWidth());
    // W - 1 is a divisor below. Before the first layout the old scale and offset stay, and
    // UpdateChildrenBounds computes them once there is a width.
    if (W <= 1.0f)
        return;
    // s is the frequency ratio between neighbouring pixels, k the number of pixels per decade.
    // From 1 to 10000 Hz over 401 pixels, a pixel is 0.01 of a decade, k is about 100 and 1000 Hz
    // falls near x = 300.
    const float s = std::pow(10.0f, (FastLog10(mMaxFrequency) - FastLog10(mMinFrequency)) / (W - 1.0f));
    const float k = 1.0f / FastLog10(s);
    // An axis without extent (min-frequency at max-frequency) keeps the last one.
    if (!std::isfinite(k))
        return;
    mScale = k;
    mOffset = FastLog10(1.0f / mMinFrequency) * k;
}

void HarmonicOscVisualizer::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    ComputeAxis();
}

void HarmonicOscVisualizer::UpdateAfterChildrenLoading()
{
    // The effect mode branch rereads the position and size of the window, and the partials branch
    // rereads the limit, so those roles need no call of their own here.
    for (const std::size_t role : {kStream, kFeedback, kEffectMode, kNbPartials})
        if (mRoleIds[role] != -1)
            UpdateViewFromModel(mRoleIds[role]);
}

int HarmonicOscVisualizer::Step(std::size_t role)
{
    return GetParameterController(mRoleIds[role])->GetValueIndex();
}

float HarmonicOscVisualizer::Plain(std::size_t role)
{
    if (mRoleIds[role] == -1)
        return 0.0f;
    const auto* c = GetParameterController(mRoleIds[role]);
    if (c->IsDiscrete() && c->GetNbValues() > 0)
        return static_cast<float>(Step(role));
    if (const auto* m = c->GetMapping()) {
        // The flag is changed on a copy, so the controller's own mapping keeps its setting.
        Korvane::MappingTools::MappingHolder scaled(*m);
        scaled.normalized = false;
        return scaled.ToPlain(c->GetValue());
    }
    return c->GetValue();
}

void HarmonicOscVisualizer::UpdateViewFromModel(int paramId)
{
    std::size_t role = kRoleCount;
    for (std::size_t r = 0; r < kRoleCount; ++r)
        if (mRoleIds[r] == paramId && paramId != -1) {
            role = r;
            break;
        }
    if (role == kFeedback) {
        // Blocks that arrive while the view is hidden are dropped, and the pending block and the
        // fade stay as they were.
        if (!isShowing())
            return;
        const DataView block = GetParameterController(paramId)->GetData();
        mBlockValid = block.data != nullptr && block.size == kBlockSize;
        const bool silent = IsSilentBlock(block);
        if (!silent) {
            // The block is stored before mFading is cleared further down. TakeNewestBlock refuses
            // blocks while that flag is set, so a pass that sees it cleared finds this block
            // waiting.
            const std::lock_guard<std::mutex> lock(mBlockMutex);
            std::memcpy(mPending.data(), block.data, static_cast<std::size_t>(kBlockSize));
            mPendingNew = true;
            mHavePending = true;
        }
        if (!mFading.load()) {
            // Only the first silent block starts the fade. mFading stays set after the fade has
            // run out, so further silent blocks do not restart it and bring the old picture back.
            if (silent) {
                mFade = 0.0f;
                mFading = true;
                StartTicking(kFadeTickMs);
            } else {
                TriggerOpenGLRepaint();
            }
        } else if (!silent) {
            mFade = 0.0f;
            mFading = false;
            StopTicking();
            TriggerOpenGLRepaint();
        }
        return;
    }
    if (role == kStream) {
        const auto* c = GetParameterController(paramId);
        if (auto* stream = JuceKorvaneLib::DeclarativeUI::ResolveStreamParam(mStreams, c)) {
            const float rate = stream->GetSampleRate();
            if (rate > 0.0f && rate != mRate) {
                mRate = rate;
                ComputeAxis();
            }
        }
        return;
    }
    if (role == kNbPartials || role == kLimit) {
        // Either parameter recomputes the result from both. With limit index 3 (64) and 40.2
        // partials the result is 41; with index 2 (32) it is 32.
        const float limit = static_cast<float>(kLimits[static_cast<std::size_t>(std::clamp(Step(kLimit), 0, 6))]);
        mLimit = static_cast<uint32_t>(std::min(limit, std::ceil(Plain(kNbPartials))));
        return;
    }
    if (role == kEffectEnabled) {
        mBand = GetParameterController(paramId)->GetValue() >= 0.5f;
        TriggerOpenGLRepaint();
        return;
    }
    const int mode = Step(kEffectMode);
    // In Role each size directly follows its position, which pos + 1 relies on. A mode other than
    // 0 and 1 takes the kShepPos pair.
    const std::size_t pos = mode == 0 ? kWindowPos : (mode == 1 ? kClusterPos : kShepPos);
    const float centre = Plain(pos), width = Plain(pos + 1);
    // The 1 taken off turns a partial number counted from 1 into an index counted from 0. With a
    // centre of 10 and a width of 4 the window runs from 7 to 11; in mode 1 both ends are 7, so
    // the band has no extent.
    const float start = centre - width / 2.0f - 1.0f;
    mWindowStart = start;
    mWindowEnd = mode == 1 ? start : start + width;
    TriggerOpenGLRepaint();
}

void HarmonicOscVisualizer::OnTick()
{
    if (!mFading.load())
        return;
    // Steps of 0.05 at kFadeTickMs take about 20 ticks, roughly two thirds of a second. At the end
    // only the timer stops; the fade value stays at 1 and keeps the bars invisible.
    float t = mFade.load() + 0.05f;
    if (t >= 1.0f) {
        t = 1.0f;
        StopTicking();
    }
    mFade = t;
    TriggerOpenGLRepaint();
}

void HarmonicOscVisualizer::TakeNewestBlock()
{
    // While fading the last picture stays.
    if (mFading.load())
        return;
    // The lock covers just the copy. mShown is read elsewhere without it, so ComputeBars and
    // ComputeBandEdges have to run on the same thread.
    const std::lock_guard<std::mutex> lock(mBlockMutex);
    if (mPendingNew) {
        mShown = mPending;
        mPendingNew = false;
    }
}

std::vector<HarmonicOscVisualizer::Bar> HarmonicOscVisualizer::ComputeBars()
{
    TakeNewestBlock();
    std::vector<Bar> bars;
    {
        const std::lock_guard<std::mutex> lock(mBlockMutex);
        if (!mHavePending)
            return bars;
    }
    const float k = mScale.load(), o = mOffset.load(), scale = GetScaleFactor();
    // Positions are whole pixels; the fast logarithm puts min-frequency
    // itself within half a pixel of 0, so it is compared in whole pixels too.
    const float xmin = std::round(FrequencyToX(mMinFrequency));
    bars.reserve(kPartials);
    for (const Partial& p : mShown) {
        // Only the left end is tested: a partial above the maximum frequency still yields a bar,
        // with an x beyond the width.
        const float x = std::round(FrequencyToX(p.frequency));
        if (x < xmin)
            continue;
        // Inverts FrequencyToX at the rounded pixel; 3.321928 is log2(10) and turns the decimal
        // exponent into a binary one. d is then the extent of 5 Hz in pixels. With k = 100 and a
        // scale of 1, 100 Hz gives about 2.1, capped to 1, and 1000 Hz about 0.22, raised to 0.3.
        const float F = HarmonicExp2((x - o) / k * 3.321928f);
        const float d = (FastLog10(F + 5.0f) - FastLog10(F)) * k;
        // Where 5 Hz span less than a pixel the bar keeps a thin trace
        // (0.3 of a pixel at least); wider spans are capped at one pixel.
        const float w = d <= scale ? std::max(d, 0.3f) : scale;
        bars.push_back({x, w, BarHeight(p.up), BarHeight(p.down)});
    }
    return bars;
}

float HarmonicOscVisualizer::PartialFrequency(float p, std::size_t n) const
{
    // Interpolates between the partials around index p with a logarithmic weight, 0 at a whole
    // index and nearing 1 just before the next. Halfway it is 1 - log10(5.5), about 0.26, so
    // between 100 and 200 Hz the result is about 126 Hz. At the last index n both neighbours are
    // the same partial.
    const float fq = std::floor(p);
    const auto q = static_cast<std::size_t>(std::max(0.0f, fq));
    const std::size_t next = std::min(q + 1, n);
    const float a = mShown[std::min(q, kPartials - 1)].frequency;
    const float b = mShown[std::min(next, kPartials - 1)].frequency;
    return a + (1.0f - std::log10(10.0f - 9.0f * (p - fq))) * (b - a);
}

std::pair<float, float> HarmonicOscVisualizer::ComputeBandEdges()
{
    float fs = 0.0f, fe = 0.0f;
    return ComputeBandEdges(fs, fe);
}

std::pair<float, float> HarmonicOscVisualizer::ComputeBandEdges(float& startFrequency, float& endFrequency)
{
    const float W = static_cast<float>(getWidth());
    const uint32_t limit = mLimit.load();
    // The last index the band may reach. With a limit of 64, a window from -3 to 70 becomes 0 to
    // 63; a limit of 0 puts both edges on the first partial.
    const float n = limit > 0 ? static_cast<float>(limit - 1) : 0.0f;
    const float s = std::clamp(mWindowStart.load(), 0.0f, n);
    // A disabled band ends where it starts, which the drawing code takes as nothing to draw.
    const float e = mBand.load() ? std::clamp(mWindowEnd.load(), 0.0f, n) : s;
    const auto top = static_cast<std::size_t>(n);
    startFrequency = PartialFrequency(s, top);
    endFrequency = PartialFrequency(e, top);
    const float xs = std::clamp(FrequencyToX(startFrequency), 0.0f, W);
    const float xe = std::clamp(FrequencyToX(endFrequency), 0.0f, W);
    return {xs, xe};
}

void HarmonicOscVisualizer::RenderOpenGLContent()
{
    JuceKorvaneLib::RootRenderContext* ctx = GetRenderContext();
    if (ctx == nullptr)
        return;
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const float scale = GetScaleFactor();
    ctx->SetShader(JuceKorvaneLib::RootRenderContext::kDefaultShader);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel and y grows upwards, unlike in JUCE's 2D painting.
    glOrtho(0, W, 0, H, 0, -256);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const juce::Colour bar(mBarArgb.load());
    // Drawn before any early return and without the fade, so the centre line remains when there
    // are no bars.
    GLU::DrawQuad({0.0f, H / 2.0f - scale, W, 2.0f * scale}, bar);
    // A block of another size than the layout's draws the centre line alone.
    const std::vector<Bar> bars = mBlockValid.load() ? ComputeBars() : std::vector<Bar>{};
    if (bars.empty() && (!mHavePending || !mBlockValid.load())) {
        GLU::CheckGLError(kHarmonicSource, 319);
        return;
    }
    const float fade = std::clamp(1.0f - mFade.load(), 0.0f, 1.0f);
    // The fade takes the place of the bar colour's own alpha.
    glColor4f(bar.getFloatRed(), bar.getFloatGreen(), bar.getFloatBlue(), fade);
    glBegin(GL_QUADS);
    for (const Bar& b : bars) {
        // halfWidth is applied twice to the right of x, so x is the left edge of the bar and not
        // its middle.
        const float x0 = b.x, x1 = b.x + 2.0f * b.halfWidth;
        glVertex2f(x0, H / 2.0f);
        glVertex2f(x1, H / 2.0f);
        glVertex2f(x1, H / 2.0f + b.up * H / 2.0f);
        glVertex2f(x0, H / 2.0f + b.up * H / 2.0f);
        glVertex2f(x0, H / 2.0f);
        glVertex2f(x1, H / 2.0f);
        glVertex2f(x1, H / 2.0f - b.down * H / 2.0f);
        glVertex2f(x0, H / 2.0f - b.down * H / 2.0f);
    }
    glEnd();
    // The band over the effect's window, fading out at its edges.
    const juce::Colour selected(mSelectedArgb.load());
    // At most 13/255, in whole steps of 1/255: a fade of 0.5 gives round(6.5), that is 7/255.
    const float alpha = std::round(13.0f * fade) / 255.0f;
    const float xmin = FrequencyToX(mMinFrequency);
    float fs = 0.0f, fe = 0.0f;
    const auto [xs, xe] = ComputeBandEdges(fs, fe);
    // Each side has its own alpha and OpenGL interpolates between them, which makes the soft
    // edges.
    auto quad = [&](float a, float b, float alphaA, float alphaB) {
        glBegin(GL_QUADS);
        glColor4f(selected.getFloatRed(), selected.getFloatGreen(), selected.getFloatBlue(), alphaA);
        glVertex2f(a, 0.0f);
        glVertex2f(a, H);
        glColor4f(selected.getFloatRed(), selected.getFloatGreen(), selected.getFloatBlue(), alphaB);
        glVertex2f(b, H);
        glVertex2f(b, 0.0f);
        glEnd();
    };
    if ((fs < 0.0f) == (fe < 0.0f)) {
        const float a = std::max(xs, xmin), b = std::max(xe, xmin);
        if (b != a) {
            // The soft edge is 10 scaled pixels or half the band, whichever is less, and negative
            // when the band runs from right to left. At a scale of 1, a band from 100 to 150 is
            // solid from 110 to 140; one from 100 to 112 gets g = 6 and consists of its two ramps
            // alone.
            const float g = std::min(10.0f * scale, std::abs(b - a) / 2.0f) * (b > a ? 1.0f : -1.0f);
            quad(a + g, b - g, alpha, alpha);
            quad(a, a + g, 0.0f, alpha);
            quad(b - g, b, alpha, 0.0f);
        }
    } else {
        // Frequencies of both signs (a block that is not a spectrum): each
        // edge on the axis fades out from the axis' start.
        for (const float edge : {xs, xe}) {
            if (edge < xmin)
                continue;
            // An edge less than 10 scaled pixels from the start shortens the ramp, so the ramp
            // does not begin left of xmin.
            const float g = std::min(10.0f * scale, edge - xmin);
            quad(xmin, edge - g, alpha, alpha);
            quad(edge - g, edge, alpha, 0.0f);
        }
    }
    GLU::CheckGLError(kHarmonicSource, 319);
}

}  // namespace Korvane::PluginCommon
