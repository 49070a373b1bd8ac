// Attribute tables: filling functions, prefixed members, inheritance of
// tables, constants and the copy of attributes between holders.
#include <memory>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/graphics/AttributesHolder.h"
#include "jucekorvanelib/graphics/ShadowEffect.h"

using namespace Korvane::JuceKorvaneLib;

namespace {

// A small holder used both alone and as a member of Widget, where its entries appear under a
// prefix.
class Part : public AttributesHolder
{
public:
    const AttributeDescriptionMap& GetAttributeDescriptions() const override { return Table(); }
    // Static, so that other classes can copy or prefix these entries without having a Part. The
    // table is built once, on the first call, and then shared by all instances.
    static const AttributeDescriptionMap& Table()
    {
        static const AttributeDescriptionMap table = [] {
            AttributeDescriptionMap m("part");
            m.AddMemberColour("color", &Part::colour, juce::Colour(0u))
                .AddMemberFloat("thickness", &Part::thickness, 1.5f)
                .AddMemberString("label", &Part::label);
            return m;
        }();
        return table;
    }
    // Counts the repaints that entries ask for, so a test can tell a changed value from an
    // unchanged one.
    void repaint() { ++repaints; }

    juce::Colour colour;
    float thickness = 1.5f;
    std::string label;
    int repaints = 0;
};

// A member class with its own table: "thickness" is a constant there.
class FixedPart : public Part
{
public:
    const AttributeDescriptionMap& GetAttributeDescriptions() const override
    {
        static const AttributeDescriptionMap table = [] {
            // The copied entries still point at Part's fields, which FixedPart inherits. Adding
            // "thickness" again replaces the copied entry, so reads give 4.0 while the field keeps
            // its 1.5.
            AttributeDescriptionMap m = Part::Table();
            m.name = "fixed-part";
            m.AddConstant("thickness", AttributeValue(4.0));
            return m;
        }();
        return table;
    }
};

// A scoped enum, to show that the int accessors convert in both directions: Auto is read and
// written as 2.
enum class Mode
{
    Off,
    On,
    Auto
};

class Widget : public AttributesHolder
{
public:
    // The pointer type is Part but the object is a FixedPart, so the table registered under
    // "hover-" differs from the one the object itself returns.
    Widget() : hover(std::make_unique<FixedPart>()) {}
    const AttributeDescriptionMap& GetAttributeDescriptions() const override { return Table(); }
    static const AttributeDescriptionMap& Table()
    {
        static const AttributeDescriptionMap table = [] {
            AttributeDescriptionMap m("widget");
            // Lists each entry of Part again with the prefix in front, so "color" becomes
            // "bg-color" and reaches the bg member.
            m.AddPrefixedMember("bg-", &Widget::bg, Part::Table());
            // For a part held by pointer, a function finds the object at each access. The cast
            // holds because this table describes Widget and classes derived from it.
            m.AddPrefixed(
                "hover-", [](const AttributesHolder& h) -> AttributesHolder* {
                    return static_cast<const Widget&>(h).hover.get();
                },
                Part::Table());
            m.AddMemberString("title", &Widget::title);
            // The flag is set on an existing entry; at() would throw if "title" had not been added
            // first.
            m.descriptions.at("title").flags = AttributeDescription::NotCopied;
            m.AddMemberBool("x", &Widget::visible, true);  // replaced just below
            // A name added twice keeps the last entry, so "x" ends up as an int bound to the x
            // field.
            m.AddMemberInt("x", &Widget::x, 0);
            m.AddIntAccessors("mode", &Widget::GetMode, &Widget::SetMode, 0);
            m.AddBoolAccessors("locked", &Widget::IsLocked, &Widget::SetLocked, false);
            m.AddConstant("type", AttributeValue("fader"));
            return m;
        }();
        return table;
    }
    Mode GetMode() const { return mode; }
    // Counts calls even when the value is the same, which lets the copy test prove that the setter
    // was skipped. It does not repaint.
    void SetMode(Mode m)
    {
        mode = m;
        ++modeSets;
    }
    bool IsLocked() const { return locked; }
    void SetLocked(bool l) { locked = l; }
    void repaint() { ++repaints; }

    Part bg;
    std::unique_ptr<Part> hover;
    std::string title;
    int x = 0;
    bool visible = true;
    Mode mode = Mode::Off;
    bool locked = false;
    int modeSets = 0;
    int repaints = 0;
};

// Adds nothing: the base's entries under its own name.
class PlainWidget : public Widget
{
public:
    const AttributeDescriptionMap& GetAttributeDescriptions() const override
    {
        static const AttributeDescriptionMap table = [] {
            AttributeDescriptionMap m = Widget::Table();
            m.name = "plain-widget";
            return m;
        }();
        return table;
    }
};

// Another class: "x" of the same type, "bg-color" of another type.
class Other : public AttributesHolder
{
public:
    const AttributeDescriptionMap& GetAttributeDescriptions() const override
    {
        static const AttributeDescriptionMap table = [] {
            AttributeDescriptionMap m("other");
            m.AddMemberInt("x", &Other::x, 0);
            m.AddMemberFloat("bg-color", &Other::notAColour, 0.0f);
            return m;
        }();
        return table;
    }
    int x = 0;
    float notAColour = 0.0f;
};

// A drawable with one shadow bound to "drop-shadow..." entries.
class Shaded : public AttributesHolder
{
public:
    const AttributeDescriptionMap& GetAttributeDescriptions() const override
    {
        static const AttributeDescriptionMap table = [] {
            AttributeDescriptionMap m("shaded");
            // The prefix is put before the shadow's own names, which gives "drop-shadow",
            // "drop-shadow-color" and so on, all stored in the one shadow member.
            ShadowEffect::DescribeAttributes<Shaded>(m, "drop-", &Shaded::shadow);
            return m;
        }();
        return table;
    }
    void repaint() { ++repaints; }

    ShadowEffect shadow;
    int repaints = 0;
};

}  // namespace

TEST(AttributeTable, EntriesTypesAndLookups)
{
    const AttributeDescriptionMap& t = Widget::Table();
    EXPECT_EQ(t.name, "widget");
    struct Expect
    {
        const char* name;
        AttributeType type;
        int32_t flags;
    };
    // Eleven entries: three of Part under each of two prefixes, plus five of Widget's own, with
    // "x" counted once. Float members are listed as Double. "hover-thickness" has no read-only
    // flag here, because the listing comes from Part's table and not from the object behind the
    // pointer.
    const Expect expected[] = {
        {"bg-color", AttributeType::Colour, 0},   {"bg-thickness", AttributeType::Double, 0},
        {"bg-label", AttributeType::String, 0},   {"hover-color", AttributeType::Colour, 0},
        {"hover-thickness", AttributeType::Double, 0}, {"hover-label", AttributeType::String, 0},
        {"title", AttributeType::String, AttributeDescription::NotCopied},
        {"x", AttributeType::Int, 0},             {"mode", AttributeType::Int, 0},
        {"locked", AttributeType::Bool, 0},
        {"type", AttributeType::String, AttributeDescription::ReadOnly | AttributeDescription::NotCopied},
    };
    EXPECT_EQ(t.descriptions.size(), std::size(expected));
    for (const Expect& e : expected) {
        const AttributeDescription& d = AttributesHolder::FindAttributeDescription(t, e.name);
        EXPECT_EQ(d.type, e.type) << e.name;
        EXPECT_EQ(d.flags, e.flags) << e.name;
    }
    EXPECT_EQ(double(AttributesHolder::FindAttributeDescription(t, "hover-thickness").defaultValue), 1.5);
    try {
        // Part's names exist only with their prefix, so the bare name is not found.
        AttributesHolder::FindAttributeDescription(t, "color");
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "attribute color not found.");
    }

    PlainWidget plain;
    EXPECT_EQ(plain.GetAttributeDescriptions().name, "plain-widget");
    EXPECT_EQ(plain.GetAttributeDescriptions().descriptions.size(), t.descriptions.size());
}

TEST(AttributeTable, GettersAndSetters)
{
    Widget w;
    w.bg.colour = juce::Colour(0xFF102030u);
    EXPECT_EQ(juce::Colour(w.GetAttribute("bg-color")).getARGB(), 0xFF102030u);

    w.SetAttribute("bg-thickness", AttributeValue(3));  // converted to float
    EXPECT_EQ(w.bg.thickness, 3.0f);
    EXPECT_EQ(w.bg.repaints, 1);
    w.SetAttribute("bg-thickness", AttributeValue(3.0));  // unchanged: no repaint
    EXPECT_EQ(w.bg.repaints, 1);
    // Numbers convert between kinds, but a text is refused even when it reads as a number.
    EXPECT_THROW(w.SetAttribute("bg-thickness", AttributeValue("3")), std::invalid_argument);
    // 2 to the power 40 does not fit an int; the setter throws before it stores anything, so x
    // stays 0.
    EXPECT_THROW(w.SetAttribute("x", AttributeValue(int64_t{1} << 40)), std::out_of_range);
    EXPECT_EQ(w.x, 0);

    w.title = "knob";
    const AttributeValue title = w.GetAttribute("title");
    EXPECT_EQ(title.Which(), AttributeValue::kStringRef);
    // The value refers to the member's own string instead of copying it, so it is valid only as
    // long as the widget and its title live.
    EXPECT_EQ(&static_cast<const std::string&>(title), &w.title);

    // the member's own table serves a prefixed name: hover's class makes it constant
    EXPECT_EQ(double(w.GetAttribute("hover-thickness")), 4.0);
    // Writing a constant is ignored without an exception; the field behind it keeps its value.
    w.SetAttribute("hover-thickness", AttributeValue(9.0));
    EXPECT_EQ(w.hover->thickness, 1.5f);

    w.SetAttribute("mode", AttributeValue(2));
    EXPECT_EQ(w.mode, Mode::Auto);
    EXPECT_EQ(int64_t(w.GetAttribute("mode")), 2);
    w.SetAttribute("locked", AttributeValue(1));
    EXPECT_TRUE(w.locked);

    EXPECT_EQ(static_cast<const std::string&>(w.GetAttribute("type")), "fader");
    w.SetAttribute("type", AttributeValue("knob"));
    EXPECT_EQ(static_cast<const std::string&>(w.GetAttribute("type")), "fader");
}

// Each shadow entry stores its value, which its getter reads back; the
// holder is not repainted.
TEST(AttributeTable, ShadowEntriesStoreWithoutRepainting)
{
    struct Case
    {
        const char* name;
        AttributeValue value;
    };
    // Each case gets a fresh holder, so a repaint would be pinned to the entry that caused it.
    for (const Case& c : {Case{"drop-shadow", AttributeValue(false)},
                          Case{"drop-shadow-color", AttributeValue(juce::Colour(0xFF336699u))},
                          Case{"drop-shadow-radius", AttributeValue(4.0)},
                          Case{"drop-shadow-offset", AttributeValue(std::string("2,3"))}})
    {
        Shaded s;
        s.SetAttribute(c.name, c.value);
        EXPECT_EQ(s.repaints, 0) << c.name;
        EXPECT_TRUE(s.GetAttribute(c.name) == c.value) << c.name;
    }
    Shaded s;
    s.SetAttribute("drop-shadow-offset", AttributeValue(std::string("2,3")));
    EXPECT_EQ(s.GetAttribute("drop-shadow-offset").GetString(), "2,3");
    // The one text carries both offsets, x before the comma and y after it.
    EXPECT_EQ(s.shadow.offsetX, 2);
    EXPECT_EQ(s.shadow.offsetY, 3);
}

TEST(AttributeTable, CopyBetweenHolders)
{
    Widget a, b;
    a.title = "A";
    b.title = "B";
    a.x = 5;
    a.bg.label = "bg";
    // Both modes are set directly on the field, so modeSets is still 0 when the copy starts and
    // would show a call for equal values.
    a.mode = Mode::On;
    b.mode = Mode::On;
    a.hover->colour = juce::Colour(0xFF00FF00u);
    b.CopyAttributesFrom(a);
    EXPECT_EQ(b.title, "B");  // not copied
    EXPECT_EQ(b.x, 5);
    EXPECT_EQ(b.bg.label, "bg");
    EXPECT_EQ(b.hover->colour.getARGB(), 0xFF00FF00u);
    EXPECT_EQ(b.modeSets, 0);  // equal values call no setter
    // The copied label and hover colour repaint their own parts, not the widget that holds them.
    EXPECT_EQ(b.repaints, 1);  // x only
    const int bgRepaints = b.bg.repaints;
    // After the first copy the copied values are equal, so a second one changes and repaints
    // nothing.
    b.CopyAttributesFrom(a);
    EXPECT_EQ(b.repaints, 1);
    EXPECT_EQ(b.bg.repaints, bgRepaints);

    // another class: only names present in both with the same type
    Other o;
    o.x = 42;
    o.notAColour = 7.0f;
    b.CopyAttributesFrom(o);
    EXPECT_EQ(b.x, 42);
    // "bg-color" is a float in Other and a colour in Widget, so the copy skips it in both
    // directions, while the int "x" goes across.
    EXPECT_EQ(b.bg.colour.getARGB(), 0u);
    o.CopyAttributesFrom(a);
    EXPECT_EQ(o.x, 5);
    EXPECT_EQ(o.notAColour, 7.0f);
}

TEST(AttributeTable, ComponentFlag)
{
    struct Box : juce::Component, AttributesHolder
    {
        const AttributeDescriptionMap& GetAttributeDescriptions() const override
        {
            static const AttributeDescriptionMap table = [] {
                AttributeDescriptionMap m("box");
                // The entry has no field behind it: the two functions read and write the state
                // kept by the JUCE component. Only the component's own flag is the attribute; the
                // setter also turns clicks on for its children each time.
                m.AddComponentFlag(
                    "intercept-mouse",
                    [](const juce::Component& c) {
                        bool self = false, children = false;
                        c.getInterceptsMouseClicks(self, children);
                        return self;
                    },
                    [](juce::Component& c, bool on) { c.setInterceptsMouseClicks(on, true); }, true);
                return m;
            }();
            return table;
        }
    } box;
    EXPECT_TRUE(bool(box.GetAttribute("intercept-mouse")));
    box.SetAttribute("intercept-mouse", AttributeValue(false));
    // Starts as true, so the check below passes only if the call really wrote false.
    bool self = true, children = false;
    box.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(bool(box.GetAttribute("intercept-mouse")));
}
