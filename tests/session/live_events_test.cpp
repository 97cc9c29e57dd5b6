// Reading the camera status and camera-control event payloads: one table each, with the cases
// where the letter case, nesting, missing items and the number rules decide.
#include "session/live_events.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn::session {
namespace {

// Passes the string's bytes and size, so the reader gets no terminating zero.
bool Status(const std::string& payload) {
    return ReadCameraStatus(reinterpret_cast<const uint8_t*>(payload.data()),
                            static_cast<int32_t>(payload.size()));
}

CameraControlEvent Event(const std::string& payload) {
    return ReadCameraControlEvent(reinterpret_cast<const uint8_t*>(payload.data()),
                                  static_cast<int32_t>(payload.size()));
}

// A payload counts as PTZ-capable when it has any element start tag named Type, in any letter case
// and at any depth, whatever its content; a Type attribute or a longer name such as Types does not
// count.
TEST(LiveEvents, CameraStatusIsPtzCapableWithAnyTypeStartTag) {
    const struct {
        const char* payload;
        bool ptz;
    } cases[] = {
        {"<CamInfo><Camera>0</Camera><Name>Gate</Name><Type>PTZ</Type></CamInfo>", true},
        {"<CamInfo><Type>0</Type></CamInfo>", true},  // whatever its value
        {"<CamInfo><Type></Type></CamInfo>", true},
        {"<CamInfo><type>x</type></CamInfo>", true},  // without regard to letter case
        {"<CamInfo><Status><Type>1</Type></Status></CamInfo>", true},  // at any depth
        {"<CamInfo><Name>Gate</Name><Status>Online</Status><AlarmState>0</AlarmState></CamInfo>", false},
        {"<CamInfo Type = \"PTZ\"></CamInfo>", false},  // an attribute is no element
        {"<CamInfo><Types>1</Types></CamInfo>", false},
        {"<CamInfo>", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Status(c.payload), c.ptz) << c.payload;
}

// The event name and the SessionID element are matched without regard to letter case; a missing
// SessionID gives -1, and an unknown or missing name gives None while the session number is still
// read.
TEST(LiveEvents, CameraControlEventNameAndSessionId) {
    using K = CameraControlEventKind;
    const struct {
        const char* payload;
        K kind;
        int32_t session;
    } cases[] = {
        {"<CamCtrlEvent Name = \"BeginSessionSuccess\"><SessionID>17</SessionID></CamCtrlEvent>",
         K::BeginSessionSuccess, 17},
        {"<camctrlevent name = \"beginsessionsuccess\"><sessionid>17</sessionid></camctrlevent>",
         K::BeginSessionSuccess, 17},
        {"<CamCtrlEvent Name = \"BeginSessionSuccess\"><CameraNumber>2</CameraNumber></CamCtrlEvent>",
         K::BeginSessionSuccess, -1},  // no SessionID: -1
        {"<CamCtrlEvent Name = \"BeginSessionFailure\"><Reason>InUse</Reason><ReasonMsg>x</ReasonMsg>"
         "</CamCtrlEvent>",
         K::BeginSessionFailure, -1},
        {"<CamCtrlEvent Name = \"SessionTerminated\"><SessionID>5</SessionID></CamCtrlEvent>",
         K::SessionTerminated, 5},
        {"<CamCtrlEvent Name = \"Unknown\"><SessionID>5</SessionID></CamCtrlEvent>", K::None, 5},
        {"<CamCtrlEvent><SessionID>5</SessionID></CamCtrlEvent>", K::None, 5},
        // Only the Name of a CamCtrlEvent start tag names the event.
        {"<CamCtrlEvent><Reason Name = \"SessionTerminated\"></Reason></CamCtrlEvent>", K::None, -1},
        {"<CamCtrlEvent Name = \"SessionTerminated\"><SessionID>-3</SessionID></CamCtrlEvent>",
         K::SessionTerminated, -3},
        {"<CamCtrlEvent Name = \"SessionTerminated\"><SessionID>12ab</SessionID></CamCtrlEvent>",
         K::SessionTerminated, 12},
        {"", K::None, -1},
    };
    for (const auto& c : cases) {
        const CameraControlEvent e = Event(c.payload);
        EXPECT_EQ(e.kind, c.kind) << c.payload;
        EXPECT_EQ(e.sessionId, c.session) << c.payload;
    }
}

// An optional sign is followed by leading digits, and reading stops at the first other character;
// text starting with a non-digit, empty text, or text longer than 31 characters gives 0, and
// values past the int32 range clamp to its limits.
TEST(LiveEvents, NumbersOfAtMost31CharactersWithASign) {
    const struct {
        const char16_t* text;
        int32_t value;
    } cases[] = {
        {u"17", 17},
        {u"+17", 17},
        {u"-1", -1},
        {u"0017x9", 17},
        {u"x17", 0},
        {u"", 0},
        {u"0000000000000000000000000000042", 42},   // 31 characters
        {u"00000000000000000000000000000042", 0},   // 32 characters count as 0
        {u"99999999999", 2147483647},                // beyond 32 bits saturates
        {u"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadEventNumber(c.text), c.value);
}

}  // namespace
}  // namespace tarn::session
