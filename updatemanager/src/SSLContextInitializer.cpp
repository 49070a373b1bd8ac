#include "updatemanager/SSLContextInitializer.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <Poco/Crypto/X509Certificate.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/PrivateKeyFactory.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/VerificationErrorArgs.h>
#include <Poco/TemporaryFile.h>
#include <Poco/Timestamp.h>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "platform/KnownFolders.h"
#include "platform/PathConversion.h"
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

// The certificate texts of a PEM file, one text per certificate, each from
// its BEGIN line to its END line. Throws when the file cannot be read.
std::vector<std::string> CertificateTextsOf(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + file);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    static const std::string begin = "-----BEGIN CERTIFICATE-----";
    static const std::string end = "-----END CERTIFICATE-----";
    std::vector<std::string> texts;
    for (std::size_t from = text.find(begin); from != std::string::npos; from = text.find(begin, from))
    {
        const std::size_t to = text.find(end, from);
        if (to == std::string::npos)
            throw std::runtime_error("unterminated certificate in " + file);
        texts.push_back(text.substr(from, to + end.size() - from));
        from = to + end.size();
    }
    return texts;
}

// The certificates the program trusts beside the default trusted locations:
// those of the PEM file named by kTrustedCaFileSetting, read on first use.
// Empty when the setting is unset (or its file cannot be read, logged).
const std::vector<std::string>& TrustedCertificates()
{
    static const std::vector<std::string> texts = [] {
        const char* file = std::getenv(kTrustedCaFileSetting);
        if (file == nullptr || *file == '\0')
            return std::vector<std::string>{};
        try
        {
            auto read = CertificateTextsOf(file);
            CLog::Log(kCatInit, kLogInfo, "TLS: ", read.size(), " trusted certificate(s) read from ", file);
            return read;
        }
        catch (const std::exception& e)
        {
            CLog::Log(kCatInit, kLogError, "TLS: cannot read the trusted certificates: ", e.what());
            return std::vector<std::string>{};
        }
    }();
    return texts;
}

// The folder a trust file may be written into at an attempt, in order: the
// system's temporary folder (the empty text), the resources folder and the
// user's profile folder. False when that folder is not known.
bool TrustFileFolder(int attempt, std::string& folder)
{
    folder.clear();
    if (attempt == 0)
        return true;
    if (attempt == 1)
        folder = ::Korvane::Platform::ToNativePath(::Korvane::Resources::GetInstance().GetResourcesFolder());
    // The profile folder's whole UTF-8 text: a folder too long for the
    // narrow lookup is still a candidate.
    else if (!::Korvane::Platform::GetKnownFolder(::Korvane::Platform::KnownFolder::Profile, folder))
        folder.clear();
    return !folder.empty();
}
constexpr int kTrustFileFolderCount = 3;

void WriteTrustFile(const std::string& path, const std::vector<std::string>& certificates)
{
    CLog::Log(kCatInit, kLogDebug, "TLS: writing the trust file ", path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot open the trust file " + path);
    for (const auto& c : certificates)
        out << c << '\n';
    out.close();
    if (!out)
        throw std::runtime_error("cannot write the trust file " + path);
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
    // The handlers first: they stay even when no context can be made.
    manager.initializeClient(passphrase, rejecter, nullptr);
    manager.privateKeyFactoryMgr().setFactory(kFactoryName,
                                              new Poco::Net::PrivateKeyFactoryImpl<MyEmptyPassphraseHandler>());
    const std::vector<std::string>& certificates = TrustedCertificates();
    for (int attempt = 0; attempt < kTrustFileFolderCount; ++attempt)
    {
        std::string folder;
        if (!TrustFileFolder(attempt, folder))
            continue;
        // Removed when this attempt ends: a made context has loaded it.
        Poco::TemporaryFile trustFile(folder);
        if (!certificates.empty())
        {
            try
            {
                WriteTrustFile(trustFile.path(), certificates);
            }
            catch (const std::exception& e)
            {
                CLog::Log(kCatInit, kLogError, "TLS: no trust file in \"", folder, "\": ", e.what());
                continue;
            }
            catch (...)
            {
                CLog::Log(kCatInit, kLogError, "TLS: no trust file in \"", folder, "\"");
                continue;
            }
        }
        try
        {
            Poco::Net::Context::Params params;
            // With no trusted certificates of its own the context trusts the
            // default locations only (an empty trust file is refused by the
            // TLS library).
            if (!certificates.empty())
                params.caLocation = trustFile.path();
            // Strict: on the client side the same chain check as relaxed, and
            // the host name is checked for loopback servers too (relaxed skips
            // them).
            params.verificationMode = Poco::Net::Context::VERIFY_STRICT;
            params.verificationDepth = 9;
            params.loadDefaultCAs = true;
            params.cipherList = kCipherList;
            Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
            context->requireMinimumProtocol(Poco::Net::Context::PROTO_TLSV1_2);
            context->enableExtendedCertificateVerification(true);
            manager.initializeClient(passphrase, rejecter, context);
            Installed() = true;
            if (!certificates.empty())
                TrustedFiles().insert(std::getenv(kTrustedCaFileSetting));
            CLog::Log(kCatInit, kLogInfo, "TLS: client context installed",
                      certificates.empty() ? std::string() : " with the trust file " + trustFile.path());
            return;
        }
        catch (const Poco::Exception& e)
        {
            CLog::Log(kCatInit, kLogError, "TLS: cannot create the client context: ", e.displayText());
        }
        catch (const std::exception& e)
        {
            CLog::Log(kCatInit, kLogError, "TLS: cannot create the client context: ", e.what());
        }
        catch (...)
        {
            CLog::Log(kCatInit, kLogError, "TLS: cannot create the client context: unknown exception");
        }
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
