#include "UpdateTestSupport.h"

#include <cstdlib>

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include "testsupport/HttpsTestServer.h"
#include "updatemanager/Constants.h"

namespace Korvane::UpdateManager::Testing {

std::string Md5Of(const std::string& bytes)
{
    Poco::MD5Engine md5;
    md5.update(bytes.data(), bytes.size());
    return Poco::DigestEngine::digestToHex(md5.digest());
}

namespace {
// The test CA is trusted through the update client's CA-file setting, set
// before any test runs (the TLS context is made once per process).
// A child run that checks the opposite leaves the setting unset.
const bool kTestCaTrusted = [] {
    if (std::getenv("QV_UPDATE_TEST_CHILD_WITHOUT_CA") != nullptr)
        ::unsetenv(kTrustedCaFileSetting);
    else
        ::setenv(kTrustedCaFileSetting, TestSupport::TestCertificates().caCert.c_str(), 1);
    return true;
}();
} // namespace

} // namespace Korvane::UpdateManager::Testing
