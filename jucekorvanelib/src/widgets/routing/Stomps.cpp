/*
 * Implements two effect chains driven by discrete parameters, and the cable element that names two
 * slots. EffectPedals shows one pedal and the chosen effects, then draws the chain by making
 * prebuilt cable pictures visible; choosing an effect held elsewhere empties the other slot.
 * Stomps keeps a separate list of panels for each slot and swaps the effects of two slots instead,
 * using the values it stored at the last change. In both, loading sorts the children into lists
 * whose order gives the parameter indexes, and UpdateViewFromModel then refreshes the view, with
 * -1 meaning a layout pass and no parameter.
 */
#include "jucekorvanelib/widgets/routing/Stomps.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

namespace {
using DeclarativeUI::IParameterController;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

constexpr const char* kPedalsSource = "jucekorvanelib/src/widgets/EffectPedals";
constexpr const char* kStompsSource = "jucekorvanelib/src/widgets/Stomps";

// Turns a normalised value into an index by truncation: with 4 values, 0.75 gives 3, and 1.0 gives
// 4, clamped to 3. The result is never negative, and a null controller or an empty range gives 0.
int DiscreteIndex(const IParameterController* c)
{
    if (c == nullptr)
        return 0;
    const int n = c->GetNbValues();
    if (n < 1)
        return 0;
    return std::clamp(static_cast<int>(static_cast<float>(n) * c->GetValue()), 0, n - 1);
}

// Checks presence, not content; the callers parse the text. The thrown line number is the one in
// this helper, so the source argument is what tells which widget failed.
const XmlAttribute* Required(const char* name, const XmlNode* node, const XmlNode* style, const char* source)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (a == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", source, __LINE__);
    return a;
}

std::string Text(const XmlAttribute* a, SShared& shared)
{
    return a == nullptr ? std::string() : shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
}
}  // namespace

// ------------------------------------------------------------------ effect pedals

EffectPedals* EffectPedals::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared);
    // std::stoi throws on text that doesn't start with a number, so a bad slot count ends the
    // creation here.
    const int nbSlots = std::stoi(DeclarativeUI::AttributeText(Required("nb-slots", node, style, kPedalsSource)));
    EffectPedalsConfig config;
    // Called for its exception alone: the read that follows has a default of 0.0 and can use the
    // numeric constants.
    const XmlAttribute* widthAttribute = Required("slot-width", node, style, kPedalsSource);
    config.slotWidth = static_cast<int>(
        GetDoubleAttribute("slot-width", node, style, 0.0, shared.mNumericConstants, 1e9));
    (void)widthAttribute;
    auto path = [&](const char* attribute) {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        return a == nullptr ? std::string() : Text(a, shared);
    };
    if (const std::string in = path("cable-in-img-path"); !in.empty())
        config.inCableImage = in + "1.png";
    const std::string out = path("cable-out-img-path"), direct = path("cable-direct-out-img-path"),
                      link = path("cable-link-img-path");
    // Pictures are numbered from 1 and lists from 0. With 3 slots and the prefix "out" the list is
    // out1.png, out2.png, out3.png, and there are two link pictures. An absent prefix still adds
    // empty strings, which Picture later refuses.
    for (int i = 1; i <= nbSlots; ++i) {
        config.outCableImages.push_back(out.empty() ? std::string() : out + std::to_string(i) + ".png");
        config.directOutCableImages.push_back(direct.empty() ? std::string() : direct + std::to_string(i) + ".png");
        if (i < nbSlots)
            config.linkCableImages.push_back(link.empty() ? std::string() : link + std::to_string(i) + ".png");
    }
    if (const std::string s = path("cable-nostomp-img-path"); !s.empty())
        config.noStompCableImage = s + ".png";
    if (const std::string s = path("cable-nostomp-direct-img-path"); !s.empty())
        config.noStompDirectCableImage = s + ".png";
    const std::vector<int32_t> ids = params.List();
    return new EffectPedals(name, shared.mControllerGenerator, std::vector<int>(ids.begin(), ids.end()),
                            std::move(config));
}

// Position count leaves out the routing parameter: 5 ids give 4 positions, the pedal and three
// slots. MakeCable already runs in the initialiser list and appends to mUnplacedCables, so that
// member must be declared before the two cable pointers.
EffectPedals::EffectPedals(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int>& ids, EffectPedalsConfig config)
    : SmartComponent(name),
      IViewControlled(generator, ids, this),
      mConfig(std::move(config)),
      mPositionCount(static_cast<int>(ids.size()) - 1),
      mNoStompCable(MakeCable("No Stomp Cable")),
      mNoStompDirectCable(MakeCable("No Stomp Direct Cable"))
{
    if (ids.size() < 2)
        throw CException("EffectPedals " + name + ": a routing and a pedal parameter are needed", kPedalsSource,
                         __LINE__);
    // The order of the ids is fixed: routing first, pedal second, then the effect slots from left
    // to right.
    mRoutingParamId = ids[0];
    mPedalParamId = ids[1];
    mSlotParamIds.assign(ids.begin() + 2, ids.end());
}

EffectPedals::~EffectPedals() = default;

// The table is triangular: row `from` starts with the cable to the next position. With 4 positions
// the rows hold 3, 2 and 1 cables, and the cable from 1 to 3 is row 1, entry 1. A backward or
// unknown pair gives null.
SmartComponent* EffectPedals::GetLinkCable(int from, int to) const
{
    if (from < 0 || static_cast<std::size_t>(from) >= mLinkCables.size() || to <= from)
        return nullptr;
    const auto& row = mLinkCables[static_cast<std::size_t>(from)];
    const auto i = static_cast<std::size_t>(to - from - 1);
    return i < row.size() ? row[i] : nullptr;
}

// mUnplacedCables owns the new cable until PlaceCable hands it over; a cable whose picture fails
// to load stays there, so the pointers kept in the tables remain valid.
SmartComponent* EffectPedals::MakeCable(const std::string& name)
{
    mUnplacedCables.push_back(std::make_unique<SmartComponent>(name));
    return mUnplacedCables.back().get();
}

// Moves a cable from mUnplacedCables into the component tree. The pointer is released before the
// entry is erased, since erasing first would delete the cable. A cable already placed is no longer
// found, so a second call does nothing.
void EffectPedals::PlaceCable(SmartComponent* cable, juce::Rectangle<int> r, bool toBack)
{
    const auto held = std::find_if(mUnplacedCables.begin(), mUnplacedCables.end(),
                                   [cable](const std::unique_ptr<SmartComponent>& c) { return c.get() == cable; });
    if (held == mUnplacedCables.end())
        return;
    cable->setBounds(r);
    AddSmartChild(held->release());
    mUnplacedCables.erase(held);
    PlaceChild(cable, r.getX(), r.getY(), r.getWidth(), r.getHeight());
    if (toBack) {
        addAndMakeVisible(cable, 0);
        cable->toBack();
    } else {
        addAndMakeVisible(cable);
    }
}

// Leaves iw and ih untouched on failure, so callers may use the size only after a true result.
bool EffectPedals::Picture(SmartComponent& cable, const std::string& path, int& iw, int& ih)
{
    if (path.empty() || !cable.ReloadImage("bg-image", path))
        return false;
    iw = 0;
    ih = 0;
    cable.GetImageSize("bg-image", iw, ih);
    return true;
}

void EffectPedals::UpdateAfterChildrenLoading()
{
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        SmartComponent* child = GetChildAt(i);
        if (child == nullptr)
            continue;
        // Children stay hidden until a model update selects them, and being on top keeps them
        // above the cables, which are added later.
        child->setVisible(false);
        child->setAlwaysOnTop(true);
        const std::string name = child->GetComponentName();
        // A name holding both words counts as a pedal, because that test comes first. The position
        // in each list is the index the parameter selects.
        if (name.find("Pedal") != std::string::npos)
            mPedals.push_back(child);
        else if (name.find("Effect") != std::string::npos)
            mEffects.push_back(child);
    }
    const int W = std::max(1, getWidth());
    // Kept as a fraction of the width so that the layout follows a resize: a slot of 150 in a
    // width of 600 is 0.25, or 300 pixels once the width is 1200. The lower bound of 1 on W avoids
    // a division by zero.
    mSlotWidth = static_cast<float>(mConfig.slotWidth) / static_cast<float>(W);
    // Position 0 holds the pedal, positions 1 to N the effect slots.
    const int positions = std::max(mPositionCount, 0);
    mLinkCables.clear();
    mLinkCables.resize(static_cast<std::size_t>(std::max(0, positions - 1)));
    // New entries are null and stay null for positions the loop below abandons, which is why
    // UpdateCables tests each pointer before hiding it.
    mInCables.resize(static_cast<std::size_t>(positions));
    mOutCables.resize(static_cast<std::size_t>(positions));
    mDirectOutCables.resize(static_cast<std::size_t>(positions));
    // The first pedal's right and top edges anchor the cables, so without a pedal none can be
    // placed.
    if (mPedals.empty()) {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "init", kLogError, "The list of pedals is empty ");
        return;
    }
    const int g = static_cast<int>(static_cast<float>(W) * mSlotWidth);
    const int PR = mPedals[0]->getRight();
    const int PT = mPedals[0]->getY();
    const double slot = static_cast<double>(W) * mSlotWidth;
    for (int k = 0; k < positions; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        int iw = 0, ih = 0;
        mInCables[uk] = MakeCable("In Cable " + std::to_string(k));
        // Failing here skips the rest of this position, so it gets no link or out cables either.
        if (!Picture(*mInCables[uk], mConfig.inCableImage, iw, ih)) {
            CLog::Log("init", kLogError, "There is no background image for the IN cable ", mConfig.inCableImage);
            continue;
        }
        // Subtracting the picture height fixes the bottom edge at a sixth of a slot below the
        // pedal's top: with g = 120, PT = 40 and ih = 50, y is 10 and the bottom lies at 60.
        PlaceCable(mInCables[uk], {static_cast<int>(slot * k), g / 6 + PT - ih, iw, ih}, false);
        for (int m = k + 1; m < positions; ++m) {
            SmartComponent* cable = MakeCable("Link Cable " + std::to_string(k) + " to " + std::to_string(m));
            // The picture depends on the distance alone, so the links 0 to 2 and 1 to 3 share the
            // second one.
            const auto li = static_cast<std::size_t>(m - k - 1);
            const std::string image = li < mConfig.linkCableImages.size() ? mConfig.linkCableImages[li] : "";
            int lw = 0, lh = 0;
            if (Picture(*cable, image, lw, lh))
                PlaceCable(cable, {static_cast<int>(slot * k + PR - g / 2), PT - g / 4, lw, lh}, false);
            else
                CLog::Log("init", kLogError, "There is no background image for the link cable ", image);
            // Added even when its picture failed, because GetLinkCable finds a cable by its place
            // in the row and a gap would shift the later ones.
            if (uk < mLinkCables.size())
                mLinkCables[uk].push_back(cable);
        }
        mOutCables[uk] = MakeCable("Out Cable " + std::to_string(k));
        const std::string out = uk < mConfig.outCableImages.size() ? mConfig.outCableImages[uk] : "";
        if (!Picture(*mOutCables[uk], out, iw, ih)) {
            CLog::Log("init", kLogError, "There is no background image for the out cable ", out);
            continue;
        }
        // The start point is the same for all positions, so the picture itself must account for
        // where the chain ends. The direct cable reuses this rectangle, sized from the out picture
        // rather than its own.
        const juce::Rectangle<int> outBounds(PR - g / 2, PT - g / 3 - 12, iw + 20, ih + 10);
        PlaceCable(mOutCables[uk], outBounds, false);
        mDirectOutCables[uk] = MakeCable("Out Cable " + std::to_string(k));
        const std::string direct = uk < mConfig.directOutCableImages.size() ? mConfig.directOutCableImages[uk] : "";
        if (Picture(*mDirectOutCables[uk], direct, iw, ih))
            PlaceCable(mDirectOutCables[uk], outBounds, true);
        else
            CLog::Log("init", kLogError, "There is no background image for the direct out cable ", direct);
    }
    int iw = 0, ih = 0;
    // Shown when no position is active. With 120-pixel slots in a width of 480, x is 240 + 40 +
    // 128 = 408 and y is 48 + 8 = 56. The direct variant, at x = 398, is tried once this picture
    // has loaded.
    if (Picture(*mNoStompCable, mConfig.noStompCableImage, iw, ih)) {
        const int y = (2 * g) / 5 + 8;
        PlaceCable(mNoStompCable, {static_cast<int>(mSlotWidth * 2 * W + g / 3) + 128, y, iw + 20, ih + 10}, true);
        if (Picture(*mNoStompDirectCable, mConfig.noStompDirectCableImage, iw, ih))
            PlaceCable(mNoStompDirectCable, {static_cast<int>(mSlotWidth * 2 * W + 30) + 128, y, iw + 20, ih + 10},
                       true);
        else
            CLog::Log("init", kLogError, "There is no background image for the no stomp direct cable ",
                      mConfig.noStompDirectCableImage);
    } else {
        CLog::Log("init", kLogError, "There is no background image for the no stomp cable ",
                  mConfig.noStompCableImage);
    }
}

void EffectPedals::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // Effect positions derive from the width, so a resize must compute them again; -1 matches no
    // slot and leaves the parameters alone.
    if (!mPedals.empty() && !mEffects.empty())
        UpdateViewFromModel(-1);
}

int EffectPedals::IndexOf(int paramId)
{
    return DiscreteIndex(GetParameterController(paramId));
}

// Index 0 means nothing is chosen. A pedal with the first and third slots filled gives 0, 1, 3.
// The ascending order matters, as GetLinkCable refuses backward pairs. The returned reference is
// to a member that the next call overwrites.
const std::vector<int>& EffectPedals::ActivePositions()
{
    mActivePositions.clear();
    if (IndexOf(mPedalParamId) != 0)
        mActivePositions.push_back(0);
    for (std::size_t j = 0; j < mSlotParamIds.size(); ++j)
        if (IndexOf(mSlotParamIds[j]) != 0)
            mActivePositions.push_back(static_cast<int>(j) + 1);
    return mActivePositions;
}

void EffectPedals::UpdateViewFromModel(int paramId)
{
    const auto slot = std::find(mSlotParamIds.begin(), mSlotParamIds.end(), paramId);
    // The slot just changed wins: other slots holding the same effect go back to index 0. This
    // comes before the drawing below, which reads the parameters again.
    if (paramId != -1 && slot != mSlotParamIds.end()) {
        const int a = IndexOf(paramId);
        for (int other : mSlotParamIds)
            if (other != paramId && IndexOf(other) == a)
                SetParamValue(other, 0.0f, false);
    }
    for (SmartComponent* pedal : mPedals)
        pedal->setVisible(false);
    const int pedal = IndexOf(mPedalParamId);
    if (pedal >= 0 && static_cast<std::size_t>(pedal) < mPedals.size())
        mPedals[static_cast<std::size_t>(pedal)]->setVisible(true);
    for (SmartComponent* effect : mEffects)
        effect->setVisible(false);
    const double slotWidth = static_cast<double>(getWidth()) * mSlotWidth;
    for (std::size_t j = 0; j < mSlotParamIds.size(); ++j) {
        const int e = IndexOf(mSlotParamIds[j]);
        if (e < 0 || static_cast<std::size_t>(e) >= mEffects.size())
            continue;
        SmartComponent* effect = mEffects[static_cast<std::size_t>(e)];
        // Slot j sits one slot further right than its number, as the pedal takes position 0: with
        // 150-pixel slots the first effect starts at x = 160.
        effect->setTopLeftPosition(static_cast<int>(slotWidth * static_cast<double>(j + 1)) + 10, effect->getY());
        effect->setVisible(true);
    }
    UpdateCables();
    repaint();
}

// Hides all cables, then shows one path. Active positions 0, 2, 3 give the in cable of 0, the
// links 0 to 2 and 2 to 3, and the out cable of 3. A non-zero routing index selects the normal end
// cable, zero the direct one. Cables missing from the tables are skipped.
void EffectPedals::UpdateCables()
{
    const std::vector<int>& active = ActivePositions();
    auto hide = [](SmartComponent* c) {
        if (c)
            c->setVisible(false);
    };
    for (SmartComponent* c : mInCables)
        hide(c);
    for (SmartComponent* c : mOutCables)
        hide(c);
    for (SmartComponent* c : mDirectOutCables)
        hide(c);
    for (const auto& row : mLinkCables)
        for (SmartComponent* c : row)
            hide(c);
    hide(mNoStompCable);
    hide(mNoStompDirectCable);
    const bool routing = IndexOf(mRoutingParamId) != 0;
    if (active.empty()) {
        SmartComponent& c = routing ? *mNoStompCable : *mNoStompDirectCable;
        c.setVisible(true);
        c.toBack();
        return;
    }
    if (SmartComponent* in = GetInCable(active.front()))
        in->setVisible(true);
    for (std::size_t i = 1; i < active.size(); ++i)
        if (SmartComponent* link = GetLinkCable(active[i - 1], active[i]))
            link->setVisible(true);
    if (SmartComponent* out = routing ? GetOutCable(active.back()) : GetDirectOutCable(active.back()))
        out->setVisible(true);
}

// ------------------------------------------------------------------ stomps

Stomps* Stomps::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared);
    const int effects = std::stoi(DeclarativeUI::AttributeText(Required("nb-effects", node, style, kStompsSource)));
    // The default of -1 matches no index, so without the attribute no slot counts as empty.
    int emptyIndex = -1;
    if (const XmlAttribute* a = FindAttribute("empty-index", node, style))
        emptyIndex = std::atoi(DeclarativeUI::AttributeText(a).c_str());
    const std::vector<int32_t> ids = params.List();
    std::vector<std::string> names;
    for (int32_t id : ids) {
        (void)id;
        names.emplace_back();
    }
    auto stomps = std::unique_ptr<Stomps>(new Stomps(name, shared.mControllerGenerator,
                                                     std::vector<int>(ids.begin(), ids.end()), names, effects,
                                                     emptyIndex));
    return stomps.release();
}

// The first effectCount ids are the slots; the two loading parameters are recognised by name
// wherever they stand in the list. The lower bound of 0 keeps a negative count from becoming a
// huge size.
Stomps::Stomps(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<int>& ids, const std::vector<std::string>& paramNames, int effectCount,
               int emptyIndex)
    : SmartComponent(name),
      IViewControlled(generator, ids, this),
      mEffectCount(effectCount),
      mSlotEffects(static_cast<std::size_t>(std::max(0, effectCount))),
      mEmptyIndex(emptyIndex)
{
    (void)paramNames;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (static_cast<int>(i) < mEffectCount)
            mSlotParamIds.push_back(ids[i]);
        const std::string& paramName = GetParamName(ids[i]);
        if (paramName == kStartLoadingName)
            mStartLoadingParamId = ids[i];
        else if (paramName == kStopLoadingName)
            mStopLoadingParamId = ids[i];
    }
}

Stomps::~Stomps() = default;

void Stomps::UpdateAfterChildrenLoading()
{
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        SmartComponent* child = GetChildAt(i);
        if (child == nullptr)
            continue;
        const std::string name = child->GetComponentName();
        if (name.rfind("Effect", 0) != 0)
            continue;
        // The last character is the slot number, counted from 1: "Effect Delay 2" goes to list 1.
        // A name that starts with "Effect" must therefore end in a digit, or std::stoi throws.
        // Within a list, the child order gives the effect index.
        const int b = std::stoi(name.substr(name.size() - 1));
        if (b >= 1 && b <= mEffectCount) {
            mSlotEffects[static_cast<std::size_t>(b - 1)].push_back(child);
            child->setVisible(false);
            child->setAlwaysOnTop(true);
        }
    }
    // Gives each slot a previous value, which the first exchange of effects needs. Model updates
    // that arrive before mInitialised is set are ignored.
    for (int id : mSlotParamIds)
        mStoredValues[id] = GetParameterController(id)->GetValue();
    mInitialised = true;
}

void Stomps::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    if (!mSlotEffects.empty())
        UpdateViewFromModel(-1);
}

int Stomps::Index(int slot)
{
    return DiscreteIndex(GetParameterController(mSlotParamIds[static_cast<std::size_t>(slot)]));
}

// Works on the stored values, not the live ones, so effects handed out earlier in the same pass
// already count as taken.
bool Stomps::Used(int effect) const
{
    for (int id : mSlotParamIds) {
        const auto it = mStoredValues.find(id);
        const IParameterController* c = const_cast<Stomps*>(this)->GetParameterController(id);
        const int n = c != nullptr ? c->GetNbValues() : 0;
        if (it != mStoredValues.end() && n >= 1 &&
            std::clamp(static_cast<int>(static_cast<float>(n) * it->second), 0, n - 1) == effect)
            return true;
    }
    return false;
}

// Resets the controls inside the panel that the first slot holds for this effect. The explicit
// stack reaches descendants at any depth; the panel itself is not reset.
void Stomps::ResetPanel(int effect)
{
    if (mSlotEffects.empty() || effect < 0 || static_cast<std::size_t>(effect) >= mSlotEffects[0].size())
        return;
    SmartComponent* panel = mSlotEffects[0][static_cast<std::size_t>(effect)];
    std::vector<juce::Component*> stack(panel->getChildren().begin(), panel->getChildren().end());
    while (!stack.empty()) {
        juce::Component* c = stack.back();
        stack.pop_back();
        if (auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(c))
            view->ResetParamsToDefault(true);
        for (juce::Component* child : c->getChildren())
            stack.push_back(child);
    }
}

void Stomps::UpdateViewFromModel(int paramId)
{
    // Layout passes ask with -1: they refresh the panels and never stand
    // for the loading parameters, whichever ids those have.
    if (!mInitialised)
        return;
    if (paramId == -1) {
        UpdatePanels();
        return;
    }
    if (paramId == mStartLoadingParamId) {
        mLoading = true;
        return;
    }
    // The end of a load fills the empty slots with unused effects. With 5 values, empty index 0
    // and slots holding 2, 0, 0, the last two receive 1 and 3, and effect 4, still unused, has its
    // panel reset.
    if (paramId == mStopLoadingParamId) {
        mLoading = false;
        const int values = mSlotParamIds.empty() ? 0 : GetParamNbValues(mSlotParamIds[0]);
        for (std::size_t i = 0; i < mSlotParamIds.size(); ++i) {
            if (Index(static_cast<int>(i)) != mEmptyIndex)
                continue;
            for (int j = 0; j < values; ++j) {
                if (j == mEmptyIndex || Used(j))
                    continue;
                const float v = values - 1 != 0 ? static_cast<float>(j) / static_cast<float>(values - 1) : 0.0f;
                // Stored before the next slot is handled, as Used would otherwise offer the same
                // effect twice. For j = 3 of 5 values v is 0.75, which reads back as index 3.
                mStoredValues[mSlotParamIds[i]] = v;
                SetParamValue(mSlotParamIds[i], v, false);
                ResetPanel(j);
                break;
            }
        }
        for (int j = 0; j < values; ++j)
            if (j != mEmptyIndex && !Used(j))
                ResetPanel(j);
        UpdatePanels();
        return;
    }
    const auto it = std::find(mSlotParamIds.begin(), mSlotParamIds.end(), paramId);
    if (it == mSlotParamIds.end())
        return;
    const auto p = static_cast<std::size_t>(it - mSlotParamIds.begin());
    const int index = Index(static_cast<int>(p));
    // While the controller applies a preset or a state the effect's button
    // keeps its state, as it does during a load.
    const bool applyingState = GetParameterController(paramId)->IsStateChanging();
    // p is valid for mSlotEffects too, since there are never more slot ids than lists. Choosing an
    // effect turns on the button that is its panel's last child; a last child of another type is
    // left alone.
    if (index >= 0 && static_cast<std::size_t>(index) < mSlotEffects[p].size() && !mLoading && !applyingState) {
        SmartComponent* panel = mSlotEffects[p][static_cast<std::size_t>(index)];
        if (auto* button = dynamic_cast<Button*>(panel->GetChild(panel->GetLastChildName(), false)))
            button->SetToggleState(true);
    }
    const float v = GetParameterController(paramId)->GetValue();
    if (index != mEmptyIndex) {
        // The slot that held this effect receives the changed slot's earlier value, so the two
        // trade places: if A goes from 0.25 to 0.75 while B holds 0.75, B becomes 0.25. The
        // earlier value has to be read before v replaces it below. The empty index is exempt, so
        // several slots may be empty at once.
        const float previous = mStoredValues.count(paramId) != 0 ? mStoredValues[paramId] : v;
        for (int other : mSlotParamIds)
            if (other != paramId && DiscreteIndex(GetParameterController(other)) == index) {
                mStoredValues[other] = previous;
                SetParamValue(other, previous, false);
            }
    }
    mStoredValues[paramId] = v;
    UpdatePanels();
}

// Hides all panels first, so a slot whose index has no panel in its list ends up blank.
void Stomps::UpdatePanels()
{
    for (auto& slot : mSlotEffects)
        for (SmartComponent* panel : slot)
            panel->setVisible(false);
    for (std::size_t i = 0; i < mSlotEffects.size() && i < mSlotParamIds.size(); ++i) {
        const int index = Index(static_cast<int>(i));
        if (index >= 0 && static_cast<std::size_t>(index) < mSlotEffects[i].size())
            mSlotEffects[i][static_cast<std::size_t>(index)]->setVisible(true);
    }
}

// Both slot numbers must be present, but std::atoi turns text that isn't a number into 0 without
// an error.
StompCable* StompCable::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const int from = std::atoi(DeclarativeUI::AttributeText(Required("from-slot", node, style, kStompsSource)).c_str());
    const int to = std::atoi(DeclarativeUI::AttributeText(Required("to-slot", node, style, kStompsSource)).c_str());
    return new StompCable(name, from, to);
}

}  // namespace Korvane::JuceKorvaneLib
