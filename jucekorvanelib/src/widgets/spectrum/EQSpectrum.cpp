/*
 * Draws filter curves and draggable control points over a spectrum display, and writes the user's
 * drags back to parameters. Create turns the XML attributes into a Config, builds the widget and
 * then reads its look, in that order, because the constructor sizes the filter lists that the
 * attributes fill. A curve comes either as ready floats from a feedback parameter, copied in
 * UpdateViewFromModel, or from role parameters that mark it dirty, so that the next tick
 * recomputes it. Curves, fades, fill pairs and band points are shared with RenderOpenGLContent
 * under mFilterMutex, and that method copies what it needs before drawing without the lock.
 */
#include "jucekorvanelib/widgets/spectrum/EQSpectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <juce_opengl/juce_opengl.h>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/CException.h"
#include "basictools/StandardNumbers.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;
namespace EM = EqSpectrumMath;

namespace {

constexpr const char* kEqSource = "jucekorvanelib/src/widgets/spectrum/EQSpectrum.cpp";
constexpr float kEqMaxFloat = 3.4028235e38f;

// The position of a name in its list is the slot its parameter id gets in Config::roles, so the
// order matters. BandOf reads the equaliser list as three groups of three: "Bell Gain" at index 4
// is the second parameter of band 1. An entry moved here must move there and in the role constants
// too.
const std::vector<std::string>& RoleNames(EQSpectrum::CurveType type)
{
    static const std::vector<std::string> eq = {"Low Shelf Frequency",  "Low Shelf Gain", "Low Shelf Curve",
                                                "Bell Frequency",       "Bell Gain",      "Bell Q",
                                                "High Shelf Frequency", "High Shelf Gain", "High Shelf Curve"};
    static const std::vector<std::string> filter = {"Low Pass Frequency", "Low Pass Resonance", "High Pass Frequency",
                                                    "High Pass Resonance"};
    static const std::vector<std::string> hplp = {"Low Pass Frequency", "High Pass Frequency"};
    static const std::vector<std::string> none;
    switch (type) {
    case EQSpectrum::CurveType::ForceEq: return eq;
    case EQSpectrum::CurveType::ForceFilter: return filter;
    case EQSpectrum::CurveType::SimpleHpLp: return hplp;
    default: return none;
    }
}

const char* ModeName(EQSpectrum::CurveType type)
{
    switch (type) {
    case EQSpectrum::CurveType::ForceEq: return "force-eq";
    case EQSpectrum::CurveType::ForceFilter: return "force-filter";
    case EQSpectrum::CurveType::SimpleHpLp: return "simple-hp-lp";
    default: return "feedback";
    }
}

// The stream number of a "Spectrum Stream" name: the prefix, one character,
// then a decimal number. None for another name; -1 for a number that does
// not convert.
std::optional<int> StreamNumberOf(const std::string& name)
{
    static const std::string prefix = "Spectrum Stream";
    if (name.rfind(prefix, 0) != 0)
        return std::nullopt;
    // The prefix has 15 characters and the one after it is skipped whatever it is, so "Spectrum
    // Stream 3" leaves "3". The bare prefix leaves nothing and ends as -1 below.
    const std::string digits = name.size() > prefix.size() + 1 ? name.substr(prefix.size() + 1) : std::string();
    // Nine digits at most keep std::stoi within the range of a 32-bit int, so the conversion below
    // cannot throw. Signs and spaces fail the digit test.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        digits.size() > 9)
        return -1;
    return std::stoi(digits);
}

float Distance(juce::Point<float> a, juce::Point<float> b)
{
    return a.getDistanceFrom(b);
}

}  // namespace

// ------------------------------------------------------------------ creation

EQSpectrum* EQSpectrum::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    DeclarativeUI::ParametersAttributes attributes = DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    std::vector<int> ids = attributes.List();
    // The attribute has no fallback: the number of streams decides how the parameter list is split
    // or checked below.
    const int s = GetRequiredAttributeValue<int>("nb-spectrum-streams", node, style, constants, title,
                                                 std::numeric_limits<int>::max());
    if (s < 1)
        throw CException(title + ": nb-spectrum-streams must be at least 1.", kEqSource, __LINE__);
    const bool edited = GetBoolAttribute("edited-band-param", node, style, false, constants);
    const std::string typeText = shared.GetRequiredAttribute("filter-curve-type", node, style, title);
    const std::size_t count = ids.size();
    const std::size_t streams = static_cast<std::size_t>(s);

    Config config;
    // -1 means "no parameter" throughout the widget; Normalized, Plain, Write and Reset accept it
    // and do nothing or return 0.
    config.roles.fill(-1);
    if (typeText == "feedback") {
        const int f = GetRequiredAttributeValue<int>("nb-filter-feedbacks", node, style, constants, title,
                                                     std::numeric_limits<int>::max());
        // Feedback mode goes by position: first the streams, then the feedback curves, and last
        // the parameter that receives the width. Two streams and three feedbacks therefore need at
        // least 2 + 3 + 1 = 6 ids.
        if (f < 1 || count < streams + static_cast<std::size_t>(f) + 1)
            throw CException(title + ": not enough stream/feedback parameters provided. nb-spectrum-streams = " +
                                 std::to_string(s) + " . nb-filter-feedbacks = " + std::to_string(f),
                             kEqSource, __LINE__);
        config.type = CurveType::Feedback;
        config.streams.assign(ids.begin(), ids.begin() + s);
        config.feedbacks.assign(ids.begin() + s, ids.begin() + s + f);
        // The width parameter is the last id of the list, even when more ids than needed are
        // given.
        config.widthId = ids.back();
    } else {
        std::size_t needed = 0;
        if (typeText == "force-eq") {
            config.type = CurveType::ForceEq;
            // Nine roles plus the streams, and one more for the edited band when that is switched
            // on: two streams with an edited band need 2 + 1 + 9 = 12.
            needed = streams + (edited ? 1 : 0) + 9;
        } else if (typeText == "force-filter") {
            config.type = CurveType::ForceFilter;
            needed = streams + (edited ? 1 : 0) + 4;
        } else if (typeText == "simple-hp-lp") {
            config.type = CurveType::SimpleHpLp;
            needed = streams + 2;
        } else {
            throw CException(title + ": unknown filter-curve-type " + typeText +
                                 ". Can only be feedback, force-eq, force-filter or simple-hp-lp",
                             kEqSource, __LINE__);
        }
        // This is a lower bound on the count. Which parameter goes where is settled by name in the
        // loop further down.
        if (count < needed) {
            const char* what = config.type == CurveType::ForceEq       ? "force EQ"
                               : config.type == CurveType::ForceFilter ? "force Filter"
                                                                       : "Hp Lp";
            throw CException(title + ": not enough spectrum stream + " + what + " parameters provided.", kEqSource,
                             __LINE__);
        }
        // Names replace position in these modes, and the loop below reads titles[i] and ids[i]
        // side by side, so the two lists must have the same length.
        if (attributes.titles.size() != count)
            throw CException(title + ": Each parameter must be named.", kEqSource, __LINE__);
        const auto& names = RoleNames(config.type);
        // Starts with every stream unassigned, so that the check after the loop can find a number
        // that was left out.
        config.streams.assign(streams, -1);
        const std::string unknown = title + ": unknown parameter for " + ModeName(config.type) + " mode.";
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& name = attributes.titles[i];
            if (const auto number = StreamNumberOf(name)) {
                if (*number == -1)
                    throw CException(unknown, kEqSource, __LINE__);
                if (*number < 1 || *number > s)
                    throw CException(title + ": " + name + " names stream " + std::to_string(*number) +
                                         ", not one of the " + std::to_string(s) + " streams.",
                                     kEqSource, __LINE__);
                // Names count streams from 1 and the vector from 0: "Spectrum Stream 2" lands in
                // streams[1]. When a number is repeated, the later parameter replaces the earlier
                // one.
                config.streams[static_cast<std::size_t>(*number - 1)] = ids[i];
                continue;
            }
            // In simple-hp-lp mode this name falls through to the role lookup and is rejected
            // there as unknown, since that list does not contain it.
            if (name == "Edited_Band" && config.type != CurveType::SimpleHpLp) {
                config.editedBandId = ids[i];
                continue;
            }
            const auto it = std::find(names.begin(), names.end(), name);
            if (it == names.end())
                throw CException(unknown, kEqSource, __LINE__);
            config.roles[static_cast<std::size_t>(it - names.begin())] = ids[i];
        }
        // The count check cannot see a gap: with two streams, naming number 1 twice gives enough
        // parameters but leaves streams[1] at -1.
        for (std::size_t i = 0; i < streams; ++i)
            if (config.streams[i] == -1)
                throw CException(title + ": Spectrum Stream " + std::to_string(i + 1) + " is not named.", kEqSource,
                                 __LINE__);
        // An "Edited_Band" parameter may be listed while edited-band-param is off. It passes the
        // name check but is dropped here, and the widget then behaves as if it had none.
        if (!edited)
            config.editedBandId = -1;
    }
    // The unique_ptr frees the widget if reading the attributes throws. After release the caller
    // gets a raw pointer and owns the object.
    auto widget = std::make_unique<EQSpectrum>(title, shared.mControllerGenerator, config);
    // A feedback display counts all its parameters; the others their streams.
    widget->ReadSpectrumAttributes(node, title, shared,
                                   config.type == CurveType::Feedback ? count : config.streams.size());
    // Tooltips are tied to the one mode for which GetParamDescriptionInfos produces a record.
    if (config.type == CurveType::SimpleHpLp && shared.mParamTooltipManager != nullptr)
        DeclarativeUI::RegisterParamTooltip(widget.get(), *widget, shared.mParamTooltipManager, attributes);
    return widget.release();
}

namespace {

// Flattens a Config into the id list for the base class, with the streams in front and unset ids
// left out. The constructor passes the number of streams next to it, so the streams have to stay
// first.
std::vector<int> AllIds(const EQSpectrum::Config& c)
{
    std::vector<int> ids = c.streams;
    ids.insert(ids.end(), c.feedbacks.begin(), c.feedbacks.end());
    if (c.widthId != -1)
        ids.push_back(c.widthId);
    for (int id : c.roles)
        if (id != -1)
            ids.push_back(id);
    if (c.editedBandId != -1)
        ids.push_back(c.editedBandId);
    return ids;
}

}  // namespace

EQSpectrum::EQSpectrum(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       const Config& config)
    : Spectrum(title, generator, AllIds(config), config.streams.size(), 4.0f), mConfig(config)
{
    // Feedback mode has one filter per feedback parameter, at the same index. The computed modes
    // have a single one, which is why ComputeCurve can write to mFilters.front().
    mFilters.resize(config.type == CurveType::Feedback ? config.feedbacks.size() : 1);
    // Index i of mRenderFilters is the drawing copy of mFilters[i], so both lists need the same
    // size.
    mRenderFilters.resize(mFilters.size());
    // With an edited-band parameter the widget starts with band 0 selected, so a selection exists
    // before the parameter first reports a value.
    if (config.editedBandId != -1)
        mSelectedBand = 0;

    // Filter numbers in slots count from 1, and a number outside the list is ignored. Showing
    // fades towards the filter's colour, while hiding goes straight to that colour with zero
    // alpha.
    RegisterSlot<void(int, int)>("DisplayFilter", [this](int n, int show) {
        const auto f = FilterNumber(n);
        if (!f)
            return;
        {
            // The inner block ends the lock before repaint is called, so the mutex covers just the
            // change of state.
            const std::lock_guard<std::mutex> lock(mFilterMutex);
            Filter& filter = mFilters[*f];
            if (show > 0) {
                filter.visible = true;
                filter.fade.StartTowards(filter.colour);
            } else {
                filter.visible = false;
                filter.fade.ResetTo(juce::Colour(filter.colour).withAlpha(uint8_t(0)).getARGB());
            }
        }
        repaint();
    });
    // The dB limits are atomics and need no mutex: PaintContent and RenderOpenGLContent load them
    // directly.
    RegisterSlot<void(int)>("SetFilterMindB", [this](int v) {
        mFilterMinDb = static_cast<float>(v);
        repaint();
    });
    RegisterSlot<void(int)>("SetFilterMaxdB", [this](int v) {
        mFilterMaxDb = static_cast<float>(v);
        repaint();
    });
    // The text holds two filter numbers counted from 1, such as "1,3". Text without a comma, with
    // a part that does not convert, or with a number outside the list leaves the state as it was.
    RegisterSlot<void(const std::string&, int)>("FillBetweenFilters", [this](const std::string& text, int enable) {
        const auto comma = text.find(',');
        if (comma == std::string::npos)
            return;
        int a = 0, b = 0;
        try {
            a = std::stoi(text.substr(0, comma));
            b = std::stoi(text.substr(comma + 1));
        } catch (const std::exception&) {
            return;  // a slot never throws
        }
        if (!FilterNumber(a) || !FilterNumber(b))
            return;
        {
            const std::lock_guard<std::mutex> lock(mFilterMutex);
            // A pair has no direction. "1,3" gives p = (0,2) and q = (2,0), and both are looked up
            // so that "3,1" neither adds a second fill nor fails to remove the first.
            const std::pair<int, int> p{a - 1, b - 1}, q{b - 1, a - 1};
            if (enable) {
                if (std::find(mFillPairs.begin(), mFillPairs.end(), p) == mFillPairs.end() &&
                    std::find(mFillPairs.begin(), mFillPairs.end(), q) == mFillPairs.end())
                    mFillPairs.push_back(p);
                // One fade and one colour serve the whole list of pairs, so the ramp restarts even
                // if the pair was already there.
                mFillFade.StartTowards(mFillColour);
            } else {
                std::erase(mFillPairs, p);
                std::erase(mFillPairs, q);
                mFillFade.ResetTo(juce::Colour(mFillColour).withAlpha(uint8_t(0)).getARGB());
            }
        }
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetFillBetweenFiltersColor", [this](const std::string& text) {
        const std::lock_guard<std::mutex> lock(mFilterMutex);
        mFillColour = ParseHexColour(text);
        mFillFade.StartTowards(mFillColour);
    });
    RegisterSlot<void(const std::string&, int)>("SetFilterColor", [this](const std::string& text, int n) {
        if (const auto f = FilterNumber(n)) {
            const std::lock_guard<std::mutex> lock(mFilterMutex);
            mFilters[*f].colour = ParseHexColour(text);
            mFilters[*f].fade.StartTowards(mFilters[*f].colour);
        }
    });
    RegisterSlot<void(const std::string&)>("SetControlPointsColor", [this](const std::string& text) {
        mPointColour = ParseHexColour(text);
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetFilterControlSelectedPointBorderColor", [this](const std::string& text) {
        mSelectedBorderColour = ParseHexColour(text);
        repaint();
    });
}

// Turns a number counted from 1, as used in slots and attributes, into an index. With three
// filters 3 becomes 2, while 0 and 4 give nullopt.
std::optional<std::size_t> EQSpectrum::FilterNumber(int number) const
{
    if (number < 1 || static_cast<std::size_t>(number) > mFilters.size())
        return std::nullopt;
    return static_cast<std::size_t>(number - 1);
}

// Stores a pair of filter numbers as indices and drops it if either is out of range. It takes no
// lock itself: ReadSpectrumAttributes calls it while the widget is still being built.
void EQSpectrum::AddFillPair(int a, int b)
{
    if (!FilterNumber(a) || !FilterNumber(b))
        return;
    mFillPairs.emplace_back(a - 1, b - 1);
}

void EQSpectrum::ReadSpectrumAttributes(const XmlNode* node, const std::string& title, SShared& shared,
                                        std::size_t channels)
{
    // The base class reads its own attributes first, then the filter settings are added on top.
    Spectrum::ReadSpectrumAttributes(node, title, shared, channels);
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    auto number = [&](const char* name, float fallback) {
        return GetAttributeValue<float>(name, node, style, fallback, constants, kEqMaxFloat);
    };
    auto flag = [&](const char* name, bool fallback) { return GetBoolAttribute(name, node, style, fallback, constants); };
    auto colour = [&](const std::string& name, uint32_t fallback) {
        return AColour::GetColourAttribute(name, node, style, juce::Colour(fallback), shared).getARGB();
    };
    const std::size_t f = mFilters.size();
    const float plainThickness = number("filter-curve-thickness", 4.0f);
    for (std::size_t i = 0; i < f; ++i) {
        // A single filter uses the plain attribute name; with two or more, the names end in a
        // number counted from 1. The second filter's colour is thus "filter-color-2".
        const std::string suffix = f >= 2 ? "-" + std::to_string(i + 1) : "";
        mFilters[i].colour = colour("filter-color" + suffix, 0xFFFFE4C4);
        mFilters[i].thickness = plainThickness;
        // The unnumbered thickness is the shared default. The attribute is looked up first so that
        // a filter without its own number keeps that default.
        if (!suffix.empty() && FindAttribute("filter-curve-thickness" + suffix, node, style) != nullptr)
            mFilters[i].thickness = StandardStof(GetStringAttribute("filter-curve-thickness" + suffix, node, style, ""));
    }
    mRightClickControl = flag("enable-right-click-control", false);
    mFilterMinDb = number("filter-min-db", -30.0f);
    mFilterMaxDb = number("filter-max-db", 20.0f);
    mLegendColour = colour("filter-legend-color", 0xFFFFE4C4);
    mFillColour = colour("fill-between-filters-color", 0xFFFFE4C4);
    mPointColour = colour("filter-control-points-color", 0xFFFFFFFF);
    mSelectedFillColour = colour("filter-control-selected-point-fill-color", 0xFF555555);
    mSelectedBorderColour = colour("filter-control-selected-point-border-color", 0xFF555555);
    // Converts the fade time into a count of pull periods: 500 with a period of 50 gives 10 steps.
    // The lower limit of 1 covers the default of 0 and times shorter than one period.
    mFadeSteps = std::max(number("fill-between-filters-fadein", 0.0f) / static_cast<float>(GetPullPeriodMs()), 1.0f);
    for (Filter& filter : mFilters) {
        filter.fade.steps = mFadeSteps;
        filter.fade.ResetTo(filter.colour);
    }
    mFillFade.steps = mFadeSteps;
    // Each "fill-between-filters" child holds one pair as text, for example "1,2", which
    // AddFillPair stores as (0,1). Other child elements are skipped.
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        if (DeclarativeUI::NodeNameOf(child) != "fill-between-filters")
            continue;
        const std::string text(child->value(), child->value_size());
        const auto comma = text.find(',');
        const int a = StandardStoi(text.substr(0, comma));
        const int b = StandardStoi(comma == std::string::npos ? std::string() : text.substr(comma + 1));
        AddFillPair(a, b);
    }
    // Has to follow the loop over the children, because the starting alpha depends on whether a
    // pair was found.
    mFillFade.ResetTo(mFillPairs.empty() ? juce::Colour(mFillColour).withAlpha(uint8_t(0)).getARGB() : mFillColour);
    const std::string style_ = GetStringAttribute("point-style", node, style, "double-circle");
    // A value other than "simple-circle", including an unknown one, gives the double circle.
    mPointStyle = style_ == "simple-circle" ? PointStyle::SimpleCircle : PointStyle::DoubleCircle;
    mResetFrequency = flag("reset-frequency", true);
}

// ------------------------------------------------------------------ parameters

float EQSpectrum::Normalized(int id)
{
    // Returns the parameter's value as its controller holds it, with 0 standing in for an unset id
    // or one without a controller.
    DeclarativeUI::IParameterController* c = id == -1 ? nullptr : GetParameterController(id);
    return c ? c->GetValue() : 0.0f;
}

float EQSpectrum::Plain(int id)
{
    DeclarativeUI::IParameterController* c = id == -1 ? nullptr : GetParameterController(id);
    if (c == nullptr)
        return 0.0f;
    // The mapping turns the normalized value into the parameter's own unit. A parameter without a
    // mapping gives its normalized value unchanged.
    const MappingTools::MappingHolder* m = c->GetMapping();
    return m ? m->ToPlain(c->GetValue()) : c->GetValue();
}

void EQSpectrum::Write(int id, float normalized)
{
    // The clamp lets the drag code pass results outside 0 to 1, such as those from a pointer above
    // or below the widget. An id that is unset or has no controller is ignored.
    if (id != -1 && GetParameterController(id) != nullptr)
        SetParamValue(id, std::clamp(normalized, 0.0f, 1.0f), true);
}

void EQSpectrum::Reset(int id)
{
    DeclarativeUI::IParameterController* c = id == -1 ? nullptr : GetParameterController(id);
    // Parameters that declare themselves not resettable keep their value on a double-click.
    if (c != nullptr && c->IsResetable())
        SetParamValue(id, c->GetDefaultValue(), true);
}

void EQSpectrum::UpdateViewFromModel(int paramId)
{
    // Without this return, -1 would match an unset editedBandId or an unset role further down and
    // be handled as if a real parameter had changed.
    if (paramId == -1)
        return;
    const auto& fb = mConfig.feedbacks;
    if (const auto it = std::find(fb.begin(), fb.end(), paramId); it != fb.end()) {
        const std::size_t j = static_cast<std::size_t>(it - fb.begin());
        const DeclarativeUI::DataView data = GetParameterController(paramId)->GetData();
        // The size is in bytes, and bytes beyond the last whole float are dropped: 4098 bytes give
        // 1024 values. Missing or empty data gives 0 and clears the curve.
        const std::size_t n = data.data && data.size > 0 ? static_cast<std::size_t>(data.size) / sizeof(float) : 0;
        bool visible = false;
        {
            const std::lock_guard<std::mutex> lock(mFilterMutex);
            Filter& filter = mFilters[j];
            filter.curve.resize(n);
            if (n > 0)
                std::memcpy(filter.curve.data(), data.data, n * sizeof(float));
            double sum = 0.0;
            for (float v : filter.curve)
                sum += v;
            // A curve whose mean is 60 or more counts as no curve: 100 values of 60 sum to 6000,
            // which reaches the limit. An empty curve compares 0 with 0 and is ruled out too. The
            // test is negated, so a sum that is not a number still counts as a curve.
            filter.hasCurve = !(sum >= 60.0 * static_cast<double>(n));
            // Copied while the lock is held, so the decision to repaint can be made after it is
            // released.
            visible = filter.visible;
        }
        if (visible)
            repaint();
        return;
    }
    if (paramId == mConfig.editedBandId) {
        // The parameter's discrete index (a continuous one counts the bands).
        DeclarativeUI::IParameterController* c = GetParameterController(paramId);
        const int count = std::max(1, c->GetNbValues() > 0 ? c->GetNbValues() : static_cast<int>(GetBandCount()));
        // Scales the value to a band index. With three bands 0.0, 0.5 and 1.0 give 0, 1 and 3, and
        // the clamp brings the last down to 2. These are the values mouseDown sends for the three
        // bands.
        mSelectedBand = std::clamp(static_cast<int>(static_cast<float>(count) * c->GetValue()), 0, count - 1);
        repaint();
        return;
    }
    if (mConfig.type != CurveType::Feedback &&
        std::find(mConfig.roles.begin(), mConfig.roles.end(), paramId) != mConfig.roles.end()) {
        // Just marks the curve. Several role changes between two ticks then cost a single
        // computation in UpdateComputedCurve.
        mCurveDirty = true;
        return;
    }
    Spectrum::UpdateViewFromModel(paramId);
}

void EQSpectrum::UpdateChildrenBounds()
{
    Spectrum::UpdateChildrenBounds();
    const int width = getWidth();
    // Feedback curves need one value per pixel column, so the width is published through its
    // parameter. RenderOpenGLContent skips a curve whose length differs from the current width.
    if (mConfig.type == CurveType::Feedback && mConfig.widthId != -1) {
        if (DeclarativeUI::IParameterController* c = GetParameterController(mConfig.widthId)) {
            const MappingTools::MappingHolder* m = c->GetMapping();
            SetParamValue(mConfig.widthId, m ? m->ToNormalized(static_cast<float>(width)) : static_cast<float>(width),
                          false);
        }
    }
    const std::lock_guard<std::mutex> lock(mFilterMutex);
    for (RenderFilter& r : mRenderFilters)
        r.points.resize(static_cast<std::size_t>(std::max(width, 0)));
    // The computed curve also has one value per column, so a new size makes it stale. The next
    // tick on which the widget is showing rebuilds it.
    if (mConfig.type != CurveType::Feedback)
        mCurveDirty = true;
    for (Filter& f : mFilters)
        f.fade.ResetTo(f.colour);
    mFillFade.ResetTo(mFillPairs.empty() ? juce::Colour(mFillColour).withAlpha(uint8_t(0)).getARGB() : mFillColour);
}

// ------------------------------------------------------------------ computed curve

void EQSpectrum::OnTick()
{
    Spectrum::OnTick();
    // While the widget is not showing, the dirty flag simply stays set, and the work is done on
    // the first tick after it appears.
    if (isShowing())
        UpdateComputedCurve();
}

bool EQSpectrum::UpdateComputedCurve()
{
    // Feedback curves arrive complete, so there is nothing to compute. The return value tells
    // whether a new curve was made.
    if (mConfig.type == CurveType::Feedback)
        return false;
    // A new sample rate moved the analyser's frequencies under the columns.
    const std::pair<float, unsigned> layout{GetAnalysis().GetSampleRate(), GetPointCount()};
    if (layout != mCurveLayout)
        mCurveDirty = true;
    if (!mCurveDirty)
        return false;
    mCurveLayout = layout;
    // Cleared before the computation, so that a change flagged while it runs leads to another pass
    // instead of being lost.
    mCurveDirty = false;
    ComputeCurve();
    repaint();
    return true;
}

void EQSpectrum::ComputeCurve()
{
    // Computes one dB value per pixel column, together with the control points. The work is done
    // in local vectors, and the lock is taken at the end just to hand them over. In simple-hp-lp
    // mode the curve stays at zero, because the drawing uses the band points instead.
    const auto& r = mConfig.roles;
    const std::size_t width = static_cast<std::size_t>(std::max(getWidth(), 0));
    // centres[i] is the frequency under column i. Columns beyond the end of the list are computed
    // at frequency 0 rather than read out of range.
    const std::vector<float>& centres = GetCentres();
    std::vector<float> curve(width, 0.0f);
    if (mConfig.type == CurveType::ForceEq) {
        // Frequencies and gains go in as plain values, but the shelf curves and the bell Q go in
        // normalized. ThreeBandDb relies on this mix.
        EM::ThreeBand eq;
        eq.lowShelfFrequency = Plain(r[kLowShelfFrequency]);
        eq.lowShelfGain = Plain(r[kLowShelfGain]);
        eq.lowShelfCurve = Normalized(r[kLowShelfCurve]);
        eq.bellFrequency = Plain(r[kBellFrequency]);
        eq.bellGain = Plain(r[kBellGain]);
        eq.bellQ = Normalized(r[kBellQ]);
        eq.highShelfFrequency = Plain(r[kHighShelfFrequency]);
        eq.highShelfGain = Plain(r[kHighShelfGain]);
        eq.highShelfCurve = Normalized(r[kHighShelfCurve]);
        for (std::size_t i = 0; i < width; ++i)
            curve[i] = EM::ThreeBandDb(eq, i < centres.size() ? centres[i] : 0.0f);
    } else if (mConfig.type == CurveType::ForceFilter) {
        EM::FilterPair p;
        p.lowPass = Plain(r[kLowPassFrequency]);
        p.highPass = Plain(r[kHighPassFrequency]);
        p.lowPassResonance = Normalized(r[kLowPassResonance]);
        p.highPassResonance = Normalized(r[kHighPassResonance]);
        // Finds the plain values at both ends of a parameter's mapping, or 0 and 1 without one.
        // The ends may come in either order, hence the max and min below.
        auto range = [this](int id) -> std::pair<float, float> {
            DeclarativeUI::IParameterController* c = id == -1 ? nullptr : GetParameterController(id);
            const MappingTools::MappingHolder* m = c ? c->GetMapping() : nullptr;
            return m ? std::pair{m->ToPlain(0.0f), m->ToPlain(1.0f)} : std::pair{0.0f, 1.0f};
        };
        const auto lp = range(r[kLowPassFrequency]);
        const auto hp = range(r[kHighPassFrequency]);
        // A low pass at the top of its range and a high pass at the bottom count as switched off.
        // With a range of 20 to 20000, a low pass at 20000 is inactive and one at 19999 is active.
        p.lowPassActive = p.lowPass < std::max(lp.first, lp.second);
        p.highPassActive = p.highPass > std::min(hp.first, hp.second);
        for (std::size_t i = 0; i < width; ++i)
            curve[i] = EM::FilterPairDb(p, i < centres.size() ? centres[i] : 0.0f);
    }
    // Position in this list is the band number, which RenderOpenGLContent compares with the
    // hovered and selected bands.
    std::vector<juce::Point<float>> points;
    for (std::size_t b = 0; b < GetBandCount(); ++b)
        points.push_back(GetBandPoint(static_cast<int>(b)));
    // These two flags matter for simple-hp-lp, the one mode in which RenderOpenGLContent uses
    // them. The other modes store them without effect.
    const float hpf = Plain(r[kHpLpHighPass]), lpf = Plain(r[kHpLpLowPass]);
    // The curve, the points and the two flags change under one lock, so a frame cannot mix old
    // points with new flags.
    const std::lock_guard<std::mutex> lock(mFilterMutex);
    mFilters.front().curve = std::move(curve);
    mBandPoints = std::move(points);
    mHpAboveLp = hpf > lpf;
    mHpEqualsLp = hpf == lpf;
}

std::vector<float> EQSpectrum::GetFilterCurve(std::size_t filter) const
{
    // Hands out a copy, so the caller can use it after the lock is gone. An index past the end
    // gives an empty curve.
    const std::lock_guard<std::mutex> lock(mFilterMutex);
    return filter < mFilters.size() ? mFilters[filter].curve : std::vector<float>{};
}

std::vector<std::pair<int, int>> EQSpectrum::GetFillPairs() const
{
    const std::lock_guard<std::mutex> lock(mFilterMutex);
    return mFillPairs;
}

uint32_t EQSpectrum::FetchFadeColour(int filter)
{
    const std::lock_guard<std::mutex> lock(mFilterMutex);
    // A negative number selects the fade shared by the fills. Other numbers are indices from 0 and
    // must be below the number of filters, as they are not checked here.
    if (filter < 0)
        return mFillFade.Fetch();
    return mFilters[static_cast<std::size_t>(filter)].fade.Fetch();
}

// ------------------------------------------------------------------ tooltip

void EQSpectrum::GetParamDisplayInfos(std::vector<TooltipContent>& list)
{
    GetParamDescriptionInfos(list);
    for (TooltipContent& record : list) {
        // The controller can be used without a null check, because GetParamDescriptionInfos adds a
        // record just for a parameter whose controller it has found.
        DeclarativeUI::IParameterController* c = GetParameterController(record.paramId);
        char text[96];
        // Shows the plain value without decimals, followed by the unit: 440.4 with the unit Hz
        // reads "440 Hz". snprintf cuts off text that does not fit the buffer.
        std::snprintf(text, sizeof text, "%.0f %s", static_cast<double>(Plain(record.paramId)), c->GetUnit().c_str());
        record.valueText = text;
    }
}

void EQSpectrum::GetParamDescriptionInfos(std::vector<TooltipContent>& list)
{
    list.clear();
    // The list is emptied before this test, so other modes, or no selection, leave it empty
    // instead of holding old records. Otherwise it gets at most one entry, for the selected band.
    if (mConfig.type != CurveType::SimpleHpLp || mSelectedBand < 0)
        return;
    const int id = BandOf(mSelectedBand).frequency;
    DeclarativeUI::IParameterController* c = id == -1 ? nullptr : GetParameterController(id);
    if (c == nullptr)
        return;
    TooltipContent record;
    record.paramId = id;
    record.displayName = c->GetDisplayName();
    record.paramName = c->GetName();
    record.normalizedText = juce::String(c->GetValue(), 6).toStdString();
    list.push_back(std::move(record));
}

// ------------------------------------------------------------------ bands

std::size_t EQSpectrum::GetBandCount() const
{
    switch (mConfig.type) {
    case CurveType::ForceEq: return 3;
    case CurveType::ForceFilter:
    case CurveType::SimpleHpLp: return 2;
    default: return 0;
    }
}

EQSpectrum::Band EQSpectrum::BandOf(int band) const
{
    // Maps a band number to its parameter ids, with -1 where a band has no such parameter. The
    // equaliser case uses the number as an offset without a check, so it must be 0 to 2.
    const auto& r = mConfig.roles;
    switch (mConfig.type) {
    case CurveType::ForceEq: {
        // Three consecutive roles per band: band 1 starts at 3 and takes roles 3, 4 and 5, the
        // bell's frequency, gain and Q.
        const std::size_t k = static_cast<std::size_t>(band) * 3;
        return {r[k], r[k + 1], r[k + 2]};
    }
    case CurveType::ForceFilter:
        return band == 0 ? Band{r[kLowPassFrequency], r[kLowPassResonance], -1}
                         : Band{r[kHighPassFrequency], r[kHighPassResonance], -1};
    // Band 0 is the high pass here, the reverse of force-filter and of the order in RoleNames.
    // mouseDrag and the shape in RenderOpenGLContent depend on this.
    case CurveType::SimpleHpLp: return band == 0 ? Band{r[kHpLpHighPass], -1, -1} : Band{r[kHpLpLowPass], -1, -1};
    default: return {};
    }
}

std::vector<int> EQSpectrum::HitOrder() const
{
    switch (mConfig.type) {
    case CurveType::ForceEq: return {0, 1, 2};
    case CurveType::ForceFilter: return {0, 1};
    // BandAt takes the first band within reach, not the nearest. When the two points lie close
    // together, the low pass is therefore the one picked.
    case CurveType::SimpleHpLp: return {1, 0};
    default: return {};
    }
}

juce::Point<float> EQSpectrum::GetBandPoint(int band)
{
    // Gives the position of a band's control point with y counted upwards from the bottom. Mouse
    // positions count downwards, so BandAt and mouseDown use h - y.
    const Band b = BandOf(band);
    const float h = static_cast<float>(getHeight()), w = static_cast<float>(getWidth());
    const float x = PointXOfFrequency(Plain(b.frequency));
    switch (mConfig.type) {
    case CurveType::ForceEq: return {x, h * Normalized(b.second)};
    // Resonance covers just the upper half of the widget. With a height of 200, a value of 0 gives
    // y = 100 and 1 gives y = 200; mouseDrag uses the inverse.
    case CurveType::ForceFilter: return {x, (Normalized(b.second) + 1.0f) * 0.5f * h};
    // The points of this mode sit at a fixed height and move sideways. The padding added here is
    // subtracted again in mouseDrag and for the feet of the drawn shape.
    case CurveType::SimpleHpLp: return {x + w * GetPaddingRatio(), 0.8f * h};
    default: return {};
    }
}

int EQSpectrum::BandAt(juce::Point<int> position)
{
    const float h = static_cast<float>(getHeight());
    const float reach = 20.0f * GetScaleFactor();
    for (int band : HitOrder()) {
        const juce::Point<float> p = GetBandPoint(band);
        // Flips y to compare with the pointer. The reach grows with the scale factor, like the
        // sizes of the drawn circles.
        if (Distance(position.toFloat(), {p.x, h - p.y}) < reach)
            return band;
    }
    return -1;
}

void EQSpectrum::mouseMove(const juce::MouseEvent& e)
{
    mMouse = e.position.roundToInt();
    const int hovered = BandAt(mMouse);
    bool changed = false;
    {
        // The drawing pass reads the hovered band under the same lock. A repaint is requested
        // after the block, and just when the band has changed, so plain movement costs no frame.
        const std::lock_guard<std::mutex> lock(mFilterMutex);
        changed = hovered != mHoveredBand;
        mHoveredBand = hovered;
    }
    if (changed)
        TriggerOpenGLRepaint();
}

void EQSpectrum::mouseDown(const juce::MouseEvent& e)
{
    mMouse = e.position.roundToInt();
    const int band = BandAt(mMouse);
    // A press that hits nothing stores -1, which makes mouseDrag ignore the movement, while the
    // selected band stays as it was.
    mDraggedBand = band;
    mDragOffset = {};
    mRightDrag = false;
    if (band >= 0) {
        mSelectedBand = band;
        const juce::Point<float> p = GetBandPoint(band);
        const float h = static_cast<float>(getHeight());
        // Remembers how far the point lies from the pointer, so that it does not jump when
        // grabbed. A point at x = 100 pressed at 104 gives -4, and moving the pointer to 110 puts
        // it at 106.
        mDragOffset = {static_cast<int>(p.x) - mMouse.x, static_cast<int>(h - p.y) - mMouse.y};
        // The third parameter of an equaliser band follows a right-button drag.
        if (mConfig.type == CurveType::ForceEq && mRightClickControl && e.mods.isRightButtonDown()) {
            mRightDrag = true;
            mRightDragStartY = e.position.y;
            mRightDragStartValue = Normalized(BandOf(band).third);
        }
    }
    if (mSelectedBand >= 0 && mConfig.editedBandId != -1) {
        // Spreads the band number over 0 to 1: three bands send 0, 0.5 and 1, two bands send 0 and
        // 1. UpdateViewFromModel turns these back into the same numbers.
        const float divisor = mConfig.type == CurveType::ForceEq ? 2.0f : 1.0f;
        SetParamValue(mConfig.editedBandId, static_cast<float>(mSelectedBand) / divisor, false);
    }
    TriggerOpenGLRepaint();
}

void EQSpectrum::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || mDraggedBand < 0)
        return;
    mMouse = e.position.roundToInt();
    const Band b = BandOf(mDraggedBand);
    if (mRightDrag) {
        // Upwards raises the value: the movement from the press over the height.
        const float h = std::max(1.0f, static_cast<float>(getHeight()));
        // With a height of 200, a press at value 0.4 followed by a move of 50 pixels up gives 0.4
        // + 50 / 200 = 0.65. The sum starts from the value at the press, so rounding does not
        // build up during the drag.
        Write(b.third, mRightDragStartValue + (mRightDragStartY - e.position.y) / h);
        return;
    }
    // The target is where the control point should be, which is the pointer plus the offset stored
    // at the press.
    const int tx = mMouse.x + mDragOffset.x, ty = mMouse.y + mDragOffset.y;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    int column = 0;
    if (mConfig.type == CurveType::SimpleHpLp) {
        const float pad = w * GetPaddingRatio();
        // Removes the padding that GetBandPoint added. With a width of 1000 and a ratio of 0.05, x
        // is held between 50 and 949 and becomes column 0 to 899. The inner max keeps the upper
        // bound from falling below the lower one, which std::clamp does not allow.
        column = static_cast<int>(std::clamp(static_cast<float>(tx), pad, std::max(pad, w * (1.0f - GetPaddingRatio()) - 1.0f)) - pad);
    } else {
        // The inner max keeps the bounds in order for a width of 0.
        column = std::clamp(tx, 0, std::max(0, getWidth() - 1));
    }
    const auto& centres = GetCentres();
    const float f = column >= 0 && static_cast<std::size_t>(column) < centres.size() ? centres[static_cast<std::size_t>(column)] : 0.0f;
    auto normalizedFrequency = [this](int id, float plain) {
        DeclarativeUI::IParameterController* c = id == -1 ? nullptr : GetParameterController(id);
        const MappingTools::MappingHolder* m = c ? c->GetMapping() : nullptr;
        return m ? m->ToNormalized(plain) : plain;
    };
    switch (mConfig.type) {
    case CurveType::ForceEq:
        Write(b.frequency, normalizedFrequency(b.frequency, f));
        // Inverse of GetBandPoint, with ty counted from the top: at a height of 200, ty = 50 gives
        // 0.75.
        Write(b.second, 1.0f - static_cast<float>(ty) / h);
        break;
    case CurveType::ForceFilter: {
        // Inverse of the half-height placement in GetBandPoint. At a height of 200 half is 100, so
        // ty = 50 gives 0.5, and targets in the lower half turn negative and are clamped to 0 by
        // Write. A height below 2 gives a half of 0, and the resonance is then left alone to avoid
        // the division.
        const float half = static_cast<float>(static_cast<int>(h / 2.0f));
        Write(b.frequency, normalizedFrequency(b.frequency, f));
        if (half > 0.0f)
            Write(b.second, 1.0f - static_cast<float>(ty) / half);
        break;
    }
    case CurveType::SimpleHpLp: {
        const int lp = mConfig.roles[kHpLpLowPass], hp = mConfig.roles[kHpLpHighPass];
        // The two points cannot be dragged past each other. With the high pass at 200, dragging
        // the low pass to 150 writes 200. Both limits are compared as plain frequencies, before
        // the mapping.
        if (mDraggedBand == 1)
            Write(lp, normalizedFrequency(lp, std::max(f, Plain(hp))));
        else
            Write(hp, normalizedFrequency(hp, std::min(f, Plain(lp))));
        break;
    }
    default: break;
    }
}

void EQSpectrum::mouseUp(const juce::MouseEvent& e)
{
    mMouse = e.position.roundToInt();
    // Ends the drag but leaves mSelectedBand, so the point stays highlighted after the button is
    // released.
    mDraggedBand = -1;
    mRightDrag = false;
}

void EQSpectrum::mouseDoubleClick(const juce::MouseEvent& e)
{
    const int band = BandAt(e.position.roundToInt());
    if (band < 0)
        return;
    const Band b = BandOf(band);
    switch (mConfig.type) {
    case CurveType::ForceEq:
        // The right button resets the same third parameter that a right-button drag changes, and
        // under the same option. The other double-clicks reset frequency and gain.
        if (e.mods.isRightButtonDown() && mRightClickControl) {
            Reset(b.third);
        } else {
            if (mResetFrequency)
                Reset(b.frequency);
            Reset(b.second);
        }
        break;
    case CurveType::ForceFilter:
        if (mResetFrequency)
            Reset(b.frequency);
        Reset(b.second);
        break;
    // The frequency is the one parameter of these bands, so reset-frequency has no say here.
    case CurveType::SimpleHpLp: Reset(b.frequency); break;
    default: break;
    }
}

// ------------------------------------------------------------------ drawing

void EQSpectrum::PaintContent(juce::Graphics& g)
{
    Spectrum::PaintContent(g);
    const juce::Font font = GetTextDrawable().GetFont();
    const float fs = font.getHeight();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const int interval = GetDbInterval();
    const float maxDb = mFilterMaxDb.load(), minDb = mFilterMinDb.load();
    const int top = static_cast<int>(maxDb), bottom = static_cast<int>(minDb);
    // An interval below 1 would break the modulo or keep the loop from moving down, and equal
    // limits would divide by zero.
    if (interval < 1 || maxDb == minDb)
        return;
    g.setFont(font);
    g.setColour(juce::Colour(mLegendColour));
    // Starts at a multiple of the interval: a maximum of 20 with an interval of 6 gives 18, 12, 6
    // and so on, stopping above the minimum. For a negative maximum the remainder is negative too,
    // so the first value can lie above the maximum; its y is then negative and the test below
    // skips it.
    for (int v = top - (top % interval); v > bottom; v -= interval) {
        if (v == top)
            continue;
        // Linear from the maximum at the top to the minimum at the bottom. With limits 20 and -30
        // and a height of 500, 0 dB lies at y = 200, level with the same value in
        // RenderOpenGLContent.
        const float y = (maxDb - static_cast<float>(v)) / (maxDb - minDb) * h;
        // Leaves out labels that would lie within about one line of the top edge.
        if (y > 1.1f * fs)
            g.drawText(std::to_string(v) + "dB", juce::Rectangle<float>(w - 3.0f * fs, y - 0.5f * fs, 3.0f * fs, fs),
                       juce::Justification::centredRight, false);
    }
}

void EQSpectrum::RenderOpenGLContent()
{
    using namespace juce::gl;
    // The base class draws first, so the filter curves and the points end up over the spectrum.
    Spectrum::RenderOpenGLContent();
    if (GetRenderContext() == nullptr)
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float s = GetScaleFactor();
    const float filterMin = mFilterMinDb.load(), span = mFilterMaxDb.load() - filterMin;
    if (w <= 0.0f || h <= 0.0f)
        return;
    // The analyser's final projection: upside down with "flip-curve".
    ProjectCurves();
    const std::size_t width = static_cast<std::size_t>(getWidth());
    // The pass's own lists, reused from frame to frame.
    std::vector<uint32_t>& colours = mPass.colours;
    std::vector<char>& drawn = mPass.drawn;
    std::vector<char>& shown = mPass.shown;
    std::vector<std::pair<int, int>>& pairs = mPass.pairs;
    std::vector<juce::Point<float>>& bandPoints = mPass.bandPoints;
    colours.resize(mFilters.size());
    drawn.resize(mFilters.size());
    shown.resize(mFilters.size());
    uint32_t fillColour = 0;
    bool fillRunning = false;
    int hovered = -1;
    bool hpAbove = false, hpEqual = false;
    {
        // Copies what the frame needs in one go, so curves, pairs and points belong together and
        // the long drawing below does not hold up methods that wait for the lock.
        const std::lock_guard<std::mutex> lock(mFilterMutex);
        for (std::size_t i = 0; i < mFilters.size(); ++i) {
            Filter& f = mFilters[i];
            const bool running = f.fade.IsRunning();
            // After a resize the old curve has the wrong length and is left out until one of the
            // new width arrives. A filter that is no longer visible still counts as drawn while
            // its fade runs.
            drawn[i] = f.curve.size() == width && f.hasCurve && (f.visible || running);
            shown[i] = f.hasCurve && f.visible;
            colours[i] = f.fade.Fetch();
            if (drawn[i])
                mRenderFilters[i].curve.assign(f.curve.begin(), f.curve.end());
        }
        pairs.assign(mFillPairs.begin(), mFillPairs.end());
        fillRunning = mFillFade.IsRunning();
        fillColour = mFillFade.Fetch();
        bandPoints.assign(mBandPoints.begin(), mBandPoints.end());
        hovered = mHoveredBand;
        hpAbove = mHpAboveLp;
        hpEqual = mHpEqualsLp;
    }
    auto strip = [](const std::vector<float>& v, uint32_t argb) {
        // The vector holds x and y in turn, so fewer than four floats is less than two vertices
        // and nothing to draw.
        if (v.size() < 4)
            return;
        const juce::Colour c(argb);
        glColor4ub(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, v.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(v.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    };
    // A span of 0 would divide by zero below. The simple-hp-lp mode has its own shape further down
    // and skips this part.
    if (span != 0.0f && mConfig.type != CurveType::SimpleHpLp) {
        for (std::size_t i = 0; i < mFilters.size(); ++i) {
            if (!drawn[i])
                continue;
            RenderFilter& r = mRenderFilters[i];
            r.points.resize(r.curve.size());
            // Puts the minimum at y = 0 and the maximum at the full height, counted upwards like
            // the band points. With limits -30 and 20 and a height of 500, 0 dB becomes 30 / 50 *
            // 500 = 300.
            for (std::size_t k = 0; k < r.curve.size(); ++k)
                r.points[k] = {static_cast<float>(k), (r.curve[k] - filterMin) / span * h};
            OpenGLGraphicalUtility::ComputePolylineStrip(r.points, mFilters[i].thickness * s, r.strip);
            strip(r.strip, colours[i]);
        }
        for (const auto& [a, b] : pairs) {
            const std::size_t ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
            // A negative index would turn into a very large one in the cast and be rejected here.
            // The points of both filters come from the loop above, so both must have been drawn in
            // this frame.
            if (ia >= mFilters.size() || ib >= mFilters.size() || !drawn[ia] || !drawn[ib])
                continue;
            // The area is filled while both filters are visible, or while the fill's own fade is
            // still running.
            if (!(shown[ia] && shown[ib]) && !fillRunning)
                continue;
            const auto& pa = mRenderFilters[ia].points;
            const auto& pb = mRenderFilters[ib].points;
            const std::size_t n = std::min(pa.size(), pb.size());
            const juce::Colour c(fillColour);
            glColor4ub(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
            glBegin(GL_QUADS);
            // One quad per pair of neighbouring columns, so n points give n - 1 quads. Writing j +
            // 1 < n avoids the wrap-around that n - 1 would have for an empty list.
            for (std::size_t j = 0; j + 1 < n; ++j) {
                glVertex2f(pa[j].x, pa[j].y);
                glVertex2f(pa[j + 1].x, pa[j + 1].y);
                glVertex2f(pb[j + 1].x, pb[j + 1].y);
                glVertex2f(pb[j].x, pb[j].y);
            }
            glEnd();
        }
    }
    // The band points stay empty until ComputeCurve has run once, so the size test also covers
    // frames before that.
    if (mConfig.type == CurveType::SimpleHpLp && bandPoints.size() == 2) {
        const juce::Point<float> hp = bandPoints[0], lp = bandPoints[1];
        const float pad = w * GetPaddingRatio();
        std::vector<juce::Point<float>>& shape = mPass.shape;
        // The outline rises from the bottom over one padding width to the high-pass point, runs
        // level to the low-pass point and falls again. With points at 300 and 600 and a padding of
        // 50, its corners lie at x = 250, 300, 600 and 650.
        shape.assign(1, {hp.x - pad, 0.0f});
        if (hpAbove) {
            // When the high pass lies above the low pass the two slopes cross, and the crossing
            // becomes the peak. With the high pass at 320, the low pass at 300 and a padding of
            // 50, they meet at x = 310, at four fifths of the points' height.
            const juce::Line<float> a({hp.x - pad, 0.0f}, hp), b({lp.x + pad, 0.0f}, lp);
            shape.push_back(a.getIntersection(b));
        } else {
            shape.push_back(hp);
            // With equal frequencies both points coincide, and a second one would add a segment of
            // zero length to the polyline.
            if (!hpEqual)
                shape.push_back(lp);
        }
        shape.push_back({lp.x + pad, 0.0f});
        RenderFilter& r = mRenderFilters.front();
        OpenGLGraphicalUtility::ComputePolylineStrip(shape, mFilters.front().thickness * s, r.strip);
        strip(r.strip, colours.front());
    }
    // The control points.
    for (std::size_t band = 0; band < bandPoints.size(); ++band) {
        // The points are drawn after the curves and fills, so they stay on top of them.
        const juce::Point<float> p = bandPoints[band];
        const bool isHovered = static_cast<int>(band) == hovered;
        const bool isSelected = static_cast<int>(band) == mSelectedBand;
        const juce::Colour point(mPointColour.load());
        if (mPointStyle == PointStyle::SimpleCircle) {
            if (isSelected) {
                juce::Colour fill(mSelectedFillColour);
                // A selected point is drawn at half its fill's opacity until the pointer is over
                // it. The border keeps its full colour in both cases.
                if (!isHovered)
                    fill = fill.withMultipliedAlpha(0.5f);
                OpenGLGraphicalUtility::DrawRoundShape(p, 16.0f * s, 16.0f * s, fill);
                OpenGLGraphicalUtility::DrawEllipseOutline(p, 16.0f * s, 16.0f * s, juce::Colour(mSelectedBorderColour.load()),
                                                           2.0f * s);
            } else {
                const float r = (isHovered ? 16.0f : 9.0f) * s;
                OpenGLGraphicalUtility::DrawRoundShape(p, r, r, point);
            }
        } else if (!isHovered && !isSelected) {
            // At rest a point is two thin rings. Once hovered or selected, the outer ring grows
            // from 14 to 20 and the inner ring becomes a filled dot of the same size.
            OpenGLGraphicalUtility::DrawEllipseOutline(p, 14.0f * s, 14.0f * s, point, 2.0f * s);
            OpenGLGraphicalUtility::DrawEllipseOutline(p, 8.0f * s, 8.0f * s, point, 2.0f * s);
        } else {
            OpenGLGraphicalUtility::DrawEllipseOutline(p, 20.0f * s, 20.0f * s, point, 2.0f * s);
            OpenGLGraphicalUtility::DrawRoundShape(p, 8.0f * s, 8.0f * s, point);
        }
    }
    OpenGLGraphicalUtility::CheckGLError(kEqSource, __LINE__);
}

}  // namespace Korvane::JuceKorvaneLib
