#include "hwstorage/DesignerNames.h"

namespace Korvane::Quirvel {

const std::vector<AuthorAbbreviation>& AuthorAbbreviations()
{
    // A name that fits is stored whole. Any other author is stored as its
    // first 13 characters and read back as it is stored.
    static const std::vector<AuthorAbbreviation> kTable{
        {"Orla Venmoor", "Orla Venmoor"},
        {"T. Quillan", "Teodor Quillan"},
        {"M. Fenwhistle", "Marisol Fenwhistle"},
        {"I. Dretch", "Ingram Solvay-Dretch"},
        {"Yuki Brannolt", "Yuki Brannolt"},
        {"B. Corvelle", "Bastiaan Corvelle"},
        {"P.Haldane-Rsk", "Perpetua Haldane-Rusk"},
        {"Lev Marrowind", "Lev Marrowind"},
        {"E. Quintavell", "Esmeralda Quintavell"},
        {"Rune Oskarvik", "Rune Oskarvik"},
        {"C. Wolderby", "Cassian Wolderby"},
    };
    return kTable;
}

namespace {
// Built when the module loads.
[[maybe_unused]] const bool kAuthorAbbreviationsBuilt = (AuthorAbbreviations(), true);
} // namespace

} // namespace Korvane::Quirvel
