// The camera mover: key sequences of the main window and of the full view (turned and not)
// against the exact requests they put on the wire.
#include "session/camera_mover.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "net/tcp_client.h"
#include "platform/display_record.h"
#include "session/request_sender.h"
#include "tests/support/loopback_peer.h"

namespace tarn::session {
namespace {

using test::Envelope;

// The keys of the table: U D L R A B, each a code of its own.
platform::KeyList Keys() {
    platform::KeyList keys;
    keys.vkUp.vkCode = 0x26;
    keys.vkDown.vkCode = 0x28;
    keys.vkLeft.vkCode = 0x25;
    keys.vkRight.vkCode = 0x27;
    keys.vkA.vkCode = 'A';
    keys.vkB.vkCode = 'B';
    keys.vkC.vkCode = 'C';
    return keys;
}

uint16_t Code(char k) {
    const platform::KeyList keys = Keys();
    switch (k) {
    case 'U': return keys.vkUp.vkCode;
    case 'D': return keys.vkDown.vkCode;
    case 'L': return keys.vkLeft.vkCode;
    case 'R': return keys.vkRight.vkCode;
    case 'A': return keys.vkA.vkCode;
    case 'B': return keys.vkB.vkCode;
    default: return keys.vkC.vkCode;
    }
}

// "PanRight Start" as the request of session 17 on the wire (zoom at speed 0, the rest at 24).
std::string M(const std::string& command, const std::string& action) {
    const int speed = command.rfind("Zoom", 0) == 0 ? 0 : 24;
    return Envelope("<CamCtrl><Command Name = \"" + command + "\"><SessionID>17</SessionID><Action>" +
                    action + "</Action><Speed>" + std::to_string(speed) +
                    "</Speed></Command></CamCtrl>");
}

const std::string kEnd = Envelope(
    "<CamCtrl><Command Name = \"Session\"><Action>Stop</Action><SessionID>17</SessionID>"
    "</Command></CamCtrl>");

enum class Map { Window, Turned, NotTurned };

struct MoverCase {
    const char* name;
    Map map;
    // Steps: +X key down, -X key up (X one of U D L R A B C), * every held key up, E end the
    // session, 0 the next steps without driving (camera control off), 1 with it again.
    const char* steps;
    std::string wire;
    friend void PrintTo(const MoverCase& c, std::ostream* os) { *os << c.name; }
};

const MoverCase kCases[] = {
    // The main window: up and down tilt, left and right pan.
    {"window: up tilts up", Map::Window, "+U-U", M("TiltUp", "Start") + M("TiltUp", "Stop")},
    {"window: down tilts down", Map::Window, "+D-D", M("TiltDown", "Start") + M("TiltDown", "Stop")},
    {"window: left pans left", Map::Window, "+L-L", M("PanLeft", "Start") + M("PanLeft", "Stop")},
    {"window: right pans right", Map::Window, "+R-R", M("PanRight", "Start") + M("PanRight", "Stop")},
    {"window: A zooms in, B out", Map::Window, "+A-A+B-B",
     M("ZoomIn", "Start") + M("ZoomIn", "Stop") + M("ZoomOut", "Start") + M("ZoomOut", "Stop")},
    {"window: up held, down pressed: one start; down's release stops", Map::Window, "+U+D-D-U",
     M("TiltUp", "Start") + M("TiltDown", "Stop")},
    {"window: a key outside the map does nothing", Map::Window, "+C-C", ""},
    {"window: end stops tilt, then pan, then zoom, and ends the session", Map::Window, "+L+U E",
     M("PanLeft", "Start") + M("TiltUp", "Start") + M("TiltUp", "Stop") + M("TiltDown", "Stop") +
         M("PanLeft", "Stop") + M("PanRight", "Stop") + M("ZoomIn", "Stop") + M("ZoomOut", "Stop") +
         kEnd},
    {"window: end without movements stops the zooms", Map::Window, "E",
     M("ZoomIn", "Stop") + M("ZoomOut", "Stop") + kEnd},
    {"window: after the end the key-up sends nothing", Map::Window, "+U E 0-U",
     M("TiltUp", "Start") + M("TiltUp", "Stop") + M("TiltDown", "Stop") + M("ZoomIn", "Stop") +
         M("ZoomOut", "Stop") + kEnd},
    // The full view, turned with the picture.
    {"turned: up pans right", Map::Turned, "+U-U", M("PanRight", "Start") + M("PanRight", "Stop")},
    {"turned: down pans left", Map::Turned, "+D-D", M("PanLeft", "Start") + M("PanLeft", "Stop")},
    {"turned: left tilts up", Map::Turned, "+L-L", M("TiltUp", "Start") + M("TiltUp", "Stop")},
    {"turned: right tilts down", Map::Turned, "+R-R", M("TiltDown", "Start") + M("TiltDown", "Stop")},
    {"turned: up held, down pressed and released: PanLeft stops", Map::Turned, "+U+D-D-U",
     M("PanRight", "Start") + M("PanLeft", "Stop")},
    {"turned: a repeated key-down starts no second tilt", Map::Turned, "+L+L-L",
     M("TiltUp", "Start") + M("TiltUp", "Stop")},
    {"turned: end stops pan, then tilt, then zoom", Map::Turned, "+R+U E",
     M("TiltDown", "Start") + M("PanRight", "Start") + M("PanRight", "Stop") +
         M("PanLeft", "Stop") + M("TiltUp", "Stop") + M("TiltDown", "Stop") + M("ZoomIn", "Stop") +
         M("ZoomOut", "Stop") + kEnd},
    {"not turned: key-downs swap, key-ups stay", Map::NotTurned, "+U-U+L-L",
     M("PanLeft", "Start") + M("PanRight", "Stop") + M("TiltDown", "Start") + M("TiltUp", "Stop")},
    // Held keys let go together, as their key-ups would, in the order they went down.
    {"release all: each held key's own stop", Map::Turned, "+U+A+L*",
     M("PanRight", "Start") + M("ZoomIn", "Start") + M("TiltUp", "Start") +
         M("PanRight", "Stop") + M("ZoomIn", "Stop") + M("TiltUp", "Stop")},
    {"release all twice: the second sends nothing", Map::Turned, "+D**",
     M("PanLeft", "Start") + M("PanLeft", "Stop")},
    {"release all forgets a key already up", Map::Turned, "+U+B-U*",
     M("PanRight", "Start") + M("ZoomOut", "Start") + M("PanRight", "Stop") + M("ZoomOut", "Stop")},
    // Camera control off: keys are recorded, nothing is sent.
    {"off: keys send nothing", Map::Turned, "0+U-U+A-A*", ""},
    {"pressed while off, released while on: no start, so no pan stop", Map::Turned, "0+U1-U", ""},
    {"pressed while on, the rest off: the pan stays marked for the end", Map::Turned, "+U0-U1E",
     M("PanRight", "Start") + M("PanRight", "Stop") + M("PanLeft", "Stop") + M("ZoomIn", "Stop") +
         M("ZoomOut", "Stop") + kEnd},
};

class CameraMoverWire : public ::testing::TestWithParam<MoverCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(client_.Connect(u"127.0.0.1", peer_.Port()));
        ASSERT_TRUE(peer_.Accept());
    }
    test::LoopbackPeer peer_;
    net::TcpClient client_{nullptr};
    RequestSender sender_{&client_};
};

TEST_P(CameraMoverWire, KeySequence) {
    const MoverCase& c = GetParam();
    const KeyMap map = c.map == Map::Window ? WindowKeyMap(Keys())
                                            : TurnedKeyMap(Keys(), c.map == Map::Turned ? 1 : 2);
    CameraMover mover(&sender_, map);
    mover.SetSession(17);
    bool drive = true;
    for (const char* s = c.steps; *s; ++s) {
        switch (*s) {
        case '+': mover.Press(Code(*++s), drive); break;
        case '-': mover.Release(Code(*++s), drive); break;
        case '*': mover.ReleaseAll(drive); break;
        case 'E': mover.EndSession(); break;
        case '0': drive = false; break;
        case '1': drive = true; break;
        default: break;
        }
    }
    EXPECT_EQ(peer_.ReadUntilQuiet(100), c.wire);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraMoverWire, ::testing::ValuesIn(kCases));

TEST(CameraMover, SessionAndMarks) {
    CameraMover mover(nullptr, TurnedKeyMap(Keys(), 1));
    EXPECT_FALSE(mover.EndSession());  // no session: nothing to end
    mover.SetSession(5);
    mover.Press(Code('U'), true);
    mover.Press(Code('L'), true);
    EXPECT_TRUE(mover.Panning());
    EXPECT_TRUE(mover.Tilting());
    EXPECT_EQ(mover.HeldCount(), 2u);
    EXPECT_TRUE(mover.EndSession());
    EXPECT_EQ(mover.Session(), 0);
    EXPECT_FALSE(mover.Panning());
    EXPECT_FALSE(mover.Tilting());
    EXPECT_EQ(mover.HeldCount(), 2u);  // still held down; their key-ups send nothing now
    mover.Press(Code('D'), false);
    mover.Reset();
    EXPECT_EQ(mover.HeldCount(), 0u);
}

}  // namespace
}  // namespace tarn::session
