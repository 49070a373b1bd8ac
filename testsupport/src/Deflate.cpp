/*
 * Packs a string into one deflate stream and computes a CRC-32, both in memory through zlib.
 */
#include "testsupport/Deflate.h"

#include <algorithm>
#include <stdexcept>

#include <zlib.h>

namespace Korvane::TestSupport {

std::string DeflateRaw(const std::string& data)
{
    z_stream z{};
    // The negative window size, -15, leaves out zlib's header and checksum and keeps the 32 KB
    // window.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound needs the initialised stream; its worst-case size lets a single Z_FINISH call
    // complete.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return out;
}

uint32_t Crc32(const std::string& data)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* bytes = reinterpret_cast<const Bytef*>(data.data());
    for (std::size_t done = 0; done < data.size();)
    {
        // zlib takes the length as a uInt, so longer data goes in slices of 1 GiB, each continuing
        // the last crc.
        const auto n = static_cast<uInt>(std::min<std::size_t>(data.size() - done, 1u << 30));
        crc = crc32(crc, bytes + done, n);
        done += n;
    }
    return static_cast<uint32_t>(crc);
}

} // namespace Korvane::TestSupport
