#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "networktools/mdns/MDNSMessages.h"
#include "networktools/mdns/MDNSScanner.h"
#include "TestWait.h"

using namespace Korvane::net;

namespace {
using Bytes = std::vector<uint8_t>;

// Appends a name as DNS labels: a length byte before each label and a zero at the end, so
// "bc.local" becomes 2, "bc", 5, "local", 0, ten bytes in all. A final dot adds nothing, because
// the loop ends once start reaches the size. Labels are not checked here, so callers must keep
// them at 63 bytes or fewer and non-empty; an empty label would write a zero that ends the name
// early.
void Name(Bytes& out, const std::string& dotted)
{
    size_t start = 0;
    while (start < dotted.size())
    {
        size_t dot = dotted.find('.', start);
        if (dot == std::string::npos)
            dot = dotted.size();
        out.push_back(static_cast<uint8_t>(dot - start));
        out.insert(out.end(), dotted.begin() + static_cast<long>(start), dotted.begin() + static_cast<long>(dot));
        start = dot + 1;
    }
    out.push_back(0);
}

// High byte first, the network order of all DNS fields, whatever the byte order of the host.
void U16(Bytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Makes the fixed 12-byte DNS header. The parameters are not in wire order: questions comes last
// here but is written before answers. The counts are taken as given, so a test must append exactly
// as many questions and records as it announces.
Bytes Header(uint16_t id, uint16_t answers, uint16_t additional = 0, uint16_t questions = 0)
{
    Bytes out;
    U16(out, id);
    // 0x8400 sets the response bit and the authoritative-answer bit, the flags an mDNS responder
    // sends.
    U16(out, 0x8400);
    U16(out, questions);
    U16(out, answers);
    // The authority section is always announced as empty, so the additional records follow the
    // answers directly.
    U16(out, 0);
    U16(out, additional);
    return out;
}

// Appends one resource record with its owner name written out in full, without compression
// pointers. The length field comes from data, so a test that needs a wrong length or a pointer
// inside the data has to patch or write the bytes itself.
void Record(Bytes& out, const std::string& owner, uint16_t type, uint32_t ttl, const Bytes& data)
{
    Name(out, owner);
    U16(out, type);
    // Class IN (1) with the top bit set, which mDNS uses in answers as the cache-flush flag.
    U16(out, 0x8001);
    // The 32-bit TTL goes out as two 16-bit halves, the high half first.
    U16(out, static_cast<uint16_t>(ttl >> 16));
    U16(out, static_cast<uint16_t>(ttl));
    U16(out, static_cast<uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

Bytes NameBytes(const std::string& dotted)
{
    Bytes out;
    Name(out, dotted);
    return out;
}

// SRV data is priority, weight, port and target; the first two are zero, so the port sits at bytes
// 4 and 5 and the target name starts at byte 6.
Bytes Srv(uint16_t port, const std::string& target)
{
    Bytes out;
    U16(out, 0);
    U16(out, 0);
    U16(out, port);
    Name(out, target);
    return out;
}

// Each string gets one length byte, which limits it to 255 bytes. An empty string becomes a single
// zero byte, which lets a test place one in the middle of the data.
Bytes Txt(const std::vector<std::string>& strings)
{
    Bytes out;
    for (const auto& s : strings)
    {
        out.push_back(static_cast<uint8_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

// Builds the sender address a datagram appears to come from. The storage type has room and
// alignment for both address families, so the cast to the IPv4 form is valid. The address must be
// numeric text, since inet_pton resolves no names.
sockaddr_storage V4Sender(const char* address, uint16_t port)
{
    sockaddr_storage storage{};
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    ::inet_pton(AF_INET, address, &in->sin_addr);
    return storage;
}

// The IPv6 counterpart with one fixed address, for tests where only the sender's family matters.
sockaddr_storage V6Sender()
{
    sockaddr_storage storage{};
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(5353);
    ::inet_pton(AF_INET6, "fd00::1", &in6->sin6_addr);
    return storage;
}

// A network with no interface: scanners here are fed datagrams directly.
class NoNetwork : public IMDNSNetwork
{
public:
    bool ListInterfaces(std::vector<Korvane::Platform::AdapterAddress>& out) override
    {
        // Returning true with an empty list means the listing worked and found nothing, which is
        // different from a failed listing.
        out.clear();
        return true;
    }
    int OpenSocket(const Korvane::Platform::AdapterAddress&) override { return -1; }
    void CloseSocket(int) override {}
    uint16_t LocalPort(int) override { return 0; }
    bool Send(int, const uint8_t*, size_t) override { return false; }
    void WaitReadable(const std::vector<int>&, std::chrono::microseconds, std::vector<int>& ready) override
    {
        ready.clear();
    }
    size_t Receive(int, uint8_t*, size_t, sockaddr_storage&) override { return 0; }
};

// A network whose interfaces, sends and replies the test sets: it keeps the
// datagrams sent, hands out the queued replies one per Receive, and notes
// which addresses got a socket.
class ScriptedNetwork : public IMDNSNetwork
{
public:
    bool ListInterfaces(std::vector<Korvane::Platform::AdapterAddress>& out) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        out = adapters;
        // Counts the listings, so a test can wait until a started scanner has refreshed its
        // interfaces a given number of times.
        ++listed;
        return true;
    }
    int OpenSocket(const Korvane::Platform::AdapterAddress& address) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Being a set, this shows which addresses were opened but not how often.
        opened.insert(address.addressText);
        return nextSocket++;
    }
    void CloseSocket(int) override {}
    uint16_t LocalPort(int) override { return localPort; }
    bool Send(int socket, const uint8_t* data, size_t size) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The datagram is stored before the result is returned, so a send made to fail still adds
        // an entry to sent.
        sent.emplace_back(socket, Bytes(data, data + size));
        return sendSucceeds;
    }
    void WaitReadable(const std::vector<int>&, std::chrono::microseconds, std::vector<int>& ready) override
    {
        // No socket is ever reported as ready; queued replies are taken by the test that calls
        // ReceiveResponse itself.
        ready.clear();
    }
    size_t Receive(int, uint8_t* buffer, size_t capacity, sockaddr_storage& sender) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (replies.empty())
            return 0;
        // Copied out before the erase, which would invalidate a reference to the front element.
        const Bytes reply = replies.front();
        replies.erase(replies.begin());
        // A reply longer than the buffer is cut and its rest is lost, as with a UDP datagram,
        // because the whole entry has already left the queue.
        const size_t n = std::min(capacity, reply.size());
        std::memcpy(buffer, reply.data(), n);
        sender = replySender;
        return n;
    }

    // Guards the recorded state against a started scanner that calls in from its own thread. Tests
    // that start the scanner must take it before they read listed or opened.
    std::mutex mutex;
    std::vector<Korvane::Platform::AdapterAddress> adapters;
    std::set<std::string> opened;
    int listed = 0;
    int nextSocket = 100;
    // Zero is not 5353, so queries built for this network ask for a unicast reply until a test
    // sets the port.
    uint16_t localPort = 0;
    bool sendSucceeds = true;
    std::vector<std::pair<int, Bytes>> sent;
    std::vector<Bytes> replies;
    sockaddr_storage replySender{};
};

// Written without a final dot, while names extracted from a datagram end in one; that is why tests
// compare unit names with kInstance + ".".
const std::string kService = "_zorvik61-companion._tcp.local";
const std::string kInstance = "Unit-A._zorvik61-companion._tcp.local";
} // namespace

TEST(MDNSQuery, BytesOfOneQuestion)
{
    const MDNSQuestion question{kMDNSTypePTR, kService};
    uint8_t out[kMDNSDatagramSize];
    const size_t n = BuildMDNSQuery(&question, 1, 0, 0, out, sizeof out);
    // Id 0, flags 0, one question and no records in the other three sections.
    Bytes expected = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0};
    Name(expected, kService);
    // Type 12 is PTR. Class 0x8001 is IN with the top bit set, which in an mDNS question asks for
    // a unicast reply; it is expected because the local port passed is 0.
    expected.insert(expected.end(), {0x00, 0x0C, 0x80, 0x01});
    ASSERT_EQ(n, expected.size());
    EXPECT_EQ(Bytes(out, out + n), expected);

    // a final dot is ignored; a socket on port 5353 asks for a multicast reply
    const MDNSQuestion dotted{kMDNSTypeSRV, kInstance + "."};
    const size_t m = BuildMDNSQuery(&dotted, 1, 7, 5353, out, sizeof out);
    // The checks below index backwards from m, so a failed build that returned 0 has to stop the
    // test here.
    ASSERT_GT(m, 4u);
    EXPECT_EQ(out[1], 7);
    // Type 0x21 is 33, SRV, and the class is plain IN without the unicast bit because the local
    // port is 5353.
    EXPECT_EQ(Bytes(out + m - 4, out + m), (Bytes{0x00, 0x21, 0x00, 0x01}));
    // Had the final dot produced an empty label, there would be two zeros here and the byte before
    // the terminator would not be 'l'.
    EXPECT_EQ(out[m - 5], 0);
    EXPECT_EQ(out[m - 6], 'l'); // "...local" then the terminator
}

TEST(MDNSQuery, SendQuerySendsTheBuiltDatagramOrNothing)
{
    const MDNSQuestion question{kMDNSTypePTR, kService};
    uint8_t datagram[kMDNSDatagramSize];
    uint8_t built[kMDNSDatagramSize];
    // The reference datagram uses id 9 and local port 0, the same values SendQuery works with
    // below, so both must match byte for byte.
    const size_t length = BuildMDNSQuery(&question, 1, 9, 0, built, sizeof built);
    ASSERT_GT(length, 0u);

    ScriptedNetwork network;
    // On success the return value is the query id, which a caller can later match against replies.
    EXPECT_EQ(SendQuery(network, 7, &question, 1, datagram, 9), 9);
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.sent[0].first, 7);
    EXPECT_EQ(network.sent[0].second, Bytes(built, built + length));

    // the socket's local port decides the class
    network.localPort = 5353;
    EXPECT_EQ(SendQuery(network, 7, &question, 1, datagram, 9), 9);
    ASSERT_EQ(network.sent.size(), 2u);
    // The last two bytes of a query are the class of its last question: 0x00 0x01 here, where port
    // 0 would have given 0x80 0x01.
    EXPECT_EQ(network.sent[1].second.back(), 0x01);
    EXPECT_EQ(network.sent[1].second[network.sent[1].second.size() - 2], 0x00);

    // nothing to send: nothing goes out
    std::vector<MDNSQuestion> tooMany(32, MDNSQuestion{kMDNSTypePTR, std::string(60, 'x')});
    // 32 names of 60 bytes need 12 + 32 x 66 = 2,124 bytes, more than the buffer holds. The
    // failure shows as -1, and the unchanged count below proves that no partial datagram was sent.
    EXPECT_EQ(SendQuery(network, 7, tooMany.data(), tooMany.size(), datagram, 1), -1);
    EXPECT_EQ(SendQuery(network, 7, &question, 0, datagram, 1), -1);
    EXPECT_EQ(network.sent.size(), 2u);

    // a failed send
    network.sendSucceeds = false;
    EXPECT_EQ(SendQuery(network, 7, &question, 1, datagram, 2), -1);
    // Three rather than two: the send was attempted and recorded, and only its result was a
    // failure.
    EXPECT_EQ(network.sent.size(), 3u);
}

TEST(MDNSQuery, SizeLimits)
{
    struct Case
    {
        size_t count;
        size_t nameLength;
        size_t expectedSize; // 0: nothing to send
    };
    // A one-label question costs its length plus 6 bytes: the length byte, the final zero, and two
    // bytes each for type and class. With 50 characters that is 56, hence 12 + 32 x 56.
    const Case cases[] = {
        {32, 50, 12 + 32 * 56}, // 1,804 bytes fit
        {32, 60, 0},            // 12 + 32 x 66 passes 2,048
        {0, 10, 0},             // no question
        {1, 63, 12 + 63 + 2 + 4},
        {1, 64, 0},             // a label cannot be longer than 63
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.nameLength);
        // At least one question is kept even when the count is 0, so data() points at a real
        // element and it is the count alone that makes the builder refuse.
        std::vector<MDNSQuestion> questions(std::max<size_t>(c.count, 1),
                                            MDNSQuestion{kMDNSTypePTR, std::string(c.nameLength, 'x')});
        uint8_t out[kMDNSDatagramSize];
        EXPECT_EQ(BuildMDNSQuery(questions.data(), c.count, 0, 0, out, sizeof out), c.expectedSize);
    }
    // An empty label inside a name is refused, unlike the final dot, because its zero length byte
    // would end the name early.
    const MDNSQuestion empty{kMDNSTypePTR, "a..local"};
    uint8_t out[kMDNSDatagramSize];
    EXPECT_EQ(BuildMDNSQuery(&empty, 1, 0, 0, out, sizeof out), 0u);
}

TEST(MDNSNames, ValidAndInvalidForms)
{
    struct Case
    {
        const char* what;
        Bytes datagram;
        size_t start;
        std::string text; // empty: invalid
        // Offset just after the name at its starting place. After a pointer this is the byte
        // behind the pointer, not the place it leads to.
        size_t next;
    };
    Bytes plain = NameBytes("a.bc.local");
    Bytes pointer = NameBytes("bc.local"); // at 0
    pointer.insert(pointer.end(), {0x01, 'a', 0xC0, 0x00}); // "a" + pointer to 0, at 10
    // The top two bits of 0xC0 mark a compression pointer and the other 14 bits are an offset,
    // here 0, the pointer's own place.
    Bytes self = {0xC0, 0x00};
    // Points to offset 64 in a datagram of four bytes.
    Bytes outside = {0x01, 'a', 0xC0, 0x40};
    Bytes shortLabel = {0x05, 'a', 'b'};
    // 0x41 has top bits 01, which is neither a plain label (00) nor a pointer (11).
    Bytes reserved = {0x41, 'a', 0x00};
    Bytes labelLoop = {0x01, 'a', 0xC0, 0x00}; // label then back to itself: too many steps
    // 64 one-byte labels take 129 bytes and 65 take 131, both well below the 255 bytes DNS allows,
    // so it is the number of labels that decides here.
    Bytes longest;
    for (int i = 0; i < 64; ++i)
        longest.insert(longest.end(), {0x01, 'x'});
    longest.push_back(0);
    Bytes tooLong;
    for (int i = 0; i < 65; ++i)
        tooLong.insert(tooLong.end(), {0x01, 'x'});
    tooLong.push_back(0);
    std::string longestText;
    for (int i = 0; i < 64; ++i)
        longestText += "x.";
    // Twenty labels, each followed by a pointer to the next one: twenty
    // pointers in all, but never more than one in a row.
    Bytes pointerPerLabel;
    for (int i = 0; i < 20; ++i)
    {
        // Each group is four bytes, so the group at 4i points to 4(i + 1); the last one, at 76,
        // points to the final zero at 80. Reading from 0 should leave the offset at 4, behind the
        // first pointer.
        const auto next = static_cast<uint8_t>(pointerPerLabel.size() + 4);
        pointerPerLabel.insert(pointerPerLabel.end(), {0x01, 'x', 0xC0, next});
    }
    pointerPerLabel.push_back(0);
    std::string twentyText;
    for (int i = 0; i < 20; ++i)
        twentyText += "x.";
    // A chain of n pointers, each to the next, then the label "a".
    auto chain = [](int n) {
        // Pointer i sits at offset 2i and leads to 2(i + 1), so with 16 pointers the last one, at
        // 30, leads to the label at 32. Together with the case above this shows that the limit of
        // 16 counts pointers in a row, not pointers in the whole name.
        Bytes bytes;
        for (int i = 0; i < n; ++i)
            bytes.insert(bytes.end(), {0xC0, static_cast<uint8_t>(2 * (i + 1))});
        bytes.insert(bytes.end(), {0x01, 'a', 0x00});
        return bytes;
    };
    const Bytes chain16 = chain(16);
    const Bytes chain17 = chain(17);

    const Case cases[] = {
        {"plain", plain, 0, "a.bc.local.", plain.size()},
        {"pointer", pointer, 10, "a.bc.local.", 14},
        {"pointer loop", self, 0, "", 0},
        {"pointer outside", outside, 0, "", 0},
        {"label past the end", shortLabel, 0, "", 0},
        {"reserved label type", reserved, 0, "", 0},
        {"label loop", labelLoop, 0, "", 0},
        {"64 labels", longest, 0, longestText, longest.size()},
        {"65 labels", tooLong, 0, "", 0},
        {"a pointer after every label", pointerPerLabel, 0, twentyText, 4},
        {"16 pointers in one chain", chain16, 0, "a.", 2},
        {"17 pointers in one chain", chain17, 0, "", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        size_t offset = c.start;
        const bool valid = SkipName(c.datagram.data(), c.datagram.size(), offset);
        EXPECT_EQ(valid, !c.text.empty());
        // An invalid name must leave the offset where it was, so a caller never continues from a
        // half-read position.
        EXPECT_EQ(offset, valid ? c.next : c.start);
        char buffer[kMDNSNameSize];
        // Reset because SkipName has moved it; both functions must agree on the same bytes.
        offset = c.start;
        EXPECT_EQ(std::string(ExtractName(c.datagram.data(), c.datagram.size(), offset, buffer)), c.text);
    }
}

TEST(MDNSNames, TextIsCutAt256Bytes)
{
    Bytes datagram;
    for (int i = 0; i < 5; ++i)
    {
        datagram.push_back(60);
        datagram.insert(datagram.end(), 60, static_cast<uint8_t>('a' + i));
    }
    datagram.push_back(0);
    char buffer[kMDNSNameSize];
    size_t offset = 0;
    const auto text = ExtractName(datagram.data(), datagram.size(), offset, buffer);
    // Five labels of 60 with their dots would make 305 characters, so the text is cut to the
    // buffer size. The offset must still pass all 306 wire bytes, or the fields after the name
    // would be read from the wrong place.
    EXPECT_EQ(text.size(), kMDNSNameSize);
    EXPECT_EQ(offset, datagram.size());
}

TEST(MDNSTxt, StringForms)
{
    // Six strings, of which three survive: the one without a key, the one with a control byte in
    // its key and the empty one are dropped. The explicit length 5 covers b, 0x01, y, = and z.
    const Bytes data = Txt({"SerialNumber=X1", "flag", "=v", "k=", std::string("b\x01y=z", 5), ""});
    MDNSTxtEntry entries[kMDNSMaxTxtEntries];
    const size_t n = ParseMDNSTxt(data.data(), data.size(), 0, data.size(), entries, kMDNSMaxTxtEntries);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(entries[0].key, "SerialNumber");
    EXPECT_EQ(entries[0].value, "X1");
    EXPECT_EQ(entries[1].key, "flag");
    EXPECT_TRUE(entries[1].value.empty());
    EXPECT_EQ(entries[2].key, "k");
    EXPECT_TRUE(entries[2].value.empty());

    // a string longer than what is left stops the parse; the entry cap holds
    Bytes truncated = Txt({"a=1"});
    // Announces 40 bytes where two follow. The entry parsed before it is kept, so the result is 1
    // and not 0.
    truncated.insert(truncated.end(), {40, 'b', '='});
    EXPECT_EQ(ParseMDNSTxt(truncated.data(), truncated.size(), 0, truncated.size(), entries, kMDNSMaxTxtEntries), 1u);
    std::vector<std::string> many;
    for (int i = 0; i < 50; ++i)
        many.push_back("k" + std::to_string(i) + "=v");
    const Bytes manyBytes = Txt(many);
    EXPECT_EQ(ParseMDNSTxt(manyBytes.data(), manyBytes.size(), 0, manyBytes.size(), entries, kMDNSMaxTxtEntries),
              kMDNSMaxTxtEntries);
    // a length reaching past the datagram is cut to the datagram
    EXPECT_EQ(ParseMDNSTxt(manyBytes.data(), 5, 0, manyBytes.size(), entries, kMDNSMaxTxtEntries), 1u);
    // The first string, "k0=v", takes five bytes with its length byte. A datagram of five bytes
    // holds it whole, while one of four cuts it, and a cut string gives no entry.
    EXPECT_EQ(ParseMDNSTxt(manyBytes.data(), 4, 0, manyBytes.size(), entries, kMDNSMaxTxtEntries), 0u);
}

TEST(MDNSResponse, SectionsIdsAndTruncation)
{
    // One question, one answer and one additional record: the parser has to step over the question
    // to reach the records.
    Bytes datagram = Header(5, 1, 1, 1);
    Name(datagram, kService);
    datagram.insert(datagram.end(), {0x00, 0x0C, 0x80, 0x01});
    Record(datagram, kService, kMDNSTypePTR, 120, NameBytes(kInstance));
    Record(datagram, kInstance, kMDNSTypeSRV, 120, Srv(4000, "unit-a.local"));

    std::vector<int> sections;
    std::vector<size_t> nameLengths;
    auto collect = [&](const MDNSRecord& r) {
        sections.push_back(r.section);
        nameLengths.push_back(r.nameLength);
        return 0;
    };
    // Query id 0 accepts any reply, here one with id 5; any other value must equal the reply's id,
    // as the calls with 5 and 6 show.
    EXPECT_EQ(ParseMDNSResponse(datagram.data(), datagram.size(), 0, collect), 2u);
    // 1 stands for the answer section and 3 for the additional one. This is checked before the
    // next parse, because collect appends to the same vectors again.
    EXPECT_EQ(sections, (std::vector<int>{1, 3}));
    // the owner names' wire bytes: each label's length byte and bytes, and the final zero
    EXPECT_EQ(nameLengths, (std::vector<size_t>{NameBytes(kService).size(), NameBytes(kInstance).size()}));
    EXPECT_EQ(ParseMDNSResponse(datagram.data(), datagram.size(), 5, collect), 2u);
    EXPECT_EQ(ParseMDNSResponse(datagram.data(), datagram.size(), 6, collect), 0u); // foreign id

    // every cut of the datagram parses without reading past its end
    for (size_t cut = 0; cut < datagram.size(); ++cut)
    {
        // A copy of exactly cut bytes, so a read past the end would leave the vector instead of
        // landing on the rest of the full datagram.
        Bytes part(datagram.begin(), datagram.begin() + static_cast<long>(cut));
        // Every cut loses at least the last byte of the second record, so at most the first can be
        // whole.
        EXPECT_LE(ParseMDNSResponse(part.data(), part.size(), 0, [](const MDNSRecord&) { return 0; }), 1u);
    }
}

class MDNSRecordHandling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A different service is registered first, so the tests also show that a unit is filed
        // under the service that matches and not simply under the first one.
        mScanner.AddService("_other._tcp.local");
        mScanner.AddService(kService);
        mScanner.mOnDeviceFound = [this](const MDNSScanner::ServiceEntry&, const std::shared_ptr<MDNSDevice>&) {
            ++mFound;
        };
    }

    size_t Feed(const Bytes& datagram, const sockaddr_storage& sender)
    {
        return mScanner.HandleDatagram(datagram.data(), datagram.size(), sender, 0);
    }

    // Never started in these tests: datagrams are handled on the test's own thread, in the order
    // they are fed.
    MDNSScanner mScanner{std::make_shared<NoNetwork>()};
    int mFound = 0;
};

TEST_F(MDNSRecordHandling, AnnouncementMakesOneUnitWithAddressPortAndRecords)
{
    Bytes datagram = Header(0, 1, 4);
    Record(datagram, kService, kMDNSTypePTR, 2, NameBytes(kInstance));
    Record(datagram, kInstance, kMDNSTypeSRV, 2, Srv(4567, "unit-a.local"));
    Record(datagram, kInstance, kMDNSTypeTXT, 2, Txt({"SerialNumber=SN-1", "flag", "Model=61"}));
    // Sixteen zero bytes as an IPv6 address; the unit's address checked below is unaffected by it.
    Record(datagram, kInstance, kMDNSTypeAAAA, 2, Bytes(16, 0));
    Record(datagram, "unit-a.local", kMDNSTypeA, 2, {127, 0, 0, 1}); // not concerned: ends the datagram
    EXPECT_EQ(Feed(datagram, V4Sender("127.0.0.9", 5353)), 5u);

    auto devices = mScanner.GetDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].serviceName, kService);
    EXPECT_EQ(devices[0].name, kInstance + ".");
    EXPECT_EQ(devices[0].address, "127.0.0.9");
    EXPECT_EQ(devices[0].port, 4567);
    EXPECT_EQ(devices[0].serialNumber, "SN-1");
    // "flag" has no value and does not appear among the records, whereas SerialNumber is kept here
    // as well as in its own field.
    EXPECT_EQ(devices[0].records, (std::map<std::string, std::string>{{"Model", "61"}, {"SerialNumber", "SN-1"}}));

    mScanner.ReportChanges();
    // Several records filled in this unit, but they lead to a single call, made by ReportChanges.
    EXPECT_EQ(mFound, 1);
    // the same answer again changes nothing
    Feed(datagram, V4Sender("127.0.0.9", 5353));
    mScanner.ReportChanges();
    EXPECT_EQ(mFound, 1);
    // a new TXT value is a change
    Bytes changed = Header(0, 1);
    // There is no PTR record this time: the owner name alone leads to the unit already known.
    Record(changed, kInstance, kMDNSTypeTXT, 2, Txt({"SerialNumber=SN-1", "Model=62"}));
    Feed(changed, V4Sender("127.0.0.9", 5353));
    mScanner.ReportChanges();
    EXPECT_EQ(mFound, 2);
    EXPECT_EQ(mScanner.GetDevices()[0].records.at("Model"), "62");
}

TEST_F(MDNSRecordHandling, APtrTargetReachedLabelByLabelThroughPointersMakesItsUnit)
{
    // The PTR target: eighteen labels "x", each followed by a pointer to the
    // next one, then the instance name. Eighteen pointers in the name, one
    // in each chain.
    Bytes datagram = Header(0, 1);
    // The record is written by hand because its data holds pointers, which are offsets from the
    // start of the datagram, and Record is given data without knowing where it will land.
    Name(datagram, kService);
    U16(datagram, kMDNSTypePTR);
    U16(datagram, 0x8001);
    U16(datagram, 0);
    U16(datagram, 120);
    const size_t lengthAt = datagram.size();
    // Placeholder for the data length, filled in below once the target has been written.
    U16(datagram, 0);
    const size_t dataStart = datagram.size();
    std::string target;
    for (int i = 0; i < 18; ++i)
    {
        // Offset just behind this four-byte group. The data starts at 54, after the 12-byte
        // header, the 32-byte service name and 10 bytes of fixed fields, so the first pointer is
        // 0xC0 0x3A, offset 58.
        const size_t next = datagram.size() + 4;
        datagram.insert(datagram.end(), {0x01, 'x', static_cast<uint8_t>(0xC0 | (next >> 8)),
                                         static_cast<uint8_t>(next & 0xFF)});
        target += "x.";
    }
    Name(datagram, kInstance);
    target += kInstance + ".";
    const size_t dataLength = datagram.size() - dataStart;
    // The length counts the bytes as they lie in the datagram, 18 x 4 for the groups plus 39 for
    // the instance name, 111 in all.
    datagram[lengthAt] = static_cast<uint8_t>(dataLength >> 8);
    datagram[lengthAt + 1] = static_cast<uint8_t>(dataLength & 0xFF);

    EXPECT_EQ(Feed(datagram, V4Sender("127.0.0.9", 5353)), 1u);
    const auto devices = mScanner.GetDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, target);
    EXPECT_EQ(devices[0].address, "127.0.0.9");
}

TEST_F(MDNSRecordHandling, ForeignAndHostileAnswers)
{
    struct Case
    {
        const char* what;
        Bytes datagram;
        sockaddr_storage sender;
        size_t devices;
        std::string address;
    };
    // The wanted service comes second. The unrelated first answer ends the handling of the
    // datagram, so no unit is made.
    Bytes otherFirst = Header(0, 2);
    Record(otherFirst, "_printer._tcp.local", kMDNSTypePTR, 120, NameBytes("p._printer._tcp.local"));
    Record(otherFirst, kService, kMDNSTypePTR, 120, NameBytes(kInstance));
    Bytes emptyTarget = Header(0, 1);
    // A single zero byte is the root name, which leaves no instance to name a unit after.
    Record(emptyTarget, kService, kMDNSTypePTR, 120, Bytes{0});
    Bytes shortSrv = Header(0, 1);
    // Three bytes, too few to reach the port. The owner name still makes a unit, whose port stays
    // 0.
    Record(shortSrv, kInstance, kMDNSTypeSRV, 120, Bytes{0, 0, 0x10});
    Bytes fromV6 = Header(0, 1);
    Record(fromV6, kService, kMDNSTypePTR, 120, NameBytes(kInstance));
    Bytes rdataPastEnd = Header(0, 1);
    Record(rdataPastEnd, kInstance, kMDNSTypeTXT, 120, Txt({"SerialNumber=Z"}));
    // The TXT data is 15 bytes, one length byte and 14 characters, so the low length byte lies 16
    // from the end. Setting it to 0xFF announces 255 bytes of data where 15 exist.
    rdataPastEnd[rdataPastEnd.size() - 16] = 0xFF; // RDLENGTH low byte far past the end

    const Case cases[] = {
        {"other service first", otherFirst, V4Sender("127.0.0.5", 5353), 0, ""},
        {"empty PTR target", emptyTarget, V4Sender("127.0.0.5", 5353), 0, ""},
        {"short SRV data", shortSrv, V4Sender("127.0.0.5", 5353), 1, "127.0.0.5"},
        {"IPv6 sender", fromV6, V6Sender(), 1, ""},
        {"record data past the end", rdataPastEnd, V4Sender("127.0.0.5", 5353), 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A scanner of its own for each case, so no unit or count carries over from the one
        // before.
        MDNSScanner scanner(std::make_shared<NoNetwork>());
        scanner.AddService(kService);
        int found = 0;
        scanner.mOnDeviceFound = [&](const MDNSScanner::ServiceEntry&, const std::shared_ptr<MDNSDevice>&) { ++found; };
        scanner.HandleDatagram(c.datagram.data(), c.datagram.size(), c.sender, 0);
        const auto devices = scanner.GetDevices();
        ASSERT_EQ(devices.size(), c.devices);
        if (c.devices > 0)
        {
            EXPECT_EQ(devices[0].address, c.address);
            EXPECT_EQ(devices[0].port, 0);
        }
        scanner.ReportChanges();
        // a unit known only from an IPv6 sender has nothing new to report
        EXPECT_EQ(found, c.devices > 0 && !c.address.empty() ? 1 : 0);
    }
}

TEST_F(MDNSRecordHandling, FloodsAreCapped)
{
    // many units announced for one service
    for (int i = 0; i < 100; ++i)
    {
        // One datagram per unit, with 100 different names, so the cap has to hold across datagrams
        // and not just within one.
        Bytes datagram = Header(0, 1);
        Record(datagram, kService, kMDNSTypePTR, 120,
               NameBytes("Unit-" + std::to_string(1000 + i) + "._zorvik61-companion._tcp.local"));
        Feed(datagram, V4Sender("127.0.0.5", 5353));
    }
    EXPECT_EQ(mScanner.GetDevices().size(), MDNSScanner::kMaxDevicesPerService);

    // many TXT keys for one unit, over several answers
    MDNSScanner scanner(std::make_shared<NoNetwork>());
    scanner.AddService(kService);
    for (int round = 0; round < 4; ++round)
    {
        std::vector<std::string> strings;
        for (int i = 0; i < 20; ++i)
            strings.push_back("key" + std::to_string(round * 20 + i) + "=v");
        // Four answers of 20 different keys make 80. Spreading them out tests the limit on the
        // stored unit, apart from the limit on entries in one TXT parse.
        Bytes datagram = Header(0, 1);
        Record(datagram, kInstance, kMDNSTypeTXT, 120, Txt(strings));
        scanner.HandleDatagram(datagram.data(), datagram.size(), V4Sender("127.0.0.5", 5353), 0);
    }
    ASSERT_EQ(scanner.GetDevices().size(), 1u);
    EXPECT_EQ(scanner.GetDevices()[0].records.size(), MDNSScanner::kMaxRecordsPerDevice);
}

TEST(MDNSResponse, ReceiveResponseReadsOneDatagramIntoTheScanner)
{
    auto network = std::make_shared<ScriptedNetwork>();
    MDNSScanner scanner(network);
    scanner.AddService(kService);
    network->replySender = V4Sender("192.168.1.20", 5353);
    Bytes reply = Header(3, 2);
    Record(reply, kService, kMDNSTypePTR, 120, NameBytes(kInstance));
    Record(reply, kInstance, kMDNSTypeSRV, 120, Srv(4100, "unit-a.local"));
    // Two copies, because a reply refused for its id has still been taken from the queue.
    network->replies = {reply, reply};
    uint8_t datagram[kMDNSDatagramSize];

    EXPECT_EQ(ReceiveResponse(*network, 100, datagram, scanner, 4), 0u); // another query's reply
    EXPECT_TRUE(scanner.GetDevices().empty());
    EXPECT_EQ(ReceiveResponse(*network, 100, datagram, scanner, 3), 2u);
    ASSERT_EQ(scanner.GetDevices().size(), 1u);
    EXPECT_EQ(scanner.GetDevices()[0].name, kInstance + ".");
    EXPECT_EQ(scanner.GetDevices()[0].address, "192.168.1.20");
    EXPECT_EQ(scanner.GetDevices()[0].port, 4100);
    EXPECT_EQ(ReceiveResponse(*network, 100, datagram, scanner, 3), 0u); // no data
}

TEST(MDNSScannerInterfaces, OnlyUsableAddressesGetASocket)
{
    using Korvane::Platform::AdapterAddress;
    struct Case
    {
        const char* text;
        int family;
        bool up;
        uint32_t scopeId;
        bool preferred;
        bool teredo;
        bool used;
    };
    const Case cases[] = {
        {"192.168.1.5", AF_INET, true, 0, true, false, true},
        {"127.0.0.1", AF_INET, true, 0, true, false, false},
        {"10.0.0.7", AF_INET, false, 0, true, false, false}, // adapter down
        {"10.0.0.8", AF_INET, true, 0, true, true, false},   // on a Teredo tunnel
        {"fd00::5", AF_INET6, true, 0, true, false, true},
        {"fd00::6", AF_INET6, true, 0, false, false, false}, // deprecated or tentative
        {"fe80::1", AF_INET6, true, 2, true, false, false},  // link-local
        {"2001:0:53aa:64c::1", AF_INET6, true, 0, true, true, false},
        {"::1", AF_INET6, true, 0, true, false, false},
        {"::ffff:127.0.0.1", AF_INET6, true, 0, true, false, false},
    };
    auto network = std::make_shared<ScriptedNetwork>();
    std::set<std::string> expected;
    for (const Case& c : cases)
    {
        AdapterAddress a;
        a.family = c.family;
        a.addressText = c.text;
        a.up = c.up;
        a.scopeId = c.scopeId;
        a.preferred = c.preferred;
        a.teredoTunnel = c.teredo;
        a.address.ss_family = static_cast<sa_family_t>(c.family);
        network->adapters.push_back(a);
        if (c.used)
            expected.insert(c.text);
    }
    MDNSScanner scanner(network);
    ASSERT_TRUE(scanner.Start());
    // two refreshes: the second one sees the same list
    EXPECT_TRUE(Korvane::net::Testing::WaitFor([&] {
        std::lock_guard<std::mutex> lock(network->mutex);
        return network->listed >= 2;
    }));
    // Stopped before the mutex is taken, since the scanner's calls into the network need the same
    // mutex and could otherwise block while Stop waits for them.
    scanner.Stop();
    std::lock_guard<std::mutex> lock(network->mutex);
    EXPECT_EQ(network->opened, expected);
}

TEST(MDNSScannerLifecycle, StartTwiceAndStopWithoutStart)
{
    MDNSScanner idle(std::make_shared<NoNetwork>());
    idle.Stop(); // nothing to stop

    MDNSScanner scanner(std::make_shared<NoNetwork>());
    scanner.AddService(kService);
    EXPECT_TRUE(scanner.Start());
    // A second Start on a running scanner is refused, and the one Stop below is enough to end it.
    EXPECT_FALSE(scanner.Start());
    scanner.Stop();
}

TEST(MDNSAgedEntityTest, ExpiresAfterTheScaledTtl)
{
    MDNSAgedEntity entity;
    entity.mTtl = 10;
    EXPECT_FALSE(entity.IsExpired(1.0f));
    // Moving the time stamp, which counts nanoseconds, ages the entity without a sleep. With a TTL
    // of 10 s, factor 0.5 gives a limit of 5 s, already passed at six seconds, while factor 1.0
    // gives 10 s, not yet reached.
    entity.mLastUpdate -= 6'000'000'000LL; // six seconds ago
    EXPECT_TRUE(entity.IsExpired(0.5f));
    EXPECT_FALSE(entity.IsExpired(1.0f));
    // Touch restarts the age from now, so even the shorter limit is no longer exceeded.
    entity.Touch();
    EXPECT_FALSE(entity.IsExpired(0.5f));
}
