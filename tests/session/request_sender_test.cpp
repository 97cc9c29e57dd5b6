// The request sender: every request byte for byte on the wire.
#include "session/request_sender.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/tcp_client.h"
#include "tests/support/loopback_peer.h"

namespace tarn::session {
namespace {

using test::Envelope;
using test::LoopbackPeer;

// Each test connects a real TcpClient to a LoopbackPeer in SetUp, so the sender writes to a live
// socket and the peer sees exactly the bytes that were sent.
class RequestSenderWire : public ::testing::Test {
  protected:
    void SetUp() override {
        // ASSERT in SetUp ends the test before any sender call if the connect or the accept fails.
        ASSERT_TRUE(client_.Connect(u"127.0.0.1", peer_.Port()));
        ASSERT_TRUE(peer_.Accept());
    }
    // What one call puts on the wire.
    std::string Wire(const std::function<void(RequestSender&)>& call) {
        // The call runs on the fixture's one sender, so every case in a test goes through the same
        // sender and the same connection.
        call(sender_);
        // Reads until 100 ms pass with no data, so a call that writes several messages yields all
        // of them as one string.
        return peer_.ReadUntilQuiet(100);
    }
    LoopbackPeer peer_;
    net::TcpClient client_{nullptr};
    RequestSender sender_{&client_};
};

TEST_F(RequestSenderWire, StartRequestIsByteExact) {
    const std::string text =
        "<LiveReq><Command>Add</Command><Camera>2</Camera><Width>214</Width><Height>160</Height>"
        "<Qual>70</Qual><Luma>100</Luma><Chroma>100</Chroma></LiveReq>";
    // The length is checked first, so a slip in the expected text fails here rather than as a byte
    // mismatch; 171 - 148 leaves 23 bytes that the envelope adds.
    ASSERT_EQ(text.size(), 148u);
    const std::string wire = Wire([](auto& s) { s.StartLiveVideo(2, 214, 160, 70, 100, 100); });
    EXPECT_EQ(wire.size(), 171u);
    EXPECT_EQ(wire, Envelope(text));
}

TEST_F(RequestSenderWire, EveryRequestIsByteExact) {
    // Each case pairs a label, shown on failure, with one call and the exact wire it must produce.
    const struct {
        const char* label;
        std::function<void(RequestSender&)> call;
        std::string want;
    } cases[] = {
        {"height 120 is sent as 128", [](auto& s) { s.StartLiveVideo(0, 320, 120, 5, 1, 2); },
         Envelope("<LiveReq><Command>Add</Command><Camera>0</Camera><Width>320</Width>"
                  "<Height>128</Height><Qual>5</Qual><Luma>1</Luma><Chroma>2</Chroma></LiveReq>")},
        {"authentication text when set",
         [](auto& s) {
             // Set before the start request, the text appears as an Authentication element just
             // before the closing LiveReq tag.
             s.SetAuthenticationText(u"QUJD==");
             s.StartLiveVideo(1, 214, 160, 70, 100, 100);
         },
         Envelope("<LiveReq><Command>Add</Command><Camera>1</Camera><Width>214</Width>"
                  "<Height>160</Height><Qual>70</Qual><Luma>100</Luma><Chroma>100</Chroma>"
                  "<Authentication>QUJD==</Authentication></LiveReq>")},
        {"values taken as signed 16-bit",
         [](auto& s) { s.StopLiveVideo(static_cast<int16_t>(65535)); },
         Envelope("<LiveReq><Command>Rem</Command><Camera>-1</Camera></LiveReq>")},
        {"acknowledgement", [](auto& s) { EXPECT_TRUE(s.AcknowledgeFrame()); }, Envelope("</Ack>")},
        {"begin session", [](auto& s) { s.BeginControlSession(3); },
         Envelope("<CamCtrl><Command Name = \"Session\"><Action>Start</Action><Camera>3</Camera>"
                  "</Command></CamCtrl>")},
        {"end session", [](auto& s) { s.EndControlSession(17); },
         Envelope("<CamCtrl><Command Name = \"Session\"><Action>Stop</Action>"
                  "<SessionID>17</SessionID></Command></CamCtrl>")},
        {"zoom stop keeps speed 0", [](auto& s) { s.Move(17, kZoomOut, false, 0); },
         Envelope("<CamCtrl><Command Name = \"ZoomOut\"><SessionID>17</SessionID>"
                  "<Action>Stop</Action><Speed>0</Speed></Command></CamCtrl>")},
        {"negative speed leaves Speed out", [](auto& s) { s.Move(4, kPanLeft, true, -1); },
         Envelope("<CamCtrl><Command Name = \"PanLeft\"><SessionID>4</SessionID>"
                  "<Action>Start</Action></Command></CamCtrl>")},
        {"combined: tilt with speed, then pan without",
         [](auto& s) { s.Move(9, kTiltUpPanRight, true, 24); },
         Envelope(
             "<CamCtrl><Command Name = \"TiltUp\"><SessionID>9</SessionID><Action>Start</Action>"
             "<Speed>24</Speed></Command></CamCtrl>") +
             Envelope("<CamCtrl><Command Name = \"PanRight\"><SessionID>9</SessionID>"
                      "<Action>Start</Action></Command></CamCtrl>")},
        {"index outside 0..13 has an empty name", [](auto& s) { s.Move(1, 14, false, 3); },
         Envelope("<CamCtrl><Command Name = \"\"><SessionID>1</SessionID><Action>Stop</Action>"
                  "<Speed>3</Speed></Command></CamCtrl>")},
    };
    // The cases run in order on one connection, and each Wire drains the socket until quiet, so
    // one case's bytes do not spill into the next.
    for (const auto& c : cases)
        EXPECT_EQ(Wire(c.call), c.want) << c.label;
}

// With no connection, AcknowledgeFrame reports the failure by returning false; the start request
// before it has no peer to reach.
TEST(RequestSender, NotConnectedRequestsAreDropped) {
    net::TcpClient idle(nullptr);
    RequestSender sender(&idle);
    sender.StartLiveVideo(0, 214, 160, 70, 100, 100);
    EXPECT_FALSE(sender.AcknowledgeFrame());
}

}  // namespace
}  // namespace tarn::session
