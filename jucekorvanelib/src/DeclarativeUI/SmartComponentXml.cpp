// The generic XML attributes of every component element, the component's
// attribute table, and the three drawable operations of the component: the
// copy of a drawable, the inline graphic items and the look-and-feel element.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/BuilderNames.h"
#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/XmlBoolAttribute.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/graphics/ShapeDrawables.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

// Builds the generic part of a component from its XML element and, apart from that, offers the
// same properties by name through a table of getters and setters. GetSmartComponentAttribute runs
// in a fixed order: parent variables, natural size, position and size, checks, bounds, drawable
// sets, then the remaining flags, the look and the inline graphics. Later steps read what earlier
// ones stored, so moving one can change the result. Expressions take their variables from the
// shared numeric constants, which are rewritten along the way, so the meaning of a name depends on
// when it is read. A broken rule throws a CException and stops the build there.
constexpr const char* kSmartComponentXmlSource = "jucekorvanelib/src/DeclarativeUI/SmartComponent";
// Farther than any screen or scrolled list reaches, and small enough that a
// position plus a size still fits an int.
constexpr double kMaxGeometry = 16777216.0;

// The text has to identify the element and the values, because the line recorded is the one in
// here, whichever check failed.
[[noreturn]] void Fail(const std::string& text)
{
    throw CException(text, kSmartComponentXmlSource, __LINE__);
}

// A missing attribute and one without a value both give an empty string. The copy goes by
// value_size, so it does not rely on a terminating zero.
std::string Text(const XmlAttribute* a)
{
    return a != nullptr && a->value() != nullptr ? std::string(a->value(), a->value_size()) : std::string();
}

// Formats a number for the error messages with six decimals: 12.5 becomes 12.500000. snprintf
// stops at the buffer's size, so a huge double gives a shortened text and no overrun.
std::string F(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

std::string TitlePrefix(const std::string& title)
{
    return title.empty() ? std::string() : title + ": ";
}

// Empty pieces are dropped and blanks are kept: "a,,b" gives "a" and "b", while "a, b" gives "a"
// and " b". Callers that count the pieces therefore do not count empty ones, and an empty text
// gives an empty vector.
std::vector<std::string> Split(const std::string& text, char delimiter)
{
    std::vector<std::string> out;
    std::string current;
    for (char c : text)
    {
        if (c == delimiter)
        {
            if (!current.empty())
                out.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

// Reads one component element with the build context.
struct Reader
{
    // The element and its style go into each lookup together, so a value can come from either one.
    // All members are borrowed, so a Reader must not outlive the call that made it.
    const XmlNode* node;
    const XmlNode* style;
    SShared& shared;

    const XmlAttribute* Find(std::string_view name) const { return FindAttribute(name, node, style); }
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // Evaluates with the variables as they stand at this moment. Reading the same attribute before
    // and after a change to the numeric constants can give two results.
    double Expr(std::string_view name) const
    {
        return XMLUtilsDetail::Evaluate(Find(name), shared.mNumericConstants);
    }
    // Evaluates one piece of a list attribute by wrapping it in a temporary attribute. rapidxml
    // stores the pointers it is given without copying, so text must stay alive until Evaluate
    // returns, which it does here.
    double ExprText(const std::string& text) const
    {
        rapidxml::xml_attribute<char> a;
        a.name("v", 1);
        a.value(text.c_str(), text.size());
        return XMLUtilsDetail::Evaluate(&a, shared.mNumericConstants);
    }
    // Gives the text after ResolveText has worked on it with the string constants.
    // Text(Find(name)) gives the raw spelling instead, which is what the test for the word "scale"
    // uses.
    std::string Resolved(std::string_view name) const
    {
        return shared.ResolveText(Text(Find(name)), shared.mStringConstants);
    }
    bool Bool(std::string_view name, bool def) const
    {
        return GetBoolAttribute(name, node, style, def, shared.mNumericConstants);
    }
    // A missing attribute returns def without evaluating anything. One that is present is
    // evaluated as a double and then converted to T, with the name passed along to Convert.
    template <class T>
    T Value(std::string_view name, T def) const
    {
        if (!Has(name))
            return def;
        return XMLUtilsDetail::Convert<T>(name, Expr(name));
    }
};

}  // namespace

// ------------------------------------------------------------ attribute table

const AttributeDescriptionMap& SmartComponent::GetAttributeDescriptions() const
{
    using S = SmartComponent;
    // Built once, on the first call, and shared by all components afterwards. Its entries must
    // therefore hold no state of a particular component; they receive the component as an
    // argument.
    static const AttributeDescriptionMap table = [] {
        AttributeDescriptionMap t = ADrawable().GetAttributeDescriptions();
        t.name = "smartcomponent";
        const AttributeDescriptionMap& drawable = ADrawable().GetAttributeDescriptions();
        // The drawable's own table is added twice more, under a prefix and tied to a member, so
        // that the hover and disabled looks can be addressed like the normal one.
        t.AddPrefixed<S, ADrawable>("hover-", &S::mHover, drawable);
        t.AddPrefixed<S, ADrawable>("disable-", &S::mDisabled, drawable);
        // Wraps functions written for SmartComponent into the holder-based form of the table. The
        // static_cast is unchecked, so these entries may be used only on holders that really are
        // SmartComponents. get and set are copied into the stored functions, because the
        // parameters are gone when add returns.
        auto add = [&t](const char* name, AttributeType type, AttributeValue def,
                        std::function<AttributeValue(const S&)> get, std::function<void(S&, const AttributeValue&)> set,
                        int32_t flags = 0) {
            AttributeDescription d;
            d.type = type;
            d.defaultValue = def;
            d.getter = [get](const AttributesHolder& h) { return get(static_cast<const S&>(h)); };
            d.setter = [set](AttributesHolder& h, const AttributeValue& v) { set(static_cast<S&>(h), v); };
            d.flags = flags;
            t.AddAttribute(name, std::move(d));
        };
        using V = const AttributeValue&;
        add(
            "title", AttributeType::String, std::string(),
            [](const S& c) { return AttributeValue(AttributeValue::TextRef(c.GetName())); },
            [](S& c, V v) {
                // The name is kept in two places, the holder's own and the JUCE component's. Both
                // are written here so that lookups through either one agree.
                const std::string& name = v;
                c.SetName(name);
                c.setName(juce::String(name));
            },
            AttributeDescription::NotCopied);
        // JUCE keeps one rectangle, so moving along one axis passes the other three values back
        // unchanged. No check against the parent takes place on this path.
        add("x", AttributeType::Int, 0, [](const S& c) { return AttributeValue(c.getX()); },
            [](S& c, V v) { c.setBounds(v.ToInt(), c.getY(), c.getWidth(), c.getHeight()); });
        add("y", AttributeType::Int, 0, [](const S& c) { return AttributeValue(c.getY()); },
            [](S& c, V v) { c.setBounds(c.getX(), v.ToInt(), c.getWidth(), c.getHeight()); });
        // Width and height go through the component's own setters, not straight to setBounds as x
        // and y do.
        add("w", AttributeType::Int, 0, [](const S& c) { return AttributeValue(c.getWidth()); },
            [](S& c, V v) { c.SetComponentWidth(v.ToInt()); });
        add("h", AttributeType::Int, 0, [](const S& c) { return AttributeValue(c.getHeight()); },
            [](S& c, V v) { c.SetComponentHeight(v.ToInt()); });
        for (const char* key : {"bg-image", "bg-image-hover", "disable-bg-image"})
            t.AddImageAttribute<S>(key);
        // Member entries store and repaint only when the value changes.
        t.AddMemberFloat<S>("bg-image-margin-x", &S::mImageMarginX, 0.0f);
        // Unlike the XML reader, which ignores a margin as large as the component, this entry
        // makes no comparison with the component's size.
        t.AddMemberFloat<S>("bg-image-margin-y", &S::mImageMarginY, 0.0f);
        t.AddMemberBool<S>("bg-image-corners", &S::mClipImageToShape, false);
        // The same for the members held as plain integers.
        auto storeIfChanged = [](S& c, uint32_t& member, uint32_t value) {
            if (member == value)
                return;
            member = value;
            c.repaint();
        };
        add(
            "hover-color", AttributeType::Colour, juce::Colour(kNoColour),
            [](const S& c) { return AttributeValue(c.mHover.GetBackground().GetColour()); },
            [](S& c, V v) {
                const juce::Colour colour = v;
                if (colour.getARGB() == kNoColour)
                {
                    // No hover colour of its own: the inherited one shows,
                    // and the hover look stops following the mouse.
                    c.mHover.GetBackground().ClearColour();
                    c.SetRepaintOnMouseActivity(false);
                }
                else
                {
                    c.mHover.SetBackgroundColour(colour);
                    c.SetRepaintOnMouseActivity(true);
                }
            });
        // The attribute says the opposite of the JUCE flag, so both directions negate: disable =
        // true calls setEnabled(false).
        add("disable", AttributeType::Bool, false, [](const S& c) { return AttributeValue(!c.isEnabled()); },
            [](S& c, V v) { c.setEnabled(!v.ToBool()); });
        add("disable-color", AttributeType::Colour, juce::Colour(kDefaultDisabledOverlay),
            [](const S& c) { return AttributeValue(juce::Colour(c.mDisabledOverlay)); },
            [storeIfChanged](S& c, V v) { storeIfChanged(c, c.mDisabledOverlay, v.ToColour().getARGB()); });
        t.AddMemberBool<S>("react-to-mouse-when-disabled", &S::mMouseWhenDisabled, false);
        add("bg-disable-color", AttributeType::Colour, juce::Colour(kNoColour),
            [](const S& c) { return AttributeValue(c.mDisabled.GetBackground().GetColour()); },
            [](S& c, V v) { c.mDisabled.SetBackgroundColour(v); });
        add("text-disable-color", AttributeType::Colour, juce::Colour(kNoColour),
            [](const S& c) { return AttributeValue(c.mDisabled.GetTextDrawable().GetTextColour()); },
            [](S& c, V v) { c.mDisabled.SetTextColour(v); });
        add("border-disable-color", AttributeType::Colour, juce::Colour(kNoColour),
            [](const S& c) { return AttributeValue(c.mDisabled.GetBorder().GetColour()); },
            [](S& c, V v) { c.mDisabled.SetBorderColour(v); });
        add("url", AttributeType::String, std::string(),
            [](const S& c) { return AttributeValue(AttributeValue::TextRef(c.mLink)); },
            [](S& c, V v) { c.SetUrl(static_cast<const std::string&>(v)); });
        t.AddMemberString<S>("tooltip", &S::mTooltip);
        // The delay is an unsigned member behind a signed attribute, hence the casts. The default
        // of 350 must match the one used when the XML is read.
        add("tooltip-delay-ms", AttributeType::Int, 350,
            [](const S& c) { return AttributeValue(static_cast<int>(c.mTooltipDelayMs)); },
            [storeIfChanged](S& c, V v) { storeIfChanged(c, c.mTooltipDelayMs, static_cast<uint32_t>(v.ToInt())); });
        t.AddMemberBool<S>("check-bounds", &S::mCheckBounds, true);
        add("should-save-bounds", AttributeType::Bool, true,
            [](const S& c) { return AttributeValue(c.GetShouldSaveBounds()); },
            [](S& c, V v) { c.SetShouldSaveBounds(v.ToBool()); });
        // The member is stored negated, so a member value of false means that the alpha test is
        // on, which is the default.
        add("alpha-hit-test", AttributeType::Bool, true, [](const S& c) { return AttributeValue(!c.mNoAlphaHitTest); },
            [](S& c, V v) { c.mNoAlphaHitTest = !v.ToBool(); });
        t.AddMemberFloat<S>("alpha-hit-test-threshold", &S::mAlphaHitTestThreshold, 64.0f / 255.0f);
        // JUCE reads and writes the flags for the component and for its children as a pair. The
        // setter fetches both first and changes only its own, otherwise it would overwrite
        // allow-click-on-children.
        add("intercept-mouse", AttributeType::Bool, true,
            [](const S& c) {
                bool self = false, children = false;
                c.getInterceptsMouseClicks(self, children);
                return AttributeValue(self);
            },
            [](S& c, V v) {
                bool self = false, children = false;
                c.getInterceptsMouseClicks(self, children);
                c.setInterceptsMouseClicks(v.ToBool(), children);
            });
        // The other half of the same pair: the component's own flag is fetched and passed back
        // unchanged.
        add("allow-click-on-children", AttributeType::Bool, false,
            [](const S& c) {
                bool self = false, children = false;
                c.getInterceptsMouseClicks(self, children);
                return AttributeValue(children);
            },
            [](S& c, V v) {
                bool self = false, children = false;
                c.getInterceptsMouseClicks(self, children);
                c.setInterceptsMouseClicks(self, v.ToBool());
            });
        add("bring-to-front-on-click", AttributeType::Bool, false,
            [](const S& c) { return AttributeValue(c.isBroughtToFrontOnMouseClick()); },
            [](S& c, V v) { c.setBroughtToFrontOnMouseClick(v.ToBool()); });
        add("juceRepaintOnMouseActivity", AttributeType::Bool, false,
            [](const S& c) { return AttributeValue(c.IsRepaintingOnMouseActivity()); },
            [](S& c, V v) { c.SetRepaintOnMouseActivity(v.ToBool()); });
        add("hide", AttributeType::Bool, false, [](const S& c) { return AttributeValue(!c.isVisible()); },
            [](S& c, V v) { c.HideIfPositive(v.ToBool() ? 1 : 0); });
        // Three attributes share mScaleMode: 0 is no resizing, 1 plain resizing, 2 using-scale and
        // 3 using-desktop-scale. Modes 2 and 3 also read as true here. Writing true stores 1 even
        // over a 2 or 3, so the order in which the three are set matters.
        add("is-resizing", AttributeType::Bool, true, [](const S& c) { return AttributeValue(c.mScaleMode != 0); },
            [](S& c, V v) { c.mScaleMode = v.ToBool() ? 1 : 0; });
        add("using-scale", AttributeType::Bool, false, [](const S& c) { return AttributeValue(c.mScaleMode == 2); },
            [](S& c, V v) {
                // False leaves the mode untouched, so that switching this off cannot wipe out a
                // mode chosen through one of the other two attributes. The desktop entry below
                // works the same way.
                if (v.ToBool())
                    c.mScaleMode = 2;
            });
        add("using-desktop-scale", AttributeType::Bool, false,
            [](const S& c) { return AttributeValue(c.mScaleMode == 3); },
            [](S& c, V v) {
                if (v.ToBool())
                    c.mScaleMode = 3;
            });
        // There is no flag to read back, so the getter asks whether the component has a cached
        // image at the moment.
        add("save-buffer-to-image", AttributeType::Bool, false,
            [](const S& c) { return AttributeValue(c.getCachedComponentImage() != nullptr); },
            [](S& c, V v) { c.setBufferedToImage(v.ToBool()); });
        add("is-opaque", AttributeType::Bool, false, [](const S& c) { return AttributeValue(c.isOpaque()); },
            [](S& c, V v) { c.setOpaque(v.ToBool()); });
        add("fit-height-to-text", AttributeType::Bool, false, [](const S& c) { return AttributeValue(c.mFitHeight); },
            [](S& c, V v) { c.SetFitHeightToText(v.ToBool()); });
        add("fit-width-to-text", AttributeType::Bool, false, [](const S& c) { return AttributeValue(c.mFitWidth); },
            [](S& c, V v) { c.SetFitWidthToText(v.ToBool()); });
        add("padding-for-fit-to-text", AttributeType::Int, 0,
            [](const S& c) { return AttributeValue(static_cast<int>(c.mTextMargin)); },
            [storeIfChanged](S& c, V v) { storeIfChanged(c, c.mTextMargin, static_cast<uint32_t>(v.ToInt())); });
        // Flex item properties: plain accessors.
        auto flexInt = [&add](const char* name, int def, int32_t FlexItemProperties::*field) {
            add(name, AttributeType::Int, def,
                [field](const S& c) { return AttributeValue(static_cast<int>(c.mFlexItem.*field)); },
                [field](S& c, V v) { c.mFlexItem.*field = v.ToInt(); });
        };
        flexInt("flex", -1, &FlexItemProperties::flex);
        flexInt("flex-order", 0, &FlexItemProperties::order);
        flexInt("flex-margin-left", 0, &FlexItemProperties::marginLeft);
        flexInt("flex-margin-right", 0, &FlexItemProperties::marginRight);
        flexInt("flex-margin-top", 0, &FlexItemProperties::marginTop);
        flexInt("flex-margin-bottom", 0, &FlexItemProperties::marginBottom);
        flexInt("min-width", 0, &FlexItemProperties::minWidth);
        flexInt("max-width", -1, &FlexItemProperties::maxWidth);
        flexInt("min-height", 0, &FlexItemProperties::minHeight);
        flexInt("max-height", -1, &FlexItemProperties::maxHeight);
        flexInt("align-self", 0, &FlexItemProperties::alignSelf);
        // A bool, so it cannot go through flexInt, but it too is stored with no repaint or layout.
        add("force-scale-resize", AttributeType::Bool, true,
            [](const S& c) { return AttributeValue(c.mFlexItem.forceScaleResize); },
            [](S& c, V v) { c.mFlexItem.forceScaleResize = v.ToBool(); });
        return t;
    }();
    return table;
}

// ------------------------------------------------------------ element attributes

void SmartComponent::ReadWidgetAttributes(const XmlNode*, const XmlNode*, SShared&) {}

// Needs the final size, so it must run after setBounds; the drawable area starts at 0, 0 because
// it is relative to the component. It also needs the custom states to exist already, since it only
// fills those found in mStates.
void SmartComponent::ReadDrawableAttributes(const XmlNode* node, const XmlNode* style, SShared& shared)
{
    ADrawable::SetBounds({0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())});
    ADrawable::InitFromXML(node, style, shared, "", false);
    // The test is on the prefix alone, so hover-color or hover-bg-image is enough to turn on
    // repainting when the mouse enters or leaves. Without such an attribute the setting stays as
    // it was.
    if (HasAttributeWithPrefix("hover-", node, style))
    {
        mHover.InitFromXML(node, style, shared, "hover-", false);
        SetRepaintOnMouseActivity(true);
    }
    if (HasAttributeWithPrefix("disable-", node, style))
        mDisabled.InitFromXML(node, style, shared, "disable-", false);
    // A state called "selected" reads the attributes that begin with "selected-".
    for (auto& [name, state] : mStates)
        state->InitFromXML(node, style, shared, name + "-");
}

// The component must already have its name, which goes into the messages, and its parent, if it
// has one, because the size variables and the bounds check depend on it. An exception leaves the
// component partly set up, as settings are written while the element is read.
void SmartComponent::GetSmartComponentAttribute(const XmlNode* node, SmartComponent* c, SShared& shared)
{
    namespace V = PositionVariables;
    const XmlNode* style = shared.GetStyle(node);
    const Reader r{node, style, shared};
    auto& vars = shared.mNumericConstants;
    const std::string title = c->GetName();
    juce::Component* parent = c->getParentComponent();

    // Parent variables.
    if (parent != nullptr)
    {
        vars[V::kParentWidth] = parent->getWidth();
        vars[V::kParentHeight] = parent->getHeight();
        // The previous component is looked up by the name the parent remembers as its last child;
        // with duplicate names the first match is taken. When the parent has no children yet, or
        // is not a SmartComponent, the kPrevious entries are not touched here.
        if (auto* sp = dynamic_cast<SmartComponent*>(parent); sp != nullptr && sp->GetChildCount() != 0)
        {
            SmartComponent* previous = nullptr;
            for (std::size_t i = 0; i < sp->GetChildCount(); ++i)
                if (sp->GetChildAt(i)->GetName() == sp->GetLastChildName())
                {
                    previous = sp->GetChildAt(i);
                    break;
                }
            if (previous == nullptr)
                Fail("Error when getting previous component of component " + title);
            vars[V::kPreviousLeft] = previous->getX();
            vars[V::kPreviousRight] = previous->getRight();
            // Integer division, so the centre is rounded down for an odd width: left 10 and width
            // 25 give 10 + 12 = 22.
            vars[V::kPreviousCentreX] = previous->getX() + previous->getWidth() / 2;
            vars[V::kPreviousTop] = previous->getY();
            vars[V::kPreviousBottom] = previous->getBottom();
            vars[V::kPreviousCentreY] = previous->getY() + previous->getHeight() / 2;
        }
    }

    // Custom states.
    for (const std::string& state : Split(r.Resolved("custom-states"), ','))
        c->AddState(state);

    c->ReadFlexItemAttributes(node, style, shared);

    // Natural size from the background image.
    double refW = c->getWidth(), refH = c->getHeight();
    if (r.Has("bg-image"))
    {
        const std::string text = r.Resolved("bg-image");
        if (!c->SetImage("bg-image", text))
            Fail("Can't find background image " + Text(r.Find("bg-image")) + " for component " + title);
        c->FitSizeToImage("bg-image");
        // The same picture serves the disabled and hover looks at first. Their own attributes are
        // read further down and replace it, so these two calls must stay ahead of them.
        c->SetImage("disable-bg-image", text);
        c->SetImage("bg-image-hover", text);
        // -1 means unknown. It stays if no size can be found below, and then a missing w or h, or
        // the word "scale", fails the build.
        refW = refH = -1.0;
        // The size of an SVG comes from its drawable's bounds, other images are asked for their
        // pixels. The ending is compared case-sensitively on the resolved name.
        if (text.size() >= 4 && text.compare(text.size() - 4, 4, ".svg") == 0)
        {
            if (juce::Drawable* d = KorvaneImageManager::GetInstance().GetDrawable(text))
            {
                refW = d->getDrawableBounds().getWidth();
                refH = d->getDrawableBounds().getHeight();
            }
        }
        else
        {
            int w = 0, h = 0;
            if (c->GetImageSize("bg-image", w, h))
            {
                refW = w;
                refH = h;
            }
        }
    }
    // Two pairs from here on: refW and refH keep the proportions for "scale", while defW and defH
    // replace a missing w or h and may be changed by the offsets.
    double defW = refW, defH = refH;
    double x = -1.0, y = -1.0, w = -1.0, h = -1.0;

    // Offsets, centres, position.
    if (r.Has("offset-x") || r.Has("offset-y"))
    {
        // An offset counts from the previous component's far edge, and an axis without one keeps
        // its near edge. With the previous at 10, 20 and sized 100 x 30, offset-x="5" alone gives
        // x = 110 + 5 = 115, y = 20 and a default size of 100 x 30.
        x = r.Has("offset-x") ? vars[V::kPreviousRight] + r.Expr("offset-x") : vars[V::kPreviousLeft];
        y = r.Has("offset-y") ? vars[V::kPreviousBottom] + r.Expr("offset-y") : vars[V::kPreviousTop];
        defW = vars[V::kPreviousRight] - vars[V::kPreviousLeft];
        defH = vars[V::kPreviousBottom] - vars[V::kPreviousTop];
    }
    // An explicit x wins over offset-x, and either one switches center-x off. The two axes are
    // decided separately, so center-x together with offset-y is possible.
    const bool centreX = r.Has("center-x") && !r.Has("offset-x") && !r.Has("x");
    const bool centreY = r.Has("center-y") && !r.Has("offset-y") && !r.Has("y");
    double cx = 0, cy = 0;
    if (centreX)
        x = cx = r.Expr("center-x");
    if (centreY)
        y = cy = r.Expr("center-y");
    if (r.Has("x"))
        x = r.Expr("x");
    else if (x == -1.0)
        Fail(TitlePrefix(title) + "Attribute (x) required not defined");
    if (r.Has("y"))
        y = r.Expr("y");
    else if (y == -1.0)
        Fail(TitlePrefix(title) + "Attribute (y) required not defined");

    // Sizes.
    vars[V::kFill] = centreX ? 2.0 * std::min(cx, vars[V::kParentWidth] - cx) : vars[V::kParentWidth] - x;
    bool scaleW = false;
    if (r.Has("w"))
    {
        // Compared with the raw text, so the word must be written literally. The width is then put
        // off until the height is known.
        if (Text(r.Find("w")) == "scale")
            scaleW = true;
        else
            w = r.Expr("w");
    }
    else
    {
        if (defW == -1.0)
            Fail(TitlePrefix(title) + "Attribute (w) required not defined");
        w = defW;
    }
    // From here kFill is the vertical space. An h expression that uses it must be evaluated after
    // this line.
    vars[V::kFill] = centreY ? 2.0 * std::min(cy, vars[V::kParentHeight] - cy) : vars[V::kParentHeight] - y;
    const std::string scaleMessage = TitlePrefix(title) + "'scale' is available only when using an image to deduce the size.";
    if (r.Has("h") && Text(r.Find("h")) == "scale")
    {
        // Written as !(a > 0) so that the -1 for unknown, zero and NaN are all refused before the
        // division.
        if (!(refW > 0) || !(refH > 0))
            Fail(scaleMessage);
        if (scaleW)
            Fail(TitlePrefix(title) + "can't use 'scale' for both w and h.");
        // Keeps the image's proportions: a 200 x 100 image with w = 50 gives h = 100 * 50 / 200 =
        // 25.
        h = refH * w / refW;
    }
    else if (r.Has("h"))
        h = r.Expr("h");
    else
    {
        if (defH == -1.0)
            Fail(TitlePrefix(title) + "Attribute (h) required not defined");
        h = defH;
    }
    // Checked before the scaled width is derived from it. The negated form also refuses NaN, which
    // h <= 0 would let through.
    if (!(h > 0))
        Fail("Height is negative or null for component " + title + " (h=" + F(h) + ")");
    if (scaleW)
    {
        if (!(refW > 0) || !(refH > 0))
            Fail(scaleMessage);
        // The counterpart for the width: a 200 x 100 image with h = 50 gives 200 * 50 / 100 = 100.
        w = refW * h / refH;
    }
    if (!(w > 0))
        Fail("Width is negative or null for component " + title + " (w=" + F(w) + ")");
    if (centreX)
        x = cx - w / 2;
    if (centreY)
        y = cy - h / 2;

    // Flags and scale mode.
    if (r.Has("check-bounds"))
        c->mCheckBounds = r.Bool("check-bounds", true);
    if (r.Has("should-save-bounds"))
        c->SetShouldSaveBounds(r.Bool("should-save-bounds", true));
    const bool usingScale = r.Bool("using-scale", false);
    // With none of these attributes the mode stays as it was. Otherwise one value is chosen, and a
    // scale attribute outranks is-resizing: is-resizing="1" with using-scale="1" gives 2. A
    // using-desktop-scale that is present but false, with nothing else, gives 0.
    if (r.Has("is-resizing") || r.Has("using-desktop-scale") || usingScale)
    {
        const bool desktop = r.Bool("using-desktop-scale", false);
        if (usingScale && desktop)
            Fail(TitlePrefix(title) + "Can't use both 'using-scale' and 'using-desktop-scale'");
        const bool resizing = r.Has("is-resizing") && r.Expr("is-resizing") > 0;
        c->mScaleMode = usingScale ? 2 : desktop ? 3 : resizing ? 1 : 0;
    }
    if (r.Has("save-buffer-to-image"))
        c->setBufferedToImage(r.Bool("save-buffer-to-image", false));
    if (r.Has("is-opaque"))
        c->setOpaque(r.Bool("is-opaque", false));

    // Bounds check and bounds.
    if (shared.mCheckBounds && c->mCheckBounds && parent != nullptr)
    {
        if (x < 0)
            Fail("Position X is negative for component " + title + " (x=" + F(x) + ")");
        if (y < 0)
            Fail("Position Y is negative for component " + title + " (y=" + F(y) + ")");
        if (x + w > parent->getWidth())
            Fail("Horizontal Bounds Failure: " + title + " (x:" + F(x) + ",w:" + F(w) + ",right:" + F(x + w) +
                 ") Parent : " + parent->getName().toStdString() + " (w:" + std::to_string(parent->getWidth()) +
                 ")\n");
        if (y + h > parent->getHeight())
            Fail("Vertical Bounds Failure: " + title + " (y:" + F(y) + ",h:" + F(h) + ",bot:" + F(y + h) +
                 ") Parent : " + parent->getName().toStdString() + " (h:" + std::to_string(parent->getHeight()) +
                 ")\n");
    }
    // Whatever the expressions gave, the rectangle is made of integers that
    // hold their sums: NaN, infinities and far-off values fail the build.
    auto inRange = [](double v) { return std::isfinite(v) && std::fabs(v) <= kMaxGeometry; };
    if (!inRange(x) || !inRange(y) || !inRange(w) || !inRange(h))
        Fail("Position or size out of range for component " + title + " (x=" + F(x) + ", y=" + F(y) + ", w=" + F(w) +
             ", h=" + F(h) + ")");
    // The casts cut towards zero, so 99.5 becomes 99. w and h themselves remain doubles and are
    // used in that form by the ratios further down.
    const juce::Rectangle<int> bounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                      static_cast<int>(h));
    c->SetDeclaredBounds(bounds);
    c->setBounds(bounds);
    // Read back from the component, so these are whole numbers. They are defined only until the
    // widget attributes have been read and are then erased, which keeps them out of the inline
    // graphics and of elements read later.
    vars["THIS_W"] = c->getWidth();
    vars["THIS_H"] = c->getHeight();

    // Drawable sets.
    c->ReadDrawableAttributes(node, style, shared);

    // Excluded region and extended painting bounds.
    if (r.Has("excluded-region"))
    {
        const auto parts = Split(r.Resolved("excluded-region"), ',');
        if (parts.size() != 4)
            Fail("Excluded region must explicit x, y, w & h coordinates for component " + title);
        // Width and height come first, because "c" centres the region with them. The result is
        // stored as fractions of the component: "c,10,50,20" in 200 x 100 gives x = (200 - 50) *
        // 0.5 = 75 and so 0.375, 0.1, 0.25, 0.2. " c" with a blank is not recognised as "c".
        const float rw = static_cast<float>(r.ExprText(parts[2])), rh = static_cast<float>(r.ExprText(parts[3]));
        const float rx = parts[0] == "c" ? static_cast<float>((w - rw) * 0.5) : static_cast<float>(r.ExprText(parts[0]));
        const float ry = parts[1] == "c" ? static_cast<float>((h - rh) * 0.5) : static_cast<float>(r.ExprText(parts[1]));
        c->mExcludedRegion = {rx / static_cast<float>(w), ry / static_cast<float>(h), rw / static_cast<float>(w),
                              rh / static_cast<float>(h)};
    }
    if (r.Has("extend-painting-bounds-by"))
    {
        const auto parts = Split(r.Resolved("extend-painting-bounds-by"), ',');
        // An empty text means no extension and leaves the stored bounds alone; any other number of
        // pieces than four is an error.
        if (!parts.empty())
        {
            if (parts.size() != 4)
                Fail("Extended painting bounds must explicit l, t, r & b offsets for component " + title);
            const double l = r.ExprText(parts[0]), t = r.ExprText(parts[1]), rr = r.ExprText(parts[2]),
                         b = r.ExprText(parts[3]);
            // Stored as fractions too, with the two offsets of an axis added to its size:
            // "10,5,10,5" in 200 x 100 gives -0.05, -0.05, 1.1, 1.1.
            c->mExtendedPaintBounds = {-l / w, -t / h, 1 + (l + rr) / w, 1 + (t + b) / h};
        }
    }

    // Mouse.
    if (r.Has("alpha-hit-test"))
        c->mNoAlphaHitTest = !r.Bool("alpha-hit-test", true);
    if (r.Has("alpha-hit-test-threshold"))
        c->mAlphaHitTestThreshold = static_cast<float>(std::atof(Text(r.Find("alpha-hit-test-threshold")).c_str()));
    // Clicks on children are looked at only when the component itself stops taking clicks. In the
    // other case the JUCE flags are not touched.
    if (r.Has("intercept-mouse") && !r.Bool("intercept-mouse", true))
        c->setInterceptsMouseClicks(false, r.Bool("allow-click-on-children", false));

    // Images and colours.
    if (const XmlAttribute* hover = r.Find("hover-bg-image") ? r.Find("hover-bg-image") : r.Find("bg-image-hover"))
    {
        const std::string name = hover == r.Find("hover-bg-image") ? "hover-bg-image" : "bg-image-hover";
        if (!c->SetImage("bg-image-hover", r.Resolved(name)))
            Fail("Can't find background image hover " + Text(hover) + " for component " + title);
    }
    c->mClipImageToShape = r.Bool("bg-image-corners", false);
    // A margin as large as the component or larger is ignored without an error, and the earlier
    // value remains. The component's size must therefore be set by now.
    if (const float mx = r.Value<float>("bg-image-margin-x", 0.0f); mx < static_cast<float>(c->getWidth()))
        c->mImageMarginX = mx;
    if (const float my = r.Value<float>("bg-image-margin-y", 0.0f); my < static_cast<float>(c->getHeight()))
        c->mImageMarginY = my;
    auto colour = [&](const char* name) { return AColour::GetColourFromAttribute(r.Find(name), shared); };
    // These colours are applied after the drawable sets were read, so they replace a background,
    // text or border colour that came from there.
    if (r.Has("hover-color"))
        c->mHover.SetBackgroundColour(colour("hover-color"));
    if (r.Has("bg-disable-color"))
        c->mDisabled.SetBackgroundColour(colour("bg-disable-color"));
    if (r.Has("text-disable-color"))
        c->mDisabled.SetTextColour(colour("text-disable-color"));
    if (r.Has("border-disable-color"))
        c->mDisabled.SetBorderColour(colour("border-disable-color"));
    if (r.Has("disable-color"))
        c->mDisabledOverlay = colour("disable-color").getARGB();
    if (r.Has("disable-bg-image"))
    {
        const std::string text = r.Resolved("disable-bg-image");
        if (!c->SetImage("disable-bg-image", text))
            Fail("Can't find disabled background image " + text + " for component " + title);
    }
    if (r.Has("opengl-overlay-color"))
        c->mOpenGLOverlay = colour("opengl-overlay-color").getARGB();
    if (const XmlAttribute* disable = r.Find("disable"))
        c->setEnabled(!XmlTools::GetBoolAttribute(disable, "disable", shared.mNumericConstants,
                                                  shared.mStringConstants, shared.mUseConstantReferences));
    if (r.Has("react-to-mouse-when-disabled"))
        c->mMouseWhenDisabled = r.Bool("react-to-mouse-when-disabled", false);

    // Link, rotation, tooltip.
    if (r.Has("url"))
        c->SetUrl(r.Resolved("url"));
    if (r.Has("rotate"))
        c->SetRotation(r.Value<float>("rotate", 0.0f));
    if (r.Has("tooltip"))
        c->mTooltip = r.Resolved("tooltip");
    // The delay and the offsets are written even when their attributes are missing, so reading an
    // element again puts the defaults back. tooltip-on-left changes only when it is present.
    c->mTooltipDelayMs = static_cast<uint32_t>(r.Value<int>("tooltip-delay-ms", 350));
    c->mTooltipOffsetX = r.Value<int>("tooltip-offset-x", 1);
    c->mTooltipOffsetXLeft = r.Value<int>("tooltip-offset-x-left", 1);
    c->mTooltipOffsetY = r.Value<int>("tooltip-offset-y", 1);
    if (r.Has("tooltip-on-left"))
        c->mTooltipOnLeft = r.Bool("tooltip-on-left", false);
    if (r.Has("tooltip-container"))
    {
        const std::string container = r.Resolved("tooltip-container");
        // The container is looked up right now, so it must have been registered in mComponents
        // before this element is read.
        auto it = shared.mComponents.find(container);
        if (it == shared.mComponents.end() || it->second == nullptr)
            Fail("The tooltip container " + container + " has not been found.");
        c->mTooltipContainer = it->second;
    }

    // Visibility and clipping.
    if (r.Has("hide") && r.Expr("hide") > 0)
        c->Hide();
    if (r.Bool("clip-children", false))
    {
        if (r.Has("excluded-region"))
            Fail(TitlePrefix(title) + "excluded-region and clip-children are incompatible");
        c->SetClipChildren(true, r.Bool("clip-inside-borders", false));
    }
    else
        c->SetClipChildren(false, false);
    c->setBroughtToFrontOnMouseClick(r.Bool("bring-to-front-on-click", false));
    // The two hosted attributes count only when mHosted is set. They come after hide and disable
    // and act in one direction, so disable="0" cannot keep a component enabled against
    // disable-if-hosted="1".
    if (shared.mHosted && r.Bool("hide-if-hosted", false))
        c->Hide();
    if (shared.mHosted && r.Bool("disable-if-hosted", false))
        c->setEnabled(false);

    // Noise texture.
    if (r.Bool("bg-noise", false))
    {
        c->mDrawNoise = true;
        // The texture becomes mandatory once bg-noise is on; its lookup is given the title so that
        // an error can name the component.
        c->SetImage("bg-noise-texture", shared.GetRequiredAttribute("bg-noise-texture", node, style, title));
        c->mNoiseOpacity = r.Value<float>("bg-noise-alpha", 1.0f);
    }

    // Fit to text.
    const bool fitH = r.Bool("fit-height-to-text", false), fitW = r.Bool("fit-width-to-text", false);
    const uint32_t padding = static_cast<uint32_t>(r.Value<int>("padding-for-fit-to-text", 0));
    if (fitH && fitW)
        Fail(TitlePrefix(title) + "fit-height-to-text and fit-width-to-text are incompatible");
    // Depends on ReadDrawableAttributes having run, since the layout mode, the ellipsis setting
    // and the text belong to the text drawable it fills.
    const bool multiline = c->GetTextDrawable().GetLayoutMode() == 1;
    if (fitH)
    {
        if (c->GetTextDrawable().GetEllipsize())
            Fail(title + ": fit-height-to-text=\"1\" is not compatible with ellipsize=\"1\"");
        c->SetFitHeightToText(true);
        // On single-line text the flag is stored, but the padding and the fit itself are skipped.
        if (multiline)
        {
            c->mTextMargin = padding;
            c->FitHeightToText(c->GetText(), 0);
        }
    }
    if (fitW)
    {
        if (multiline)
            Fail(TitlePrefix(title) + "fit-width-to-text and text-multiline are incompatible");
        c->SetFitWidthToText(true);
        c->mTextMargin = padding;
        c->FitWidthToText();
    }

    // Popup position.
    c->SetPopupPosition(r.Resolved("popup-position"), title);

    // Look-and-feel, widget attributes.
    c->ReadLookAndFeelElement(node, style, shared);
    // A null stack is not passed on, so without effects in the XML the component keeps what it
    // had.
    if (auto effects = ComponentFXStack::CreateFromXML(*c, node, style, shared))
        c->SetEffectsStack(std::move(effects));
    c->ReadWidgetAttributes(node, style, shared);
    vars.erase("THIS_W");
    vars.erase("THIS_H");

    // Inline graphics.
    if (const XmlNode* graphics = node->first_node("graphics"))
    {
        // Inside the drawing the component plays the part of the parent, so "parent" expressions
        // of an item refer to the component's size. The values are not put back afterwards; the
        // next component with a parent sets its own parent size.
        vars[V::kParentWidth] = w;
        vars[V::kParentHeight] = h;
        // the drawing's own frame has no previous component and nothing to fill
        for (const std::string_view v : V::kAll)
            if (v != V::kParentWidth && v != V::kParentHeight)
                vars.erase(std::string(v));
        // Loops, conditions and templates may write the items.
        ForEachMacroItem(
            graphics, shared, [c, &shared](const XmlNode* item) { c->AddGraphicItem(item, shared); }, 0);
    }
}

// ------------------------------------------------------------ drawable operations

std::unique_ptr<IDrawable> SmartComponent::CopyDrawable(const IDrawable* source)
{
    if (source == nullptr)
        return nullptr;
    if (const auto* image = dynamic_cast<const DrawableImage*>(source))
        return std::make_unique<DrawableImage>(*image);
    if (const auto* set = dynamic_cast<const ADrawable*>(source))
        return std::make_unique<ADrawable>(*set);
    if (const auto* line = dynamic_cast<const DrawableLine*>(source))
        return std::make_unique<DrawableLine>(*line);
    throw CException("Can't copy drawable " + source->GetName() + ": Unknown drawable type.",
                     "Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent::CopyDrawable", __LINE__);
}

// Adds one item to the end of mExtraDrawables, so the list follows the order in which the items
// are read. The item is added last: if anything throws before that, the unique_ptr frees it and
// the list is unchanged.
void SmartComponent::AddGraphicItem(const XmlNode* node, SShared& shared)
{
    // The title is looked for on the element alone; a title in the style does not count.
    const XmlAttribute* titleAttribute = node->first_attribute("title");
    const XmlNode* style = shared.GetStyle(node);
    if (titleAttribute == nullptr)
        throw CException("Attribute (title) required not defined", kSmartComponentXmlSource, __LINE__);
    const std::string name = shared.ResolveText(Text(titleAttribute), shared.mStringConstants);
    const std::string element(node->name(), node->name_size());
    std::unique_ptr<IDrawable> item;
    if (element == "drawable")
        item = std::make_unique<ADrawable>(name);
    else if (element == "line")
    {
        // The line is created without a name, so it gets one in a separate step.
        item = std::make_unique<DrawableLine>();
        item->SetName(name);
    }
    else if (element == "drawable-image")
        item = std::make_unique<DrawableImage>(name);
    else
        throw CException("Unknown drawable type : " + element + " for drawable " + name, "GetSmartComponentAttribute",
                         __LINE__);
    // The bounds are set before the attributes are read, so the item already has the component's
    // whole area while it initialises.
    item->SetBounds({0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())});
    item->InitFromXML(node, style, shared, "", true);
    // Attached after InitFromXML, so reading the attributes does not call back into the component.
    // The component passes itself and also owns the item through mExtraDrawables.
    item->SetRepaintHandler(this);
    item->SetRootContext(GetRootContext());
    mExtraDrawables.push_back(std::move(item));
}

// Gives the component a look of its own if the element or, failing that, its style has a
// "lookandfeel" child. The element's child replaces the style's as a whole; the two are not
// merged. With neither, the current look stays.
void SmartComponent::ReadLookAndFeelElement(const XmlNode* node, const XmlNode* styleNode, SShared& shared)
{
    const XmlNode* element = node != nullptr ? node->first_node("lookandfeel") : nullptr;
    if (element == nullptr && styleNode != nullptr)
        element = styleNode->first_node("lookandfeel");
    if (element == nullptr)
        return;
    juce::LookAndFeel* parentLook = nullptr;
    // Takes the nearest look found while walking up the SmartComponent ancestors, beginning with
    // this component. If there is none, the JUCE default look serves as the parent.
    for (SmartComponent* c = this; c != nullptr && parentLook == nullptr;
         c = c->findParentComponentOfClass<SmartComponent>())
        parentLook = c->mOwnLookAndFeel.get();
    if (parentLook == nullptr)
        parentLook = &juce::LookAndFeel::getDefaultLookAndFeel();
    auto look = std::make_unique<BaseLookAndFeel>(GetName(), *parentLook);
    // Detaches the old look first, because the assignment that follows destroys it and JUCE
    // expects a look not to be in use when it is deleted.
    if (mOwnLookAndFeel && &getLookAndFeel() == mOwnLookAndFeel.get())
        setLookAndFeel(nullptr);
    mOwnLookAndFeel = std::move(look);
    // Filled before it is installed: setLookAndFeel notifies the component and its children, and
    // they should then find the final settings.
    mOwnLookAndFeel->InitFromXML(element, shared);
    if (&getLookAndFeel() != mOwnLookAndFeel.get())
        setLookAndFeel(mOwnLookAndFeel.get());
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
