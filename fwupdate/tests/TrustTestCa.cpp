// The update client of these test programs trusts the test CA of the
// loopback HTTPS server, through its CA-file setting, set before any test
// runs: the TLS context is made once per process.
#include <cstdlib>

#include "testsupport/HttpsTestServer.h"
#include "updatemanager/Constants.h"

namespace {
const bool kTestCaTrusted = [] {
    ::setenv(Korvane::UpdateManager::kTrustedCaFileSetting,
             Korvane::TestSupport::TestCertificates().caCert.c_str(), 1);
    return true;
}();
} // namespace
