#pragma once
// One GET of the store through its HTTPS client (updatemanager's HttpClient:
// https only, certificate chain and host name verified against the store's
// trusted roots), with the body read in chunks. Kept free of the client's
// headers, which must not meet the toolkit's in one unit.
#include <cstdint>
#include <memory>
#include <string>

namespace Korvane::WrapperLib {

class StoreHttpRequest
{
public:
    StoreHttpRequest();
    ~StoreHttpRequest();
    StoreHttpRequest(const StoreHttpRequest&) = delete;
    StoreHttpRequest& operator=(const StoreHttpRequest&) = delete;

    // Asks for the file from `position` on (a Range request when above 0).
    // False when no accepted answer came; `failure` then says why.
    bool Get(const std::string& url, int64_t position, std::string& failure);
    // Where the body starts in the file: 0 when the server ignored the Range.
    int64_t BodyStart() const;
    // The body's length, -1 when the answer gives none.
    int64_t BodyLength() const;
    // The next bytes of the body; empty once it has all been read (or the
    // connection broke off).
    std::string ReadChunk();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace Korvane::WrapperLib
