#pragma once
// What the UI builder reads of the preset browser controller: the list of the
// instruments the browser shows. The builder turns it into the built-in
// constants "INSTRUMENTS_NB" and "VARIATIONS_NB" of the main editor, so GUI
// files can lay out one entry per instrument.
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class IBrowserInstrumentList
{
public:
    virtual ~IBrowserInstrumentList() = default;
    // The instruments, in the browser's order; an entry that starts with
    // decimal digits counts as that variation number, any other as 0.
    virtual std::vector<std::string> GetInstrumentKeys() const = 0;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
