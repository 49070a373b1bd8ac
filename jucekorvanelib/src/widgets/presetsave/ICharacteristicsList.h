#pragma once
// A list of the values of one characteristic category that the save popup
// fills from the taxonomy, ticks from the preset being saved and reads back
// when it builds the identity to save. The browser's filter lists provide it.
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib {

class ICharacteristicsList
{
public:
    virtual ~ICharacteristicsList() = default;
    // Shows the values, none of them selected.
    virtual void ShowValues(const std::vector<std::string>& values) = 0;
    // Exactly these values become the selection.
    virtual void SelectValues(const std::vector<std::string>& values) = 0;
    virtual std::vector<std::string> GetSelectedValues() const = 0;
    // The label of the entry into which the user types a new value.
    virtual std::string GetAddEntryLabel() const = 0;
};

}  // namespace Korvane::JuceKorvaneLib
