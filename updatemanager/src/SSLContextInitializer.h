#pragma once
// The update service's TLS set-up: one client context per process in Poco's
// SSL manager, installed by the first initializer made. TLS 1.2 or later,
// certificate-chain and host-name verification always on, no anonymous, null,
// MD5, RC4 or 3DES suites. Trusted roots: the default trusted locations, and
// the certificates of the PEM file named by the setting
// kTrustedCaFileSetting when it is set. Those are written into a temporary
// trust file (in the temporary folder, else the resources folder, else the
// profile folder) that the context loads as its CA location; the file is
// removed once the attempt ends. The passphrase and certificate handlers are
// installed first and stay when no context can be made; HTTPS requests are
// then refused (see HttpClient).
#include <string>

#include <Poco/Crypto/OpenSSLInitializer.h>
#include <Poco/Net/InvalidCertificateHandler.h>
#include <Poco/Net/PrivateKeyPassphraseHandler.h>

namespace Poco::Korvane {

class MyEmptyPassphraseHandler : public Poco::Net::PrivateKeyPassphraseHandler
{
public:
    explicit MyEmptyPassphraseHandler(bool onServerSide = false);
    ~MyEmptyPassphraseHandler() override;
    void onPrivateKeyRequested(const void* pSender, std::string& privateKey) override;
};

class MyRejectCertificateHandler : public Poco::Net::InvalidCertificateHandler
{
public:
    explicit MyRejectCertificateHandler(bool handleErrorsOnServerSide = false);
    ~MyRejectCertificateHandler() override;
    // Logs the certificate on the "certificate" category and rejects it.
    void onInvalidCertificate(const void* pSender, Poco::Net::VerificationErrorArgs& errorCert) override;
};

class SSLContextInitializer : public Poco::Crypto::OpenSSLInitializer
{
public:
    SSLContextInitializer();
    ~SSLContextInitializer();

    // True once a context has been installed in this process.
    static bool ContextInstalled();
    // Adds the certificates of a PEM file to the trusted roots of the
    // installed context, each file once (for a CA file named by a settings
    // file rather than by kTrustedCaFileSetting). False when no context is
    // installed or the file cannot be read (logged).
    static bool TrustCertificatesOf(const std::string& pemFile);
    // The cipher list of the context.
    static const char* CipherList();
};

} // namespace Poco::Korvane
