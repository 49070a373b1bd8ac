#pragma once
// Hands the UI builder's stage times to an instance's performance recorder:
// the builder reports through its own receiver interface, and every report
// becomes a named value of the recorder (in the unit it came with).
#include <string>

#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/debug/PerformanceManager.h"

namespace Korvane::JuceKorvaneLib::Performance {

class BuilderStageTimes final : public DeclarativeUI::IPerformanceManager
{
public:
    explicit BuilderStageTimes(Performance::IPerformanceManager* recorder) : mRecorder(recorder) {}

    void Report(const std::string& name, const std::string& unit, double value) override
    {
        if (mRecorder != nullptr)
            mRecorder->SetNamedValue(name, unit, static_cast<float>(value));
    }

private:
    Performance::IPerformanceManager* mRecorder;
};

} // namespace Korvane::JuceKorvaneLib::Performance
