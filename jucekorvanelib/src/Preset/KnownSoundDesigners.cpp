#include "jucekorvanelib/Preset/PresetValidator.h"

// The registry of the sound designers whose presets the maker publishes: the
// house names the factory banks are signed with, then the designers
// themselves (among them every full name of the hardware units' designer
// table, so that a preset read back from a unit validates).

namespace Korvane::JuceKorvaneLib {

const std::unordered_set<std::string>& SoundDesignerNames()
{
    static const std::unordered_set<std::string> names = {
        // house names
        "Korvane", "Korvane Sound Team", "Quirvel Factory",
        // designers
        "Ada Marlowe", "Bruno Castel", "Celia Hartmann", "Dario Lenz", "Elin Sorvik", "Felix Aubry",
        "Greta Nakamura", "Orla Venmoor", "Teodor Quillan", "Marisol Fenwhistle", "Ingram Solvay-Dretch",
        "Yuki Brannolt", "Bastiaan Corvelle", "Perpetua Haldane-Rusk", "Lev Marrowind", "Esmeralda Quintavell",
        "Rune Oskarvik", "Cassian Wolderby", "Alaric Ashcombe", "Alaric Larchmont", "Alaric Whitlock",
        "Alaric Inchbold", "Alaric Tallis", "Alaric Eskerfield", "Brisa Farrowdale", "Brisa Quarrington",
        "Brisa Cindervale", "Brisa Northcote", "Brisa Zabriskie", "Brisa Jessop", "Caedmon Kestrel",
        "Caedmon Valemont", "Caedmon Hollowell", "Caedmon Sedgewick", "Caedmon Dunleavy", "Caedmon Orchardson",
        "Delphine Penhallow", "Delphine Brackwater", "Delphine Marwood", "Delphine Yelverton", "Delphine Ilvermorne",
        "Delphine Thornquist", "Eamon Underhay", "Eamon Greythorne", "Eamon Rookwood", "Eamon Carrowmore",
        "Eamon Nettlefold", "Eamon Zellweger", "Fenna Aldercott", "Fenna Lockridge", "Fenna Winterbourne",
        "Fenna Harrowgate", "Fenna Saltmarsh", "Fenna Emberly", "Gideon Fairbrook", "Gideon Quenby",
        "Gideon Belvane", "Gideon Merriwether", "Gideon Yarrowby", "Gideon Juniperra", "Halla Kingsmere",
        "Halla Vantongeren", "Halla Glenmarrow", "Halla Ravensholt", "Halla Dawlish", "Halla Oakhurst",
        "Ilario Pendragon", "Ilario Ashcombe", "Ilario Larchmont", "Ilario Whitlock", "Ilario Inchbold",
        "Ilario Tallis", "Jessamy Umberfield", "Jessamy Farrowdale", "Jessamy Quarrington", "Jessamy Cindervale",
        "Jessamy Northcote", "Jessamy Zabriskie", "Kasimir Ashdown", "Kasimir Kestrel", "Kasimir Valemont",
        "Kasimir Hollowell", "Kasimir Sedgewick", "Kasimir Dunleavy", "Liesl Eskerfield", "Liesl Penhallow",
        "Liesl Brackwater", "Liesl Marwood", "Liesl Yelverton", "Liesl Ilvermorne", "Mattias Jessop",
        "Mattias Underhay", "Mattias Greythorne", "Mattias Rookwood", "Mattias Carrowmore", "Mattias Nettlefold",
        "Nerys Orchardson", "Nerys Aldercott", "Nerys Lockridge", "Nerys Winterbourne", "Nerys Harrowgate",
        "Nerys Saltmarsh", "Octavian Thornquist", "Octavian Fairbrook", "Octavian Quenby", "Octavian Belvane",
        "Octavian Merriwether", "Octavian Yarrowby", "Perrin Zellweger", "Perrin Kingsmere", "Perrin Vantongeren",
        "Perrin Glenmarrow", "Perrin Ravensholt", "Perrin Dawlish", "Quilla Emberly", "Quilla Pendragon",
        "Quilla Ashcombe", "Quilla Larchmont", "Quilla Whitlock", "Quilla Inchbold", "Rasmus Juniperra",
        "Rasmus Umberfield", "Rasmus Farrowdale", "Rasmus Quarrington", "Rasmus Cindervale", "Rasmus Northcote",
        "Saoirse Oakhurst", "Saoirse Ashdown", "Saoirse Kestrel", "Saoirse Valemont", "Saoirse Hollowell",
        "Saoirse Sedgewick", "Tobiah Tallis", "Tobiah Eskerfield", "Tobiah Penhallow", "Tobiah Brackwater",
        "Tobiah Marwood", "Tobiah Yelverton", "Ulla Zabriskie", "Ulla Jessop", "Ulla Underhay", "Ulla Greythorne",
        "Ulla Rookwood", "Ulla Carrowmore", "Valentin Dunleavy", "Valentin Orchardson", "Valentin Aldercott",
        "Valentin Lockridge", "Valentin Winterbourne", "Valentin Harrowgate", "Wenna Ilvermorne", "Wenna Thornquist",
        "Wenna Fairbrook", "Wenna Quenby", "Wenna Belvane", "Wenna Merriwether", "Xavi Nettlefold", "Xavi Zellweger",
        "Xavi Kingsmere", "Xavi Vantongeren", "Xavi Glenmarrow", "Xavi Ravensholt", "Ysolde Saltmarsh",
        "Ysolde Emberly", "Ysolde Pendragon", "Ysolde Ashcombe", "Ysolde Larchmont", "Ysolde Whitlock",
        "Zeno Yarrowby", "Zeno Juniperra", "Zeno Umberfield", "Zeno Farrowdale", "Zeno Quarrington",
        "Zeno Cindervale", "Anouk Dawlish", "Anouk Oakhurst", "Anouk Ashdown", "Anouk Kestrel", "Anouk Valemont",
        "Anouk Hollowell", "Bertil Inchbold", "Bertil Tallis", "Bertil Eskerfield", "Bertil Penhallow",
        "Bertil Brackwater", "Bertil Marwood", "Corisande Northcote", "Corisande Zabriskie", "Corisande Jessop",
        "Corisande Underhay", "Corisande Greythorne", "Corisande Rookwood", "Dashiell Sedgewick",
        "Dashiell Dunleavy", "Dashiell Orchardson", "Dashiell Aldercott", "Dashiell Lockridge",
        "Dashiell Winterbourne", "Elowen Yelverton", "Elowen Ilvermorne", "Elowen Thornquist", "Elowen Fairbrook",
        "Elowen Quenby", "Elowen Belvane", "Florian Carrowmore", "Florian Nettlefold", "Florian Zellweger",
        "Florian Kingsmere", "Florian Vantongeren", "Florian Glenmarrow", "Greer Harrowgate", "Greer Saltmarsh",
        "Greer Emberly", "Greer Pendragon", "Greer Ashcombe", "Greer Larchmont", "Hamish Merriwether",
        "Hamish Yarrowby", "Hamish Juniperra", "Hamish Umberfield", "Hamish Farrowdale", "Hamish Quarrington",
        "Isolde Ravensholt", "Isolde Dawlish", "Isolde Oakhurst", "Isolde Ashdown", "Isolde Kestrel",
        "Isolde Valemont", "Joaquin Whitlock", "Joaquin Inchbold", "Joaquin Tallis", "Joaquin Eskerfield",
        "Joaquin Penhallow", "Joaquin Brackwater", "Kerensa Cindervale", "Kerensa Northcote", "Kerensa Zabriskie",
        "Kerensa Jessop", "Kerensa Underhay", "Kerensa Greythorne", "Lorcan Hollowell", "Lorcan Sedgewick",
        "Lorcan Dunleavy", "Lorcan Orchardson", "Lorcan Aldercott", "Lorcan Lockridge", "Maelle Marwood",
        "Maelle Yelverton", "Maelle Ilvermorne", "Maelle Thornquist", "Maelle Fairbrook", "Maelle Quenby",
        "Niamh Rookwood", "Niamh Carrowmore", "Niamh Nettlefold", "Niamh Zellweger", "Niamh Kingsmere",
        "Niamh Vantongeren", "Oisin Winterbourne", "Oisin Harrowgate", "Oisin Saltmarsh", "Oisin Emberly",
        "Oisin Pendragon", "Oisin Ashcombe", "Philippa Belvane", "Philippa Merriwether", "Philippa Yarrowby",
        "Philippa Juniperra", "Philippa Umberfield", "Philippa Farrowdale", "Ronan Glenmarrow", "Ronan Ravensholt",
        "Ronan Dawlish", "Ronan Oakhurst", "Ronan Ashdown", "Ronan Kestrel", "Sabela Larchmont", "Sabela Whitlock",
        "Sabela Inchbold", "Sabela Tallis", "Sabela Eskerfield", "Sabela Penhallow", "Tamsin Quarrington",
        "Tamsin Cindervale", "Tamsin Northcote", "Tamsin Zabriskie", "Tamsin Jessop", "Tamsin Underhay",
        "Ugo Valemont", "Ugo Hollowell", "Ugo Sedgewick", "Ugo Dunleavy", "Ugo Orchardson", "Ugo Aldercott",
        "Vesna Brackwater", "Vesna Marwood", "Vesna Yelverton", "Vesna Ilvermorne", "Vesna Thornquist",
        "Vesna Fairbrook", "Wilder Greythorne", "Wilder Rookwood", "Wilder Carrowmore", "Wilder Nettlefold",
        "Wilder Zellweger", "Wilder Kingsmere", "Yannick Lockridge", "Yannick Winterbourne", "Yannick Harrowgate",
        "Yannick Saltmarsh", "Yannick Emberly", "Yannick Pendragon", "Zuleika Quenby", "Zuleika Belvane",
        "Zuleika Merriwether", "Zuleika Yarrowby", "Zuleika Juniperra", "Zuleika Umberfield", "Aurelio Vantongeren",
        "Aurelio Glenmarrow", "Aurelio Ravensholt", "Aurelio Dawlish", "Aurelio Oakhurst", "Aurelio Ashdown",
    };
    return names;
}

namespace {
// Built when the module loads, like the other preset vocabularies.
[[maybe_unused]] const bool kSoundDesignersBuilt = (SoundDesignerNames(), true);
} // namespace

} // namespace Korvane::JuceKorvaneLib
