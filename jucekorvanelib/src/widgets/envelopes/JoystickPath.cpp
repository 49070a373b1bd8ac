/*
 * Turns an XML node into a point editor bound to parameters and then keeps the two in step. Create
 * reads the attributes, builds the id table, has it checked and constructs the component. The
 * mouse handlers write to parameters and do not move the points themselves; UpdateViewFromModel
 * takes a parameter's id, finds its position in mIds and from that places a point, moves the ring
 * or fills a proxy. That position gives both the role and the point number. mLastActiveIndex is an
 * exception to this flow, as mouseDown and RemoveLastPoint change it before they send it.
 */
#include "jucekorvanelib/widgets/envelopes/JoystickPath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::AttributeText;
using DeclarativeUI::SShared;
using Role = JoystickPathDescription::Role;

namespace {

// The fallback stands in for an absent attribute, not for a malformed one: atoi turns text that
// does not start with a number into 0.
int IntAttribute(const char* name, const XmlNode* node, const XmlNode* style, int fallback)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    return a != nullptr ? std::atoi(AttributeText(a).c_str()) : fallback;
}

// The names the roles are looked for in: the titles of the list when every
// entry has one, else the parameters' own names.
std::vector<std::string> ParamNames(const DeclarativeUI::ParametersAttributes& params,
                                    DeclarativeUI::IParameterControllerGenerator* generator)
{
    const std::vector<int32_t> ids = params.List();
    if (params.titles.size() == ids.size())
        return params.titles;
    std::vector<std::string> names;
    for (int32_t id : ids) {
        // The controller lives just long enough to give its name. An id of -1 or a null generator
        // yields an empty name instead of being skipped, so that names and ids stay aligned by
        // position.
        std::unique_ptr<DeclarativeUI::IParameterController> c(
            id != -1 && generator != nullptr ? generator->CreateParameterController(id, nullptr, nullptr) : nullptr);
        names.push_back(c != nullptr ? c->GetName() : std::string());
    }
    return names;
}

// No role's text is part of another's, so this order decides only for a name that holds two of the
// texts.
constexpr Role kSearchOrder[] = {Role::FirstX,
                                 Role::FirstY,
                                 Role::FirstRateSynced,
                                 Role::FirstRateUnSynced,
                                 Role::LastActivePointIndex,
                                 Role::EditedPoint,
                                 Role::EditedX,
                                 Role::EditedY,
                                 Role::EditedRateSynced,
                                 Role::EditedRateUnSynced,
                                 Role::FeedbackNextPoint,
                                 Role::FeedbackPositionInSegment};

// These roles take n consecutive table entries, one per point; the other roles take a single
// entry.
bool IsBlock(Role role)
{
    return role == Role::FirstX || role == Role::FirstY || role == Role::FirstRateSynced ||
           role == Role::FirstRateUnSynced;
}

}  // namespace

// Ownership passes to the caller as a raw pointer. Until the release at the end a unique_ptr holds
// the path, so an exception thrown during the set-up frees it.
JoystickPath* JoystickPath::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const int count = IntAttribute("nb-points", node, style, 0);
    // A negative count becomes 0 here, since the cast would otherwise ask for an enormous table.
    // Check then refuses it together with 0 and 1.
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> table =
        BuildParamIdTable(n, ParamNames(params, shared.mControllerGenerator), params.List());
    const int minPoints = IntAttribute("min-points", node, style, 1);
    // The optional keeps an absent attribute apart from index 0, which is a valid point.
    std::optional<int> imageIndex;
    if (FindAttribute("pt-img-index", node, style) != nullptr)
        imageIndex = IntAttribute("pt-img-index", node, style, 0);
    // This has to come before the construction and the image set-up: mPoints is indexed with
    // imageIndex below without another range test.
    JoystickPathDescription::Check(n, table, minPoints, imageIndex);

    auto path = std::make_unique<JoystickPath>(static_cast<uint32_t>(n), title, shared.mControllerGenerator, table);
    path->DraggablePoint::Owner::InitFromXML(node, shared);
    path->mMinPoints = minPoints;
    if (imageIndex) {
        DraggablePoint& p = *path->mPoints[static_cast<std::size_t>(*imageIndex)];
        p.mShowImage = true;
        p.repaint();
        if (!path->mPointStyle.imagePath.empty())
            p.SetImage("bg-image", path->mPointStyle.imagePath);
    }
    path->mSegmentColour =
        AColour::GetColourAttribute("segment-color", node, style, juce::Colour(kDefaultSegmentColour), shared).getARGB();
    return path.release();
}

// With n = 4 the table has 24 entries. A parameter "First Point Y" with id 20 fills positions 4 to
// 7 with the ids 20 to 23, so the parameters of a block must have consecutive ids.
std::vector<int32_t> JoystickPath::BuildParamIdTable(std::size_t n, const std::vector<std::string>& names,
                                                    const std::vector<int32_t>& ids)
{
    std::vector<int32_t> table(4 * n + 8, -1);
    for (std::size_t p = 0; p < ids.size() && p < names.size(); ++p) {
        for (Role role : kSearchOrder) {
            if (names[p].find(JoystickPathDescription::RoleText(role)) == std::string::npos)
                continue;
            const std::size_t at = JoystickPathDescription::SingleIndex(role, n);
            if (IsBlock(role)) {
                // An unbound id has to stay -1 for the whole block; counting up from it would give
                // -1, 0, 1 and so bind foreign parameters.
                for (std::size_t i = 0; i < n; ++i)
                    table[at + i] = ids[p] == -1 ? -1 : ids[p] + static_cast<int32_t>(i);
            } else {
                table[at] = ids[p];
            }
            break;
        }
    }
    return table;
}

// Both base classes are constructed before the arguments are tested, and an exception from the
// body still unwinds them. The table length matters because Single and Block index mIds without a
// bounds check.
JoystickPath::JoystickPath(uint32_t n, const std::string& title,
                           DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& idTable)
    : SmartComponent(title),
      IViewControlled(generator, std::vector<int>(idTable.begin(), idTable.end()), this),
      mN(n),
      mIds(idTable)
{
    if (mN < 2 || mIds.size() != 4 * static_cast<std::size_t>(mN) + 8)
        throw std::logic_error("JoystickPath needs at least 2 points and its id table, nb-points is " +
                               std::to_string(mN));
    // Indices are sent as k / (n - 1) and read back by step: a discrete role
    // must have one step per point.
    for (Role role : {Role::LastActivePointIndex, Role::EditedPoint, Role::FeedbackNextPoint}) {
        // These three roles may be left unbound as far as the constructor is concerned. A bound
        // one must be discrete with n values; the message reports 0 steps for a continuous one.
        const int32_t id = Single(role);
        if (id == -1)
            continue;
        DeclarativeUI::IParameterController* c = GetParameterController(id);
        if (!c->IsDiscrete() || c->GetNbValues() != static_cast<int>(mN))
            throw std::logic_error(std::string("JoystickPath ") + JoystickPathDescription::RoleText(role) +
                                   " needs " + std::to_string(mN) + " steps, has " +
                                   std::to_string(c->IsDiscrete() ? c->GetNbValues() : 0));
    }
    // The points in use and the spare ones are created together and start hidden. An update of the
    // last active index later shows points 0 up to that index, so changing the length of the path
    // creates and destroys nothing.
    for (uint32_t i = 0; i < mN; ++i) {
        auto p = std::make_unique<DraggablePoint>(std::to_string(i), this, static_cast<int>(i));
        p->setVisible(false);
        p->setInterceptsMouseClicks(true, true);
        p->setSize(80, 80);
        p->mColour = kPointColour;
        p->mBorderThickness = 1.0f;
        addChildComponent(p.get());
        mPoints.push_back(std::move(p));
    }
    RegisterSlot<void()>("ResetPath", [this] { ResetPath(); });
    RegisterSlot<void()>("GenerateRandomPath", [this] { GenerateRandomPath(); });
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

JoystickPath::~JoystickPath()
{
    // The points are owned by mPoints, not by the component tree, so they are detached before the
    // vector frees them.
    for (auto& p : mPoints)
        removeChildComponent(p.get());
}

void JoystickPath::ClampPosition(float& x, float& y)
{
    // NaN needs its own test because every comparison with it is false and it would pass through
    // std::min. It can arise as 0 / 0 when the field is exactly as wide as a point and the mouse
    // is at its centre.
    for (float* v : {&x, &y})
        *v = std::isnan(*v) || *v < 0.0f ? 0.0f : std::min(*v, 1.0f);
}

// The side of a point's square in pixels, truncated: scale 1 gives 80, scale 1.25 gives 100.
int JoystickPath::GetPointSize()
{
    return static_cast<int>(std::trunc(mPointScale * 80.0f));
}

// Spreads the indices evenly over 0 to 1: with 5 points, index 2 becomes 2 / 4 = 0.5. The test for
// mN avoids a division by zero.
float JoystickPath::IndexValue(uint32_t k) const
{
    return mN > 1 ? static_cast<float>(k) / static_cast<float>(mN - 1) : 0.0f;
}

void JoystickPath::SetIndexParam(Role role, uint32_t k)
{
    if (const int32_t id = Single(role); id != -1)
        GetParameterController(id)->SetValueFromGui(IndexValue(k), true);
}

// Reads the component's bounds, not the parameters, so segments and marker meet the points where
// they are really placed. The width serves for both axes because points are square.
juce::Point<float> JoystickPath::PointCentre(uint32_t i) const
{
    const DraggablePoint& p = *mPoints[i];
    return {static_cast<float>(p.getX() + p.getWidth() / 2), static_cast<float>(p.getY() + p.getWidth() / 2)};
}

// The centre travels over the field less one point size, which keeps the whole point inside. With
// a width of 480 and a size of 80, x = 0 gives 40, x = 0.5 gives 240 and x = 1 gives 440. yScreen
// counts from the top, so callers flip the parameter's value first.
void JoystickPath::PlacePoint(uint32_t i, float x, float yScreen)
{
    const float s = static_cast<float>(GetPointSize());
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    mPoints[i]->SetCentre(std::trunc((w - s) * x + s / 2.0f), std::trunc((h - s) * yScreen + s / 2.0f));
}

int JoystickPath::NextRandom()
{
    // Kept to 0 .. 32767 also where the library's range is wider.
    return std::rand() % 32768;
}

// A left click on the field appends a point while spare ones remain; a right click drops the last
// one while more than mMinPoints are in use.
void JoystickPath::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && static_cast<int>(mLastActiveIndex) > mMinPoints - 1) {
        RemoveLastPoint();
        return;
    }
    if (mLastActiveIndex >= mN - 1 || !e.mods.isLeftButtonDown())
        return;
    const float s = static_cast<float>(GetPointSize());
    // The inverse of PlacePoint: with a width of 480 and a size of 80, a click at 340 gives (340 -
    // 40) / 400 = 0.75. Clicks in the outer half point size fall outside 0 to 1 and are clamped
    // below.
    float x = (e.position.x - s / 2.0f) / (static_cast<float>(getWidth()) - s);
    float y = (e.position.y - s / 2.0f) / (static_cast<float>(getHeight()) - s);
    // The member is raised before the edited index is sent, because UpdateViewFromModel replaces
    // an edited index that lies above mLastActiveIndex.
    const uint32_t k = ++mLastActiveIndex;
    SetIndexParam(Role::EditedPoint, k);
    SetIndexParam(Role::LastActivePointIndex, k);
    if (mInvertY)
        y = 1.0f - y;
    ClampPosition(x, y);
    SetParamValue(Block(Role::FirstX, k), x, true);
    SetParamValue(Block(Role::FirstY, k), y, true);
}

// Shortens the path by lowering the index; the dropped point's parameters keep their values. The
// point before it becomes the edited one. The limit of mMinPoints is tested by the mouse handlers,
// while this method stops just at index 0, below which the unsigned index would wrap.
void JoystickPath::RemoveLastPoint()
{
    if (mLastActiveIndex == 0)
        return;
    const uint32_t k = --mLastActiveIndex;
    SetIndexParam(Role::LastActivePointIndex, k);
    SetIndexParam(Role::EditedPoint, k);
}

// A right click takes away the last point of the path, whichever point was hit. A left click
// selects the point that was hit.
void JoystickPath::PointPressed(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && static_cast<int>(mLastActiveIndex) > mMinPoints - 1) {
        RemoveLastPoint();
        return;
    }
    if (e.mods.isLeftButtonDown())
        SetIndexParam(Role::EditedPoint, static_cast<uint32_t>(index));
}

void JoystickPath::PointDragged(DraggablePoint*, int index, juce::Point<int> centre, const juce::MouseEvent& e)
{
    const float s = static_cast<float>(GetPointSize());
    float x = (static_cast<float>(centre.x) - s / 2.0f) / (static_cast<float>(getWidth()) - s);
    float y = (static_cast<float>(centre.y) - s / 2.0f) / (static_cast<float>(getHeight()) - s);
    const float x0 = Value(Block(Role::FirstX, 0)), y0 = Value(Block(Role::FirstY, 0));
    // Near the first point the dragged one snaps onto it, which closes the path; holding Shift
    // prevents this. Both axes must be within 0.05: with the first point at (0.5, 0.5), a drag to
    // (0.53, 0.47) in parameter values lands on (0.5, 0.5). Point 0 is left out because it would
    // stick to its own old position.
    if (index != 0 && !e.mods.isShiftDown() && std::abs(x0 - x) < kSnapDistance &&
        std::abs(y0 - (1.0f - y)) < kSnapDistance) {
        // These are parameter values already, so unlike the mouse position they need no flip.
        x = x0;
        y = y0;
    } else {
        if (mInvertY)
            y = 1.0f - y;
        ClampPosition(x, y);
    }
    const auto i = static_cast<uint32_t>(index);
    SetParamValue(Block(Role::FirstX, i), x, true);
    SetParamValue(Block(Role::FirstY, i), y, true);
}

// Sends the first point back to the middle of the field; the others ignore a double click.
void JoystickPath::PointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    if (index != 0)
        return;
    SetParamValue(Block(Role::FirstX, 0), 0.5f, true);
    SetParamValue(Block(Role::FirstY, 0), 0.5f, true);
}

// Proxies and rates are optional, so either side can be unbound and the copy is then dropped.
void JoystickPath::CopyToProxy(Role proxy, int32_t from)
{
    if (const int32_t id = Single(proxy); id != -1 && from != -1)
        SetParamValue(id, Value(from), false);
}

void JoystickPath::UpdateViewFromModel(int paramId)
{
    const auto found = std::find(mIds.begin(), mIds.end(), paramId);
    // The test for -1 is needed because unbound roles hold -1 in the table, and the search would
    // take the first of them for a match.
    if (paramId == -1 || found == mIds.end()) {
        repaint();
        return;
    }
    const std::size_t at = static_cast<std::size_t>(found - mIds.begin());
    const std::size_t n = mN;
    using JoystickPathDescription::SingleIndex;
    if (at == SingleIndex(Role::LastActivePointIndex, n)) {
        // The index never goes below the minimum length: with mMinPoints = 3 a parameter value of
        // index 0 still leaves points 0 to 2 shown.
        mLastActiveIndex = std::max<uint32_t>(static_cast<uint32_t>(std::max(mMinPoints - 1, 0)), ValueIndex(paramId));
        for (uint32_t i = 0; i < mN; ++i)
            mPoints[i]->setVisible(i <= mLastActiveIndex);
        // A path of one point can edit just that point. Once it is longer, a selection still on
        // point 0 moves on to point 1.
        if (Single(Role::EditedPoint) != -1) {
            if (mLastActiveIndex == 0)
                SetIndexParam(Role::EditedPoint, 0);
            else if (mEditedPoint == 0)
                SetIndexParam(Role::EditedPoint, 1);
        }
    } else if (at == SingleIndex(Role::EditedPoint, n)) {
        const uint32_t v = ValueIndex(paramId);
        // An index beyond the path is answered with a corrected one, and the ring, mEditedPoint
        // and the proxies stay as they are.
        if (mLastActiveIndex != 0 && v > mLastActiveIndex) {
            SetIndexParam(Role::EditedPoint, mLastActiveIndex);
            return;
        }
        if (mLastActiveIndex == 0 && v != 0) {
            SetIndexParam(Role::EditedPoint, 0);
            return;
        }
        if (v != mEditedPoint) {
            if (mPoints[mEditedPoint]->mRing) {
                mPoints[mEditedPoint]->mRing = false;
                mPoints[mEditedPoint]->repaint();
            }
            // The switch comes before the proxies are filled. A proxy's own update writes to the
            // point mEditedPoint names, so with the old index the new point's values would end up
            // in the old point.
            mEditedPoint = v;
            mPoints[v]->mRing = true;
            mPoints[v]->repaint();
            CopyToProxy(Role::EditedX, Block(Role::FirstX, v));
            CopyToProxy(Role::EditedY, Block(Role::FirstY, v));
            CopyToProxy(Role::EditedRateSynced, Block(Role::FirstRateSynced, v));
            CopyToProxy(Role::EditedRateUnSynced, Block(Role::FirstRateUnSynced, v));
        }
    } else if (at == SingleIndex(Role::EditedX, n) || at == SingleIndex(Role::EditedY, n) ||
               at == SingleIndex(Role::EditedRateSynced, n) || at == SingleIndex(Role::EditedRateUnSynced, n)) {
        // A change of a proxy is passed on to the matching parameter of the edited point.
        const Role block = at == SingleIndex(Role::EditedX, n)   ? Role::FirstX
                           : at == SingleIndex(Role::EditedY, n) ? Role::FirstY
                           : at == SingleIndex(Role::EditedRateSynced, n) ? Role::FirstRateSynced
                                                                          : Role::FirstRateUnSynced;
        if (const int32_t target = Block(block, mEditedPoint); target != -1)
            SetParamValue(target, Value(paramId), true);
    } else if (at == SingleIndex(Role::FeedbackNextPoint, n)) {
        mFeedbackNextPoint = ValueIndex(paramId);
    } else if (at == SingleIndex(Role::FeedbackPositionInSegment, n)) {
        mFeedbackPosition = Value(paramId);
    } else if (at < 2 * n) {
        // Positions below 2n are the X and Y blocks: with n = 4, position 6 is the Y of point 2.
        // Both coordinates are read again since a placement needs the pair.
        const auto i = static_cast<uint32_t>(at % n);
        float x = Value(Block(Role::FirstX, i)), y = 1.0f - Value(Block(Role::FirstY, i));
        ClampPosition(x, y);
        PlacePoint(i, x, y);
        if (i == mEditedPoint)
            CopyToProxy(at < n ? Role::EditedX : Role::EditedY, paramId);
    } else if (at < 4 * n) {
        // The rates do not affect the drawing of points, so just the proxy is refreshed. With n =
        // 4, position 13 is at or above 3n = 12 and means the unsynced rate of point 1.
        const auto i = static_cast<uint32_t>(at % n);
        if (i == mEditedPoint)
            CopyToProxy(at < 3 * n ? Role::EditedRateSynced : Role::EditedRateUnSynced, paramId);
    }
    repaint();
}

void JoystickPath::UpdateChildrenBounds()
{
    // The scale must be stored first, as GetPointSize and through it PlacePoint depend on it.
    mPointScale = GetScaleFactor();
    const int s = GetPointSize();
    for (uint32_t i = 0; i < mN; ++i) {
        DraggablePoint& p = *mPoints[i];
        p.setBounds(p.getX(), p.getY(), s, s);
        PlacePoint(i, Value(Block(Role::FirstX, i)), 1.0f - Value(Block(Role::FirstY, i)));
    }
    repaint();
}

// There is no marker before the path begins, that is for next point 0 or for position 0 on the way
// to point 1. The first test also keeps the subtraction of 1 below from wrapping. Otherwise the
// marker lies between two neighbours: next point 3 at 0.25 takes 0.75 of the centre of point 2 and
// 0.25 of that of point 3.
std::optional<juce::Point<float>> JoystickPath::GetMarkerCentre() const
{
    if (mFeedbackNextPoint == 0 || mFeedbackNextPoint >= mN || (mFeedbackNextPoint == 1 && mFeedbackPosition == 0.0f))
        return std::nullopt;
    const float t = mFeedbackPosition;
    return PointCentre(mFeedbackNextPoint - 1) * (1.0f - t) + PointCentre(mFeedbackNextPoint) * t;
}

void JoystickPath::FillLine(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float thickness)
{
    juce::Path path;
    path.addLineSegment({a, b}, thickness);
    if (!g.getClipBounds().isEmpty() && !path.isEmpty())
        g.fillPath(path);
}

void JoystickPath::DrawCross(juce::Graphics& g)
{
    const float k = GetScaleFactor();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The point colour with its alpha replaced by 89.25, rounded.
    g.setColour(juce::Colour(kPointColour).withAlpha(static_cast<juce::uint8>(89)));
    FillLine(g, {w / 2.0f, 0.0f}, {w / 2.0f, h}, 4.0f * k);
    FillLine(g, {0.0f, h / 2.0f}, {w, h / 2.0f}, 4.0f * k);
}

void JoystickPath::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const float k = GetScaleFactor();
    if (mDrawCross)
        DrawCross(g);
    g.setColour(juce::Colour(mSegmentColour));
    // A last active index of 3 gives three segments, 0-1, 1-2 and 2-3. The marker is filled
    // afterwards in the same colour and so lies over them.
    for (uint32_t i = 0; i < mLastActiveIndex && i + 1 < mN; ++i)
        FillLine(g, PointCentre(i), PointCentre(i + 1), 4.0f * k);
    if (const auto c = GetMarkerCentre()) {
        const float d = k * mMarkerDiameter;
        juce::Path disc;
        disc.addEllipse(c->x - d / 2.0f, c->y - d / 2.0f, d, d);
        if (!g.getClipBounds().isEmpty())
            g.fillPath(disc);
    }
}

// Shortens the path to its minimum length and resets the rates; X and Y are left alone. The
// default of the first point's parameter is used for all n points, including those not in use.
void JoystickPath::ResetPath()
{
    SetIndexParam(Role::LastActivePointIndex, static_cast<uint32_t>(std::max(mMinPoints - 1, 0)));
    for (Role block : {Role::FirstRateUnSynced, Role::FirstRateSynced}) {
        if (Block(block, 0) == -1)
            continue;
        const float d = GetParameterController(Block(block, 0))->GetDefaultValue();
        for (uint32_t i = 0; i < mN; ++i)
            SetParamValue(Block(block, i), d, false);
    }
}

void JoystickPath::GenerateRandomPath()
{
    // Gives 1 to n - 1, so the path has at least one segment: with 5 points, a draw of 10 gives 10
    // % 4 + 1 = 3. Point 0 keeps its place, as the loop starts at 1.
    const uint32_t k = static_cast<uint32_t>(NextRandom()) % (mN - 1) + 1;
    SetIndexParam(Role::LastActivePointIndex, k);
    for (uint32_t i = 1; i <= k; ++i) {
        SetParamValue(Block(Role::FirstX, i), static_cast<float>(NextRandom()) / 32767.0f, true);
        SetParamValue(Block(Role::FirstY, i), static_cast<float>(NextRandom()) / 32767.0f, true);
        // Both rates of a point receive the same draw, so the synced and the unsynced one agree.
        const float r = static_cast<float>(NextRandom()) / 32767.0f;
        if (Block(Role::FirstRateSynced, i) != -1)
            SetParamValue(Block(Role::FirstRateSynced, i), r, true);
        if (Block(Role::FirstRateUnSynced, i) != -1)
            SetParamValue(Block(Role::FirstRateUnSynced, i), r, true);
    }
}

}  // namespace Korvane::JuceKorvaneLib
