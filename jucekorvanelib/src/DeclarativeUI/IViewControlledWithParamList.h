#pragma once
// Binding of a widget that expects a fixed set of named parameters (an
// envelope editor with one parameter per stage, a button with its on and off
// parameters): the GUI description names each parameter by title, in any
// order, and the view keeps the ids in the order of the widget's expected
// names, -1 where the description gives none.
#include <cstddef>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

struct ParametersAttributes;

// The parameters an element names and the names a widget expects.
struct ParamList
{
    std::vector<std::string> expectedNames;  // given by the widget class
    std::vector<std::string> names;          // from the description, parallel to ids
    std::vector<int> ids;
    IParameterControllerGenerator* generator = nullptr;

    ParamList() = default;
    // Takes the title and id lists out of the record.
    ParamList(ParametersAttributes&& attributes);

    // A copy with the widget's expected names in front of the expected list.
    ParamList WithParamNames(const std::vector<std::string>& expected) const;
};

// The ids of `list` at the positions of the expected names; -1 for a name
// the description leaves out. A name the widget does not expect and a count
// of expected names that differs from `expectedCount` fail with `ownerName`
// first.
std::vector<int> OrderParamIdsByExpectedNames(const ParamList& list, std::size_t expectedCount,
                                              const std::string& ownerName);

class IViewControlledWithParamList : public IViewControlled
{
public:
    IViewControlledWithParamList(IParameterControllerGenerator* generator, SmartComponent* owner,
                                 const ParamList& list);
    IViewControlledWithParamList(IParameterControllerGenerator* generator, SmartComponent* owner,
                                 const ParamList& list, std::size_t expectedCount);

    void SetParamId(std::size_t index, int id) override;

    // Fails with ": Missing required parameter ." when the description gave
    // no parameter for expected name `index`.
    void ThrowIfMissingParam(const std::string& name, std::size_t index) const;
    void CheckRequiredParam(std::size_t index) const;

    const std::vector<int>& GetOrderedIds() const { return mOrderedIds; }
    // The id of expected name `index`, -1 when none or out of range.
    int GetOrderedId(std::size_t index) const { return index < mOrderedIds.size() ? mOrderedIds[index] : -1; }

private:
    std::vector<int> mOrderedIds;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
