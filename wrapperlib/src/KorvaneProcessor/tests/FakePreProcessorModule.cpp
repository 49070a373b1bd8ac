// An engine module for tests whose processor comes with a pre-processor.
// The main processor has the parameters "Cutoff", "Shared" and "Lost"; the
// pre-processor has "PresetLoading", "Shared" and "PreOnly".
#include "FakeEngine.h"

using Korvane::WrapperLib::Testing::FakeEngine;
using Korvane::WrapperLib::Testing::FakeFactory;

extern "C" __attribute__((visibility("default"))) Korvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    FakeEngine::Config c;
    c.names = {"Cutoff", "Shared", "Lost"};
    return new FakeFactory(c);
}

extern "C" __attribute__((visibility("default"))) Korvane::Processor::IProcessorFactory* GetPreProcessorFactory()
{
    FakeEngine::Config c;
    c.names = {"PresetLoading", "Shared", "PreOnly"};
    return new FakeFactory(c);
}
