/*
 * Holds the vocabularies of types, subtypes and characteristics for instruments and effects, and
 * converts preset identities from legacy types and tags to them. MigrateTaxonomy is the main path:
 * it settles the type, derives a missing subtype, renames legacy names and finally sorts tags into
 * characteristic groups. FilterCharacteristics and FixTypeFromSubtype are separate passes over the
 * same tables, and all three change the identity in place. The tables are function-local statics
 * returned by const reference, so they are built once and shared by all callers.
 */
#include "jucekorvanelib/Preset/PresetTaxonomy.h"

#include <algorithm>
#include <set>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace Korvane::JuceKorvaneLib {

// The order inside a subtype list matters: the first entry is what GetDefaultSubtype returns, and
// instrument 23 takes the first "Electric Rezir" entry. A type may have an empty list, as
// "Template" and "Custom" do, so test for that before calling front().
const TaxonomyMap& GetInstrumentTypeTable()
{
    static const TaxonomyMap table{
        {"Bass",
         {"Bass Line", "Hard Bass", "Plucked Bass", "Soft Bass", "Sub Bass", "Growl Bass", "Acid Bass",
          "Acoustic Bass", "Synth Bass", "Wobble Bass"}},
        {"Brass & Winds",
         {"Brass Acoustic", "Brass Hybrid", "Brass Synth", "Winds Acoustic", "Winds Hybrid", "Winds Synth"}},
        {"Keys",
         {"Classic Synth Keys", "Lofi Keys", "Evolving Keys", "Percussive Keys", "Plucked Keys", "Bells",
          "Mallets"}},
        {"Lead",
         {"Solo Lead", "Poly Lead", "Big Lead", "Hard Lead", "Soft Lead", "Percussive Lead", "Plucked Lead",
          "Dirty Lead", "Synced Lead"}},
        {"Pad", {"Choir", "Atmosphere", "Classic Synth Pad", "Evolving Pad", "Bright Pad", "Strings Pad"}},
        {"Drums",
         {"Clap", "Cowbell", "Cymbal", "High Hat", "Kick", "Drum Kit", "Snare", "Tom", "Percussion",
          "Creative Drums", "Drum Loop"}},
        {"Sound Effects",
         {"Ambient SFX", "Nature Sounds", "Soundtrack", "Noise", "Creative SFX", "Machines", "Hit", "Sweeps",
          "Drone"}},
        {"Sequence", {"Arpeggio", "Rhythmic Sequence", "Noise Sequence", "Melodic Sequence"}},
        {"Strings", {"Bowed Strings", "Plucked Strings", "String Ensemble", "Guitar"}},
        {"Rezir", {"Acoustic Grand", "Acoustic Upright", "Hybrid", "Percussive"}},
        {"Electric Rezir", {"Tine EP", "Classic EP", "Creative EP", "Digital Rezir"}},
        {"Organ", {"Combo Organ", "Synth Organ", "Tonewheel Organ", "Pipe Organ"}},
        {"Vocal", {"Real Choir", "Synth Choir", "Vocoder"}},
        {"Template", {}},
        {"Custom", {}},
    };
    return table;
}

// A subtype need not be unique here: "Doubler" is under both "Delay" and "Pitch", and "Enhancer"
// under both "Other" and "Stereo". A subtype alone therefore doesn't tell its type. Some type
// names, such as "Drums", also occur in the instrument table with other subtypes.
const TaxonomyMap& GetEffectTypeTable()
{
    static const TaxonomyMap table{
        {"EQ",
         {"Classic EQ", "Dynamic EQ", "Graphical EQ", "Loudness Curve", "M/S EQ", "Resonant EQ", "Telephone FX",
          "Tilt", "Vocal Presence"}},
        {"Filter",
         {"Bandpass", "Comb Filter", "Envelope Filter", "Formant", "High pass", "Low pass", "Modulated Filter",
          "Multimode Filter", "Notch Filter", "Sequenced Filter", "Static Filter", "Wah FX"}},
        {"Dynamics",
         {"Clipper", "Compressor", "De-Esser", "Ducker", "Expander", "Gate", "Glue Comp", "Limiter",
          "Multiband Comp", "Levelling", "Transient Shaper", "Wobble"}},
        {"Reverb",
         {"Ambience Reverb", "Chamber", "Church Reverb", "Early Reflections", "FX Reverb", "Gated Reverb", "Hall",
          "IR Reverb", "Non Linear", "Plate", "Reverse Reverb", "Room", "Spring", "Studio Reverb"}},
        {"Delay",
         {"Analog Delay", "Creative Delay", "Digital Delay", "Doubler", "Looper", "M/S Delay", "Modulated Delay",
          "Multi-tap Delay", "Ping-Pong Delay", "Slap Delay", "Tape Delay"}},
        {"Modulation",
         {"Chorus", "Flanger", "Rotator", "Panner", "Phaser", "Ring Mod", "Sequenced Modulation", "Tremolo",
          "Vibrato", "Frequency Shifter"}},
        {"Distortion",
         {"Bass Amp", "Bitcrusher", "Cabinet & Speaker", "Feedback", "Fuzz", "Guitar Amp", "Multiband Distortion",
          "Overdrive", "Preamp", "Saturation", "Tube Distortion", "Waveshaper"}},
        {"Pitch",
         {"Arpeggiator", "Pitch Shifter", "Doubler", "Granular", "Harmonizer", "Formant Shift", "Pitch Correction",
          "Octaver", "Unison/Spread", "Vocoder", "Tape Stop"}},
        {"Utilities",
         {"Audio Repair", "Dithering", "Gain", "Metering", "Noise Reduction", "Signal Generator", "Tuner",
          "Modulator", "Phase Correction"}},
        {"FX Chain", {"Bus Processing", "Channel Strip", "Mastering", "Mixing", "Multi FX"}},
        {"Other",
         {"Enhancer", "Exciter", "Imaging", "Mechanical", "Phase Shifter", "Spectral FX", "Sub Bass", "Surround",
          "Tape", "Template", "Time Stretch", "Vinyl"}},
        {"Rhythmic", {"Gated Rhythm", "Stutter", "Beat Repeat", "Groove & Swing", "Sequenced"}},
        {"Transition", {"Sweeps", "Risers"}},
        {"Texture", {"Crackles", "Ambiance", "Slow Movement", "Reverse"}},
        {"Stereo", {"Enhancer", "Modulated Stereo"}},
        {"Experimental", {"Glitches", "Sci-Fi"}},
        {"Drums", {"Kick", "Snare", "Tom", "Clap", "Natural Drums", "Processed Drums", "Creative Drums"}},
        {"Template", {}},
        {"Custom", {}},
    };
    return table;
}

// Names the same types as the instrument table in an explicit sequence, so a type added there
// needs a place here too.
const std::vector<std::string>& GetInstrumentTypeOrder()
{
    static const std::vector<std::string> order{
        "Bass",   "Keys",          "Lead",  "Pad",   "Rezir",    "Electric Rezir", "Organ",   "Strings",
        "Brass & Winds", "Drums", "Sequence", "Vocal", "Sound Effects", "Custom", "Template"};
    return order;
}

// Values are compared by exact text during migration and filtering, so respelling one makes
// presets that store the old spelling stop matching. A value that moves to another group changes
// where migrated tags are filed.
const TaxonomyMap& GetInstrumentCharacteristicsTable()
{
    static const TaxonomyMap table{
        {"Characteristics",
         {"Acoustic", "Additive", " Ad Libs", "Amp", "Analog", "Arpeggiated", "Chord", "Delay", "Digital",
          "Distorted", "Dry", "Ensemble", "Evolving", "Filtered", "FM", "Gated", "Glide", "Glitch", "Granular",
          "Hoover", "Hybrid", "Layered", "Lo-Fi", "Long", "Multi/Split", "Natural", "Noise", "Phrases",
          "Processed", "Random", "Resonant", "Reverb", "Reversed", "Rise", "Sample-based", "Sequence/Loop",
          "Short", "Slow Attack", "Solo", "Stab", "Synced", "Synth", "Transient", "Tribute", "Vibrato", "Wah"}},
        {"Styles",
         {"Acid", "Airy", "Atmospheric", "Bizarre", "Bright", "Classic", "Clean", "Complex", "Dark", "Deep",
          "Dirty", "Funky", "Hard", "Harsh", "Huge", "Mellow", "Melodic", "Punchy", "Sad", "Sharp", "Simple",
          "Soft", "Soundscape", "Thin", "Warm"}},
        {"Genres",
         {"60s",         "70s",        "80s",         "90s",        "Ambient",    "Bass Music", "Berlin",
          "Breakbeat",   "Chiptune",   "Cinematic",   "Classical",  "Disco",      "Detroit",    "Downtempo",
          "Drum & Bass", "Dub/Reggae", "Dubstep",     "Electro",    "Experimental", "Footwork", "Funk",
          "Fusion",      "Future Bass", "Game Audio", "Grime",      "Hard Techno", "Heavy Metal", "Hip Hop/Trap",
          "House",       "IDM",        "Industrial",  "Indie Dance", "Jazz/Blues", "Jungle",    "Latin",
          "Lofi",        "Minimal",    "Modern",      "Pop",        "Psytrance",  "Reggaeton",  "Rock",
          "Soundtrack",  "Soul/R&B",   "Synthwave",   "Techno",     "Trance",     "Trip Hop",   "Tropical House",
          "UK Garage",   "World"}},
    };
    return table;
}

// Some values are spelled differently from the instrument table, such as "Dub / Reggae" here and
// "Dub/Reggae" there. As comparisons are exact, the table has to be picked by the kind of product,
// as the migration and the filter do.
const TaxonomyMap& GetEffectCharacteristicsTable()
{
    static const TaxonomyMap table{
        {"Characteristics",
         {"Acoustic", "Bass", "Digital", "Distorted", "Drums", "Envelope Follower", "Evolving", "Feedback",
          "Filtered", "Gated", "Guitar", "Keys", "LFO", "Long Release", "Mechanical", "Mono", "Noise", "Orchestral",
          "Parallel", "Rezir", "Plucks", "Random", "Resonant", "Reverse", "Rhythmic", "Rotating", "Sequenced",
          "Short Tail", "Side Chain", "Solid State", "Sound Effects", "Synth", "Tempo-Synced", "Threshold",
          "Transformer", "Transient", "Triggered", "Tube", "Vocals"}},
        {"Styles",
         {"Airy", "Atmospheric", "Bizarre", "Bright", "Chaotic", "Dark", "Dusty", "Fast", "Glitchy", "Harsh",
          "Hissy", "Hypnotic", "Loud", "Lush", "Mellow", "Metallic", "Piercing", "Pulsating", "Sci-Fi", "Shimmer",
          "Slammed", "Slow", "Subtle", "Thick", "Thin", "Warm", "Wide"}},
        {"Genres",
         {"60s",         "70s",          "80s",          "90s",         "Ambient",      "Bass Music",
          "Berlin",      "Breakbeat",    "Chiptune",     "Cinematic",   "Classical",    "Detroit",
          "Disco",       "Downtempo",    "Drum & Bass",  "Dub / Reggae", "Dubstep",     "Electro",
          "Experimental", "Footwork",    "Funk",         "Fusion",      "Future Bass",  "Game Audio",
          "Grime",       "Hard Techno",  "Heavy Metal",  "Hip Hop / Trap", "House",     "IDM",
          "Indie Dance", "Industrial",   "Jazz / Blues", "Jungle",      "Lofi",         "Minimal",
          "Modern",      "Neo-Classical", "Pop",         "Psytrance",   "Reggaeton",    "Rock",
          "Soul / R&B",  "Soundtrack",   "Synthwave",    "Techno",      "Trance",       "Trip Hop",
          "Tropical House", "UK Garage", "World"}},
    };
    return table;
}

// The table follows the product this library is built for, not the product of a preset. For an
// instrument, "Bass" gives "Bass Line"; an unknown type, or one with an empty list such as
// "Template", gives an empty string.
std::string GetDefaultSubtype(const std::string& type)
{
    const TaxonomyMap& table =
        IsEffectProduct(kOwnProductId) ? GetEffectTypeTable() : GetInstrumentTypeTable();
    auto it = table.find(type);
    if (it == table.end() || it->second.empty())
        return {};
    return it->second.front();
}

// Each list starts with "Factory", and an id without a list of its own gets the effect list or the
// fallback. The references stay valid until the program ends, since the lists are static.
const std::vector<std::string>& GetFactoryBankNames(uint32_t productId)
{
    static const std::vector<std::string> chromel{"Factory",     "Vintage Factory", "Chromel 2.0",
                                                  "Chromel 3.0", "Chromel 3.5",     "Chromel 4.0",
                                                  "Chromel 5.0", "Chromel 6.0",     "Chromel 7.0"};
    static const std::vector<std::string> exalto{"Factory", "Exalto 2.0"};
    static const std::vector<std::string> own{"Factory", "Quirvel 2.0", "Quirvel 3.0", "Quirvel 4.0",
                                              "Quirvel 5.0"};
    // This is the union of the lists for products 22, 66 and 77/78, so a bank name added to one of
    // those has to be added here as well.
    static const std::vector<std::string> host{
        "Factory",     "Vintage Factory", "Chromel 2.0", "Chromel 3.0", "Chromel 3.5",
        "Chromel 4.0", "Chromel 5.0",     "Chromel 6.0", "Chromel 7.0", "Quirvel 2.0",
        "Quirvel 3.0", "Quirvel 4.0",     "Quirvel 5.0", "Exalto 2.0"};
    static const std::vector<std::string> dravox{"Factory", "Factory 2.0", "Factory 3.0", "Dravox 12 Factory",
                                                 "Dravox 12 Factory 2.0"};
    static const std::vector<std::string> effect{"Factory", "Mono", "Stereo", "MonoToStereo"};
    static const std::vector<std::string> fallback{"Factory", "Vintage Factory"};
    if (productId == 22)
        return chromel;
    if (productId == 77 || productId == 78)
        return exalto;
    if (productId == 66)
        return own;
    if (productId == 60)
        return host;
    if (productId == 48)
        return dravox;
    // Asked after the explicit ids, so a product with its own list gets that list whatever this
    // test would say.
    if (IsEffectProduct(productId))
        return effect;
    return fallback;
}

// Built when the module loads (see the end of this file).
const std::map<std::string, std::string>& LegacyTypeMap()
{
    // None of the new names on the right is itself a key on the left, so mapping a type a second
    // time changes nothing.
    static const std::map<std::string, std::string> table{
        {"Brass", "Brass & Winds"}, {"Guitar", "Keys"},      {"Percussion", "Drums"},
        {"Percussive", "Drums"},    {"SFX", "Sound Effects"}, {"Synth Lead", "Lead"},
    };
    return table;
}

// The outer key is the new type name, not the legacy one: "Brass" has no row, "Brass & Winds"
// does. The type must therefore go through LegacyTypeMap before this map is searched.
const std::map<std::string, std::map<std::string, std::string>>& LegacySubtypeMap()
{
    static const std::map<std::string, std::map<std::string, std::string>> table{
        {"Brass & Winds",
         {{"Creative Brass", "Brass Hybrid"},
          {"Orchestral Brass", "Brass Acoustic"},
          {"Synth Brass", "Brass Synth"},
          {"Wind Ensemble", "Winds Hybrid"},
          {"Woodwind", "Winds Acoustic"}}},
        {"Rezir",
         {{"Cinematic Rezir", "Hybrid"},
          {"Creative Rezir", "Hybrid"},
          {"Grand Rezir", "Acoustic Grand"},
          {"Upright Rezir", "Acoustic Upright"}}},
    };
    return table;
}

// Maps a legacy tag to its present name. MigrateTaxonomy drops a tag whose replacement is empty
// and keeps a tag that has no entry at all, so removing an entry is not the same as emptying it.
const std::map<std::string, std::string>& LegacyTagMap()
{
    static const std::map<std::string, std::string> table{
        {"Hip Hop / Trap", "Hip Hop/Trap"}, {"Overdrive", "Distorted"}, {"Pop/Rock", "Pop"},
        {"Sequence", "Sequence/Loop"},      {"Soundscapes", "Soundscape"}, {"Aggressive", ""},
        {"Arpeggio", ""},                   {"Initial", ""},            {"Kick", ""},
        {"Long", ""},                       {"Phase", ""},              {"Quiet", ""},
        {"Synth Choir", ""},                {"Woodwind", ""},
    };
    return table;
}

namespace {

// The comma expression calls the three functions just to have their static tables built during
// static initialization, and yields its last operand, true. Nothing reads the constant, hence
// maybe_unused.
[[maybe_unused]] const bool kLegacyTablesBuilt =
    (LegacyTypeMap(), LegacySubtypeMap(), LegacyTagMap(), true);

// Plain pointers to string literals, which lets the tables below be constexpr.
struct TagToSubtype
{
    const char* tag;
    const char* subtype;
};

// From a legacy tag to a subtype, one table per legacy type.
namespace LegacyTagToSubtype {
// The order of rows has no effect as long as each tag appears once, because the preset's own tag
// order decides which row is used.
constexpr TagToSubtype kBass[] = {{"Aggressive", "Hard Bass"}, {"Dark", "Sub Bass"},
                                      {"Digital", "Digital Bass"}, {"Hard", "Hard Bass"},
                                      {"Quiet", "Sub Bass"},       {"Short", "Plucked Bass"}};
constexpr TagToSubtype kLead[] = {{"Aggressive", "Hard Lead"}, {"Ambient", "Soft Lead"}, {"Dark", "Soft Lead"},
                                      {"Ensemble", "Poly Lead"},   {"Funky", "Solo Lead"},   {"Hard", "Hard Lead"},
                                      {"Quiet", "Soft Lead"},      {"Short", "Plucked Lead"}, {"Simple", "Solo Lead"},
                                      {"Soft", "Soft Lead"}};
// "Ambient Pad" is not in the instrument type table. For factory presets it is an intermediate
// value, which MigrateTaxonomy later turns into "Atmosphere" or "Classic Synth Pad".
constexpr TagToSubtype kPad[] = {
    {"Acid", "Bright Pad"},       {"Aggressive", "Bright Pad"}, {"Ambient", "Ambient Pad"}, {"Bizarre", "Evolving Pad"},
    {"Bright", "Bright Pad"},     {"Complex", "Evolving Pad"},  {"Dark", "Ambient Pad"},    {"Digital", "Bright Pad"},
    {"Hard", "Bright Pad"},       {"Long", "Ambient Pad"},      {"Quiet", "Ambient Pad"},   {"Simple", "Ambient Pad"},
    {"Soft", "Ambient Pad"},      {"Soundtrack", "Evolving Pad"}};
constexpr TagToSubtype kSfx[] = {{"Ambient", "Ambient SFX"}, {"Noise", "Noise"}, {"Soundtrack", "Soundtrack"}};
constexpr TagToSubtype kStrings[] = {
    {"Ensemble", "String Ensemble"}, {"Long", "Bowed Strings"}, {"Short", "Plucked Strings"}};
} // namespace LegacyTagToSubtype

// The outer loop runs over the preset's tags, so the first tag with a row wins. With kBass, the
// tags "Dark", "Hard" give "Sub Bass", while "Hard", "Dark" give "Hard Bass". When no tag has a
// row the subtype stays as it was.
template <size_t N>
void SubtypeFromTags(PresetDataId& id, const TagToSubtype (&table)[N])
{
    for (const std::string& tag : id.mTags)
        for (const TagToSubtype& entry : table)
            if (tag == entry.tag)
            {
                id.mSubtype = entry.subtype;
                return;
            }
}

// Compares the exact text, so case and spaces count.
bool HasTag(const PresetDataId& id, const char* tag)
{
    return std::find(id.mTags.begin(), id.mTags.end(), tag) != id.mTags.end();
}

// Tries three sources in turn: the instrument id, then the effect id, then the legacy type with
// its tags. The first source that applies ends the search. The subtype can still be empty
// afterwards, and the type may change even when no subtype is found.
void DeriveTypeAndSubtype(PresetDataId& id, bool effect)
{
    const int32_t instrument = id.mInstrumentId;
    switch (instrument)
    {
    case 16:
    case 28: {
        id.mType = "Rezir";
        const auto& variations = ProductVariationTable();
        auto it = variations.find(static_cast<int32_t>(instrument));
        // -1 has to be excluded before the cast: as a size_t it would be a huge index, and at()
        // would throw. Any other index must lie within the variation names. With -1, or a name not
        // tested below, the type is set but the subtype stays empty.
        if (it != variations.end() && id.mVariationIndex != -1)
        {
            const std::string& name = it->second.variationNames.at(static_cast<size_t>(id.mVariationIndex));
            if (name == "Rezir Upright")
                id.mSubtype = "Acoustic Upright";
            else if (name == "Rezir Grand")
                id.mSubtype = "Acoustic Grand";
        }
        return;
    }
    case 9:
    case 17:
        id.mType = "Electric Rezir";
        id.mSubtype = "Classic EP";
        return;
    case 23:
        id.mType = "Electric Rezir";
        // Read from the table instead of being spelled out, so it follows the list when its first
        // entry, now "Tine EP", changes.
        id.mSubtype = GetInstrumentTypeTable().at("Electric Rezir").front();
        return;
    case 11:
    case 14:
        id.mType = "Organ";
        id.mSubtype = "Combo Organ";
        return;
    case 18:
    case 38:
        id.mType = "Organ";
        id.mSubtype = "Tonewheel Organ";
        return;
    default:
        break;
    }
    // Effects return from this block in every case, because the tag rules further down give
    // instrument subtypes. An effect id without a case keeps the type and subtype it came with.
    if (effect)
    {
        auto set = [&id](const char* type, const char* subtype) {
            id.mType = type;
            id.mSubtype = subtype;
        };
        switch (instrument)
        {
        case 29: case 30: case 33: set("EQ", "Classic EQ"); break;
        case 24: case 31: case 32: set("Filter", "Sequenced Filter"); break;
        case 40: case 41: case 42: set("Dynamics", "Compressor"); break;
        case 43: set("Reverb", "Room"); break;
        case 44: set("Delay", "Tape Delay"); break;
        case 45: set("Delay", "Digital Delay"); break;
        case 46: set("Delay", "Analog Delay"); break;
        case 47: set("Reverb", "Spring"); break;
        case 49: set("Reverb", "Plate"); break;
        case 54: case 61: set("Modulation", "Chorus"); break;
        case 55: set("Modulation", "Flanger"); break;
        case 56: set("Modulation", "Phaser"); break;
        default: break;
        }
        return;
    }
    // Stops untagged presets here, including those whose rule below looks at no tag: a legacy
    // "Organ" without tags gets no subtype from this function.
    if (id.mTags.empty())
        return;
    // The rules go by the legacy type, not by mType, which may already hold a newer name.
    const std::string& legacy = id.mLegacyType;
    if (legacy == "Bass")
        SubtypeFromTags(id, LegacyTagToSubtype::kBass);
    else if (legacy == "Brass")
    {
        id.mType = "Brass & Winds";
        // This is a legacy subtype name. For factory presets LegacySubtypeMap then turns it into
        // "Brass Synth".
        id.mSubtype = "Synth Brass";
    }
    else if (legacy == "Keys")
        id.mSubtype = HasTag(id, "Funky") ? "Plucked Keys" : "Classic Synth Keys";
    else if (legacy == "Lead")
        SubtypeFromTags(id, LegacyTagToSubtype::kLead);
    else if (legacy == "Pad")
        SubtypeFromTags(id, LegacyTagToSubtype::kPad);
    else if (legacy == "Strings")
        SubtypeFromTags(id, LegacyTagToSubtype::kStrings);
    else if (legacy == "Organ")
        id.mSubtype = "Synth Organ";
    else if (legacy == "Sequence")
    {
        // Lowers ASCII letters by hand, so the result doesn't depend on the locale. "Dark ARP 2"
        // becomes "dark arp 2" and gives "Arpeggio". The name is tested before the "Noise" tag and
        // so takes precedence over it.
        std::string lower = id.mName;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (lower.find("arp") != std::string::npos)
            id.mSubtype = "Arpeggio";
        else if (HasTag(id, "Noise"))
            id.mSubtype = "Noise Sequence";
    }
    else if (legacy == "SFX")
    {
        id.mType = "Sound Effects";
        SubtypeFromTags(id, LegacyTagToSubtype::kSfx);
    }
}

// True for ids 0 to 85 apart from the listed exceptions. For these products MigrateTaxonomy
// narrows the legacy brass and wind subtypes to "Brass Synth" or "Winds Synth".
bool BrassSynthProduct(int32_t id)
{
    if (id < 0 || id > 85)
        return false;
    switch (id)
    {
    case 22: case 26: case 35: case 53: case 69: case 71: case 77: case 78: case 82: case 84:
        return false;
    default:
        return true;
    }
}

} // namespace

namespace {
// The characteristics are stored as one text where ';' ends a group, ','
// ends its name and '|' separates its values: a tag becoming a value has
// those three replaced by a space, so that it reads back as the same value.
std::string CharacteristicFromTag(std::string tag)
{
    for (char& c : tag)
        if (c == ';' || c == ',' || c == '|')
            c = ' ';
    return tag;
}
} // namespace

// The steps depend on each other's results, so their order matters. Take a factory instrument
// preset with legacy type "Pad", tags "Dark" and "Soundtrack", no type or subtype, and an id
// without a rule of its own: "Dark" gives "Ambient Pad", the "Soundtrack" tag turns that into
// "Atmosphere", and the tags end up under "Styles" and "Genres". The result is always true, so it
// doesn't tell whether anything changed.
bool PresetDataId::MigrateTaxonomy()
{
    if (mType.empty())
        mType = mLegacyType;
    const bool effect = IsEffectProduct(static_cast<uint32_t>(mInstrumentId));
    // A subtype already present is never replaced by a derived one, and a preset named "Default"
    // is left without one.
    if (mSubtype.empty() && mName != "Default")
    {
        DeriveTypeAndSubtype(*this, effect);
        const TaxonomyMap& types = effect ? GetEffectTypeTable() : GetInstrumentTypeTable();
        // A type that is neither the legacy type nor known to the tables is taken to be a subtype:
        // it moves down a level and mDefaultType takes its place. "Wobble Bass" as the type, with
        // a legacy type of "Bass", ends as the subtype. This overwrites a subtype derived just
        // above.
        if (!(mType == mLegacyType || types.count(mType) || LegacyTypeMap().count(mType)))
        {
            mSubtype = mType;
            mType = mDefaultType;
        }
    }
    // Runs after the test above, which accepts legacy names as they are, and before the subtype
    // lookup, which needs the new name.
    auto mapped = LegacyTypeMap().find(mType);
    if (mapped != LegacyTypeMap().end())
        mType = mapped->second;

    // Subtypes and tags are renamed for factory presets alone; a user preset keeps its own
    // wording.
    if (mIsFactory)
    {
        auto typeIt = LegacySubtypeMap().find(mType);
        if (typeIt != LegacySubtypeMap().end())
        {
            auto subIt = typeIt->second.find(mSubtype);
            if (subIt != typeIt->second.end())
            {
                // The mapped name just decides between brass and winds here: "Orchestral Brass"
                // maps to "Brass Acoustic" and becomes "Brass Synth", while "Woodwind" maps to
                // "Winds Acoustic" and becomes "Winds Synth".
                if (mType == "Brass & Winds" && BrassSynthProduct(mInstrumentId))
                    mSubtype = subIt->second.find("Brass") != std::string::npos ? "Brass Synth" : "Winds Synth";
                else
                    mSubtype = subIt->second;
            }
        }
        // The set merges tags that end up equal, such as "Overdrive" and "Distorted", which both
        // give "Distorted". It also sorts them, losing the original order, so this must stay after
        // the subtype derivation, where the first matching tag wins.
        std::set<std::string> tags;
        for (const std::string& tag : mTags)
        {
            auto t = LegacyTagMap().find(tag);
            if (t == LegacyTagMap().end())
                tags.insert(tag);
            else if (!t->second.empty())
                tags.insert(t->second);
        }
        mTags.assign(tags.begin(), tags.end());
        // Reads the tags as just rewritten; "Soundtrack" has no entry in LegacyTagMap and so is
        // still there.
        if (mSubtype == "Ambient Pad")
            mSubtype = HasTag(*this, "Soundtrack") ? "Atmosphere" : "Classic Synth Pad";
    }

    // Tags are a source only when no characteristics are stored. This keeps stored choices and
    // prevents a second run from adding the same values again.
    if (mCharacteristics.empty())
    {
        const TaxonomyMap& groups = effect ? GetEffectCharacteristicsTable() : GetInstrumentCharacteristicsTable();
        for (const std::string& tag : mTags)
        {
            // A tag found in no group is filed under "Characteristics" instead of being lost.
            std::string group = "Characteristics";
            for (const auto& [name, values] : groups)
                if (std::find(values.begin(), values.end(), tag) != values.end())
                {
                    group = name;
                    break;
                }
            // The separators are replaced after the search, so the lookup sees the tag as stored.
            // The index operator creates the group on its first value.
            mCharacteristics[group].push_back(CharacteristicFromTag(tag));
        }
    }

    // "Vintage Factory" is a factory bank name, so it is removed from the characteristics. "Long
    // Release" becomes "Long", the instrument table's wording; effects are left out because their
    // table does list "Long Release".
    if (mIsFactory && !effect)
    {
        auto group = mCharacteristics.find("Characteristics");
        if (group != mCharacteristics.end())
        {
            auto& values = group->second;
            auto vintage = std::find(values.begin(), values.end(), "Vintage Factory");
            if (vintage != values.end())
                values.erase(vintage);
            // Searched after the erase, which invalidates iterators from the erased position
            // onward.
            auto longRelease = std::find(values.begin(), values.end(), "Long Release");
            if (longRelease != values.end())
                *longRelease = "Long";
        }
    }
    return true;
}

// Keeps the values the product's table lists, in their stored order: "Styles" with "Dark" and an
// unlisted word keeps "Dark". A group name the table doesn't know is left whole, and a known group
// that loses all its values stays as an empty entry. The result is always true.
bool PresetDataId::FilterCharacteristics()
{
    const bool effect = IsEffectProduct(static_cast<uint32_t>(mInstrumentId));
    const TaxonomyMap& table = effect ? GetEffectCharacteristicsTable() : GetInstrumentCharacteristicsTable();
    for (auto& [group, values] : mCharacteristics)
    {
        auto known = table.find(group);
        if (known == table.end())
            continue;
        std::vector<std::string> kept;
        for (const std::string& v : values)
            if (std::find(known->second.begin(), known->second.end(), v) != known->second.end())
                kept.push_back(v);
        values = std::move(kept);
    }
    return true;
}

// Looks for another type that lists the current subtype and adopts the first one found: an
// instrument typed "Lead" with subtype "Sub Bass" becomes "Bass". False means that no other type
// lists it, as with an empty subtype, and the type is then unchanged.
bool PresetDataId::FixTypeFromSubtype()
{
    const bool effect = IsEffectProduct(static_cast<uint32_t>(mInstrumentId));
    const TaxonomyMap& table = effect ? GetEffectTypeTable() : GetInstrumentTypeTable();
    for (const auto& [type, subtypes] : table)
    {
        // The current type's own row is passed over, so true means the type did change. A subtype
        // listed under two types moves to the other one.
        if (type == mType)
            continue;
        if (std::find(subtypes.begin(), subtypes.end(), mSubtype) != subtypes.end())
        {
            mType = type;
            return true;
        }
    }
    return false;
}

} // namespace Korvane::JuceKorvaneLib
