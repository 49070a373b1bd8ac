/*
 * Turns the titles and ids of a GUI description into one id list in the order of a widget's
 * expected names. A ParamList collects both sides, OrderParamIdsByExpectedNames matches them by
 * title, and the constructors give the result to the base class and keep it in mOrderedIds.
 * Mismatches throw during construction, while a title left out only shows up as -1 until a caller
 * asks for it through the required-parameter checks.
 */
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"

#include <algorithm>
#include <utility>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kSource = "jucekorvanelib/src/DeclarativeUI/IViewControlledWithParamList";

std::string NameOf(const SmartComponent* owner)
{
    return owner != nullptr ? owner->GetName() : std::string("IViewControlledWithParamList");
}

}  // namespace

ParamList::ParamList(ParametersAttributes&& attributes)
    : names(std::move(attributes.titles)), ids(std::move(attributes.ids)), generator(attributes.generator)
{
    attributes.titles.clear();
    attributes.ids.clear();
}

ParamList ParamList::WithParamNames(const std::vector<std::string>& expected) const
{
    ParamList copy = *this;
    // Existing names move back by the number inserted: {"C"} with {"A", "B"} put in front becomes
    // {"A", "B", "C"}, so "C" goes from index 0 to 2.
    copy.expectedNames.insert(copy.expectedNames.begin(), expected.begin(), expected.end());
    return copy;
}

std::vector<int> OrderParamIdsByExpectedNames(const ParamList& list, std::size_t expectedCount,
                                              const std::string& ownerName)
{
    if (expectedCount != list.expectedNames.size())
        throw CException(ownerName + " : param count and param name incompatible", kSource, __LINE__);
    std::vector<int> ordered(list.expectedNames.size(), -1);
    for (std::size_t i = 0; i < list.names.size(); ++i) {
        // Titles must match exactly, including case. If an expected name occurs twice, only its
        // first position can be filled.
        const auto found = std::find(list.expectedNames.begin(), list.expectedNames.end(), list.names[i]);
        if (found == list.expectedNames.end())
            throw CException(ownerName + " : unsupported parameter " + list.names[i], kSource, __LINE__);
        // Expected {"A", "B"} with names {"B", "A"} and ids {7, 3} gives {3, 7}. A title given
        // twice keeps the later id, and a title with no id beside it yields -1.
        ordered[static_cast<std::size_t>(found - list.expectedNames.begin())] =
            i < list.ids.size() ? list.ids[i] : -1;
    }
    return ordered;
}

// Passes the list's own size as the count, so the count check cannot fail on this path.
IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           SmartComponent* owner, const ParamList& list)
    : IViewControlledWithParamList(generator, owner, list, list.expectedNames.size())
{
}

IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           SmartComponent* owner, const ParamList& list,
                                                           std::size_t expectedCount)
    : IViewControlled(generator, OrderParamIdsByExpectedNames(list, expectedCount, NameOf(owner)), owner),
      mOrderedIds(OrderParamIdsByExpectedNames(list, expectedCount, NameOf(owner)))
{
}

void IViewControlledWithParamList::SetParamId(std::size_t index, int id)
{
    // The list never grows: an index beyond the expected names is ignored.
    if (index < mOrderedIds.size())
        mOrderedIds[index] = id;
}

void IViewControlledWithParamList::ThrowIfMissingParam(const std::string& name, std::size_t index) const
{
    // GetOrderedId also answers -1 for an index out of range, so such an index throws as well.
    if (GetOrderedId(index) == -1)
        throw CException(name + ": Missing required parameter " + ".", kSource, __LINE__);
}

void IViewControlledWithParamList::CheckRequiredParam(std::size_t index) const
{
    ThrowIfMissingParam(GetOwner() != nullptr ? GetOwner()->GetName() : std::string(), index);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
