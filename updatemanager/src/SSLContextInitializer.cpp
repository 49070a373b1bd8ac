#include "updatemanager/SSLContextInitializer.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <Poco/Crypto/X509Certificate.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/PrivateKeyFactory.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/VerificationErrorArgs.h>
#include <Poco/Timestamp.h>

#include "basictools/Log.h"
#include "updatemanager/Constants.h"

namespace Poco::Korvane {

using namespace ::Korvane::UpdateManager;

namespace {

constexpr const char* kFactoryName = "MyEmptyPassphraseHandler";
constexpr const char* kTimeFormat = "%w, %d %b %Y %H:%M:%S %Z";
// No anonymous (aNULL), null (eNULL), export, low, MD5, RC4, DES or 3DES
// suites; TLS 1.3's own suites are all strong.
constexpr const char* kCipherList = "HIGH:!aNULL:!eNULL:!EXP:!LOW:!MD5:!RC4:!DES:!3DES:!PSK:!SRP:@STRENGTH";

std::mutex& SetUpLock()
{
    static std::mutex lock;
    return lock;
}

bool& Installed()
{
    static bool installed = false;
    return installed;
}

// The PEM files whose certificates the installed context trusts.
std::set<std::string>& TrustedFiles()
{
    static std::set<std::string> files;
    return files;
}

std::string FormatAsn1Time(const ASN1_TIME* t)
{
    if (t == nullptr)
        return "<none>";
    const int type = ASN1_STRING_type(t);
    if (type != V_ASN1_UTCTIME && type != V_ASN1_GENERALIZEDTIME)
        return "<unsupported date/time format>";
    std::tm tm{};
    if (ASN1_TIME_to_tm(t, &tm) != 1)
        return "<unreadable>";
    const std::time_t seconds = timegm(&tm);
    return Poco::DateTimeFormatter::format(Poco::Timestamp::fromEpochTime(seconds), kTimeFormat);
}

void LoadTrustedCertificates(Poco::Net::Context& context, const std::string& file)
{
    const auto certificates = Poco::Crypto::X509Certificate::readPEM(file);
    for (const auto& c : certificates)
        context.addCertificateAuthority(c);
    CLog::Log(kCatInit, kLogInfo, "TLS: ", certificates.size(), " trusted certificate(s) added from ", file);
}

} // namespace

MyEmptyPassphraseHandler::MyEmptyPassphraseHandler(bool onServerSide)
    : Poco::Net::PrivateKeyPassphraseHandler(onServerSide)
{
}
MyEmptyPassphraseHandler::~MyEmptyPassphraseHandler() = default;
void MyEmptyPassphraseHandler::onPrivateKeyRequested(const void*, std::string& privateKey) { privateKey.clear(); }

MyRejectCertificateHandler::MyRejectCertificateHandler(bool handleErrorsOnServerSide)
    : Poco::Net::InvalidCertificateHandler(handleErrorsOnServerSide)
{
}
MyRejectCertificateHandler::~MyRejectCertificateHandler() = default;

void MyRejectCertificateHandler::onInvalidCertificate(const void*, Poco::Net::VerificationErrorArgs& error)
{
    // Runs inside the TLS library's callback: nothing may be thrown from here.
    try
    {
        const std::string now = Poco::DateTimeFormatter::format(Poco::Timestamp(), kTimeFormat);
        const auto& certificate = error.certificate();
        const X509* x = certificate.certificate();
        const std::string notAfter = FormatAsn1Time(x ? X509_get0_notAfter(x) : nullptr);
        const std::string notBefore = FormatAsn1Time(x ? X509_get0_notBefore(x) : nullptr);
        CLog::Log(kCatCertificate, kLogError, "Rejected certificate: ", error.errorMessage(),
                  " (error ", error.errorNumber(), ", depth ", error.errorDepth(), "), issuer: ",
                  certificate.issuerName(), ", subject: ", certificate.subjectName(), ", common name: ",
                  certificate.commonName(), ", not before: ", notBefore, ", not after: ", notAfter, ", now: ", now);
    }
    catch (...)
    {
    }
    error.setIgnoreError(false);
}

SSLContextInitializer::SSLContextInitializer()
{
    std::lock_guard<std::mutex> lock(SetUpLock());
    auto& manager = Poco::Net::SSLManager::instance();
    if (manager.privateKeyFactoryMgr().hasFactory(kFactoryName))
        return;
    CLog::Log(kCatInit, kLogDebug, "TLS: setting up the client context");
    Poco::Net::SSLManager::PrivateKeyPassphraseHandlerPtr passphrase(new MyEmptyPassphraseHandler(false));
    Poco::Net::SSLManager::InvalidCertificateHandlerPtr rejecter(new MyRejectCertificateHandler(false));
    manager.privateKeyFactoryMgr().setFactory(kFactoryName,
                                              new Poco::Net::PrivateKeyFactoryImpl<MyEmptyPassphraseHandler>());
    try
    {
        Poco::Net::Context::Params params;
        // Strict: on the client side the same chain check as relaxed, and the
        // host name is checked for loopback servers too (relaxed skips them).
        params.verificationMode = Poco::Net::Context::VERIFY_STRICT;
        params.verificationDepth = 9;
        params.loadDefaultCAs = true;
        params.cipherList = kCipherList;
        Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
        context->requireMinimumProtocol(Poco::Net::Context::PROTO_TLSV1_2);
        context->enableExtendedCertificateVerification(true);
        const char* caFile = std::getenv(kTrustedCaFileSetting);
        if (caFile != nullptr && *caFile != '\0')
        {
            try
            {
                LoadTrustedCertificates(*context, caFile);
                TrustedFiles().insert(caFile);
            }
            catch (const Poco::Exception& e)
            {
                // The context still trusts the system's roots.
                CLog::Log(kCatInit, kLogError, "TLS: cannot read the trusted certificates of ", caFile, ": ",
                          e.displayText());
            }
        }
        manager.initializeClient(passphrase, rejecter, context);
        Installed() = true;
        CLog::Log(kCatInit, kLogInfo, "TLS: client context installed");
    }
    catch (const Poco::Exception& e)
    {
        CLog::Log(kCatInit, kLogError, "TLS: cannot create the client context: ", e.displayText());
    }
    catch (const std::exception& e)
    {
        CLog::Log(kCatInit, kLogError, "TLS: cannot create the client context: ", e.what());
    }
}

SSLContextInitializer::~SSLContextInitializer() = default;

bool SSLContextInitializer::ContextInstalled()
{
    std::lock_guard<std::mutex> lock(SetUpLock());
    return Installed();
}

bool SSLContextInitializer::TrustCertificatesOf(const std::string& pemFile)
{
    std::lock_guard<std::mutex> lock(SetUpLock());
    if (!Installed() || pemFile.empty())
        return false;
    if (TrustedFiles().count(pemFile) != 0)
        return true;
    try
    {
        LoadTrustedCertificates(*Poco::Net::SSLManager::instance().defaultClientContext(), pemFile);
    }
    catch (const Poco::Exception& e)
    {
        CLog::Log(kCatInit, kLogError, "TLS: cannot read the trusted certificates of ", pemFile, ": ",
                  e.displayText());
        return false;
    }
    TrustedFiles().insert(pemFile);
    return true;
}

const char* SSLContextInitializer::CipherList() { return kCipherList; }

} // namespace Poco::Korvane
