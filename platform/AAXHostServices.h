#pragma once
// The AAX layer's host services: the assertion handler a module reports
// failed conditions to. The host hands its services to the module's
// registration entry point (AAXEntry.h); the module keeps them until
// ACFShutdown. Without host services an assertion report does nothing.
#include <cstdint>

#include "platform/AAXTypes.h"

class AAX_IHostServices
{
public:
    // A failed condition of the module: source file, line, condition text and
    // the flags (1: report only, the module goes on).
    virtual AAX::Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) = 0;

protected:
    ~AAX_IHostServices() = default;
};

namespace AAX {

void SetHostServices(AAX_IHostServices* services);
AAX_IHostServices* GetHostServices();
// Reports a failed condition to the host's handler, when there is one.
void ReportAssertion(const char* file, int32_t line, const char* note);
// Objects of the module alive now (effect parameters and GUI objects), for
// ACFCanUnloadNow.
void AddLiveObject(int32_t delta);
int32_t LiveObjects();

} // namespace AAX

#define AAX_ASSERT(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::AAX::ReportAssertion(__FILE__, __LINE__, #condition);                                                    \
    } while (false)
