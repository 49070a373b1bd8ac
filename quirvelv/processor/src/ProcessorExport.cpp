// The engine library's single export and its processor factory.
#include <exception>
#include <new>

#include "adapter/DsplibProcessor.h"
#include "adapter/QuirvelProcessorFactory.h"
#include "params/ParameterTables.h"
#include "product/Quirvel.h"

namespace Korvane::Processor {

using QuirvelProcessor = DsplibProcessor<Quirvel, 1>;

IProcessor* QuirvelProcessorFactory::CreateProcessor()
{
    return QuirvelProcessor::Create();
}

}  // namespace Korvane::Processor

// Each call returns a new factory; the host releases it through its deleting
// destructor. The parameter tables are built here, before any processor
// exists, so that no module constructor builds one.
extern "C" __attribute__((visibility("default"))) Korvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    try {
        if (!Korvane::Processor::PrepareParameterTables())
            return nullptr;
        return new (std::nothrow) Korvane::Processor::QuirvelProcessorFactory();
    } catch (const std::exception& e) {
        Korvane::Processor::ReportCaughtException("GetProcessorFactory", &e);
    } catch (...) {
        Korvane::Processor::ReportCaughtException("GetProcessorFactory", nullptr);
    }
    return nullptr;
}
