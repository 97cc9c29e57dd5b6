// Envelopes and the stream parser: exact bytes, every split of a stream, awkward and oversized
// input.
#include "net/envelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/loopback_peer.h"

namespace tarn::net {
namespace {

using test::Envelope;

// Feeds a stream to a buffer as the receive thread does (compact when short of space, read at
// most the free space), in reads of `chunk` bytes, and collects the payloads delivered.
std::vector<std::string> Feed(ReceiveBuffer& rx, const std::string& stream, size_t chunk) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < stream.size()) {
        if (rx.FreeSpace() < kCompactBelow)
            rx.Compact();
        if (rx.FreeSpace() == 0)
            rx.Reset();
        const size_t n =
            std::min({chunk, stream.size() - pos, static_cast<size_t>(rx.FreeSpace())});
        std::memcpy(rx.WritePtr(), stream.data() + pos, n);
        rx.Commit(static_cast<int32_t>(n));
        pos += n;
        while (rx.NextMessage()) {
            EXPECT_GE(rx.Payload, rx.Base);
            EXPECT_LE(rx.Payload + rx.PayloadLength, rx.WriteEnd);
            out.emplace_back(reinterpret_cast<const char*>(rx.Payload),
                             static_cast<size_t>(rx.PayloadLength));
        }
    }
    return out;
}

std::string Le32(uint32_t n) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((n >> (8 * i)) & 0xFF);
    return s;
}

TEST(Envelope, WrapsPayloadsExactly) {
    const uint8_t ack[] = {'<', '/', 'A', 'c', 'k', '>'};
    const OutgoingFrame live = WrapLiveMsg(ack, 6);
    const std::string want("<LiveMsg>\x06\0\0\0</Ack></LiveMsg>", 29);
    EXPECT_EQ(live.Size, 29);
    EXPECT_EQ(std::string(live.Bytes.begin(), live.Bytes.end()), want);

    const OutgoingFrame vsd = WrapVsdMsg(ack, 6);
    EXPECT_EQ(vsd.Size, 6 + 21);
    EXPECT_EQ(std::string(vsd.Bytes.begin(), vsd.Bytes.end()), Envelope("</Ack>", false));

    const OutgoingFrame empty = WrapLiveMsg(ack, 0);
    EXPECT_EQ(empty.Size, 0);
    EXPECT_TRUE(empty.Bytes.empty());
}

// A stream with the awkward cases between good envelopes, and what it must deliver.
struct Stream {
    std::string bytes;
    std::vector<std::string> payloads;
};

Stream AwkwardStream() {
    Stream s;
    auto good = [&](const std::string& payload, bool live = true) {
        s.bytes += Envelope(payload, live);
        s.payloads.push_back(payload);
    };
    s.bytes += "junk before";
    good("<LiveVideo>\x01\x02");
    good(std::string("<CamInfo><LiveMsg>\0inside</CamInfo>", 35));  // only the length delimits
    s.bytes += "<Lx<";                                              // stray "<": skipped
    good("handshake", false);
    s.bytes += "<VSDMsg>" + Le32(5) + "abcde" + "stray" + "</VSDMsg>";  // stray before end tag
    s.payloads.push_back("abcde");
    s.bytes += "<LiveMsg>" + Le32(kReceiveCapacity);  // refused length: scanning goes on
    good("after refused");
    s.bytes += "<LiveMsg>" + Le32(3) + "xyz" + "</LiveMsgX";  // wrong end tag: passed over
    s.bytes += "</LiveMsg>";
    s.payloads.push_back("xyz");
    good("last");
    return s;
}

TEST(ReceiveBuffer, DeliversTheSamePayloadsHoweverTheStreamIsSplit) {
    const Stream s = AwkwardStream();
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{13}, s.bytes.size()}) {
        ReceiveBuffer rx;
        EXPECT_EQ(Feed(rx, s.bytes, chunk), s.payloads) << "reads of " << chunk;
    }
}

TEST(ReceiveBuffer, EveryTwoWaySplitOfTwoEnvelopes) {
    const std::string stream = Envelope("first") + Envelope("second", false);
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        ReceiveBuffer rx;
        std::vector<std::string> got;
        for (const std::string& part : {stream.substr(0, cut), stream.substr(cut)}) {
            std::memcpy(rx.WritePtr(), part.data(), part.size());
            rx.Commit(static_cast<int32_t>(part.size()));
            while (rx.NextMessage())
                got.emplace_back(reinterpret_cast<char*>(rx.Payload),
                                 static_cast<size_t>(rx.PayloadLength));
        }
        EXPECT_EQ(got, (std::vector<std::string>{"first", "second"})) << "cut at " << cut;
    }
}

TEST(ReceiveBuffer, OneByteReadsYieldTheMessageAfterItsLastByte) {
    const std::string stream = Envelope("</Ack>");
    ReceiveBuffer rx;
    for (size_t i = 0; i < stream.size(); ++i) {
        *rx.WritePtr() = static_cast<uint8_t>(stream[i]);
        rx.Commit(1);
        EXPECT_EQ(rx.NextMessage(), i + 1 == stream.size()) << "after byte " << i;
    }
}

TEST(ReceiveBuffer, EnvelopesThatCannotFitArePassedOverAndLargeOnesArrive) {
    // Large frames arrive across many compactions; an accepted length that could never fit the
    // block is skipped without stalling the connection.
    const std::string big(100000, 'v');
    const std::string tooBig(kReceiveCapacity - 20, 'x');
    const std::string stream = Envelope(big) + Envelope(tooBig) + Envelope("next") + Envelope(big);
    for (size_t chunk : {size_t{1460}, size_t{65536}}) {
        ReceiveBuffer rx;
        const auto got = Feed(rx, stream, chunk);
        ASSERT_EQ(got.size(), 3u) << "reads of " << chunk;
        EXPECT_EQ(got[0], big);
        EXPECT_EQ(got[1], "next");
        EXPECT_EQ(got[2], big);
    }
}

TEST(ReceiveBuffer, JunkAfterAPayloadFillingTheBlockStartsAfresh) {
    ReceiveBuffer rx(64);
    const std::string stream =
        "<LiveMsg>" + Le32(4) + "abcd" + std::string(200, 'j') + Envelope("ok");
    EXPECT_EQ(Feed(rx, stream, 16), std::vector<std::string>{"ok"});
}

}  // namespace
}  // namespace tarn::net
