// The name rules of every name a user types for a file or a database entry,
// their sentences, and the separate check of the characters a file name
// cannot hold.
#include <gtest/gtest.h>

#include "jucekorvanelib/Preset/PresetNameValidity.h"

namespace {

using namespace Korvane::JuceKorvaneLib;

// The rows fix which rule wins when several apply. A space at either end comes first, so " ." and
// ".Pad " report the space although a dot also stands at an end. The dot comes before the reserved
// names, so "NUL." reports the dot. Reserved names match in full and in any letter case:
// "con.txt", "COM10" and "LPT0" pass. A tab is no space here, and slashes and colons are left to
// the character check.
TEST(NameValidityTest, RulesApplyInTheirOrder)
{
    struct Case
    {
        const char* name;
        NameValidity expected;
    };
    const Case cases[] = {
        {"", NameValidity::Empty},
        {" ", NameValidity::SpaceAtEnd},
        {".", NameValidity::DotAtEnd},
        {" .", NameValidity::SpaceAtEnd},
        {".Pad ", NameValidity::SpaceAtEnd},
        {"Pad.", NameValidity::DotAtEnd},
        {"nul", NameValidity::Reserved},
        {"Nul", NameValidity::Reserved},
        {"NUL", NameValidity::Reserved},
        {"con", NameValidity::Reserved},
        {"Com1", NameValidity::Reserved},
        {"LPT9", NameValidity::Reserved},
        {"NUL.", NameValidity::DotAtEnd},
        {"COM1 ", NameValidity::SpaceAtEnd},
        {"LPT0", NameValidity::Valid},
        {"COM10", NameValidity::Valid},
        {"AUX1", NameValidity::Valid},
        {"con.txt", NameValidity::Valid},
        {"\tPad\t", NameValidity::Valid},
        {"Lead/Pad", NameValidity::Valid},
        {"C:Pad", NameValidity::Valid},
        {"My Pad", NameValidity::Valid},
    };
    // The quotes in the failure text make a leading or trailing space visible.
    for (const Case& c : cases)
        EXPECT_EQ(GetNameValidity(c.name), c.expected) << '"' << c.name << '"';
}

TEST(NameValidityTest, MessagesNameTheKind)
{
    struct Case
    {
        int32_t code;
        const char* kind;
        const char* message;
    };
    // The codes are plain integers so that 6 and -1 can be cast too; both get the general "not
    // allowed" sentence. The kind goes in exactly as given: "bank" stays in lower case, and an
    // empty kind leaves two spaces in a row.
    const Case cases[] = {
        {0, "Playlist", ""},
        {1, "", "This  name cannot be empty."},
        {2, "Song", "This Song name cannot start or end with a space."},
        {3, "Tag", "This Tag name cannot start or end with a dot."},
        {4, "bank", "This bank name cannot be used because it's reserved by the system."},
        {5, "Playlist", "This Playlist already exists."},
        {6, "preset", "This preset name is not allowed."},
        {-1, "Preset", "This Preset name is not allowed."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNameValidityMessage(static_cast<NameValidity>(c.code), c.kind), c.message) << c.code;
}

TEST(NameValidityTest, FileNameCharactersAreASeparateCheck)
{
    struct Case
    {
        const char* name;
        int32_t expected;
    };
    // Delete (0x7f) counts as a control character just like a tab. It ends its literal because a
    // hex escape would take in any hex digits that follow it.
    const Case cases[] = {
        {"Pad (1) [x] {y} & 'z'", kFileNameCharactersValid}, {"a/b", kFileNameForbiddenCharacter},
        {"a\\b", kFileNameForbiddenCharacter},             {"a:b", kFileNameForbiddenCharacter},
        {"a*b", kFileNameForbiddenCharacter},              {"a\"b", kFileNameForbiddenCharacter},
        {"a\tb", kFileNameControlCharacter},               {"a\x7f", kFileNameControlCharacter},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckFileNameCharacters(c.name), c.expected) << c.name;
    // The sentence lists nine characters, of which the rows above try five. A valid code gives an
    // empty text, as the name messages do for code 0.
    EXPECT_EQ(GetFileNameCharactersMessage(kFileNameForbiddenCharacter, "bank"),
              "This bank name cannot contain any of the characters < > : \" / \\ | ? *");
    EXPECT_EQ(GetFileNameCharactersMessage(kFileNameCharactersValid, "bank"), "");
}

} // namespace
