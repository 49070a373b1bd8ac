// Looking a slider class up by its view and combination names copies neither
// name: a lookup that matches nothing allocates nothing. Allocations are
// counted by the replaced global operator new of this program.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "jucekorvanelib/widgets/sliders/Sliders.h"
#include "testsupport/AllocationCounter.h"

namespace {

using Korvane::JuceKorvaneLib::CreateSliderFromNames;
using Korvane::JuceKorvaneLib::ISlider;
using Korvane::JuceKorvaneLib::ISliderAttribute;
namespace Counter = Korvane::TestSupport;

struct LookupCase
{
    std::string_view view;
    std::string_view combo;
};

TEST(SliderLookupAllocation, NamesThatMatchNoClassAllocateNothing)
{
    const std::string name = "copy";
    const ISliderAttribute attributes;
    const std::vector<int> ids;
    // The class table is built on its first use.
    ASSERT_EQ(CreateSliderFromNames("softknob", "no such combination", name, attributes, nullptr, ids), nullptr);

    // Texts longer than a string's inline buffer: a copied key would
    // allocate for each of them.
    const LookupCase cases[] = {
        {"curveslopeslider", "magneticmodulationhighlightdiscretizedx"},
        {"imagetextslider", "Magneticmodulationhighlightdiscretized"},
        {"curveslopeslider", "magneticmodulationhighlightdiscretized "},
        {"no view of that name at all", "magneticmodulationhighlightdiscretized"},
        {"imagetextslider", "magnetichiddenandvaryingfeedback "},
        {"curveslopeslider", "discretizedmappedsensitivity_"},
    };
    for (const LookupCase& c : cases) {
        const long before = Counter::CountedAllocations();
        Counter::CountAllocationsOnThisThread(true);
        ISlider* slider = CreateSliderFromNames(c.view, c.combo, name, attributes, nullptr, ids);
        Counter::CountAllocationsOnThisThread(false);
        EXPECT_EQ(slider, nullptr) << c.view << " / " << c.combo;
        EXPECT_EQ(Counter::CountedAllocations() - before, 0) << c.view << " / " << c.combo;
    }
}

}  // namespace
