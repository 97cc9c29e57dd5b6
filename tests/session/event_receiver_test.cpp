// The event receiver: routing by first tag, exactly.
#include "session/event_receiver.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn::session {
namespace {

class Calls : public LiveEventHandler {
  public:
    void OnLiveVideo(const uint8_t* data, int32_t length) override {
        log += "video:" + std::string(reinterpret_cast<const char*>(data), length) + ";";
    }
    void OnCameraStatus(const uint8_t*, int32_t length) override {
        log += "status:" + std::to_string(length) + ";";
    }
    void OnCameraControlEvent(const uint8_t*, int32_t length) override {
        log += "event:" + std::to_string(length) + ";";
    }
    void OnLostConnection(uint32_t code, const std::u16string&) override {
        log += "lost:" + std::to_string(code) + ";";
    }
    std::string log;
};

TEST(EventReceiver, RoutesByFirstTagExactly) {
    const struct {
        std::string payload;
        std::string want;
    } cases[] = {
        {"<LiveVideo>abc", "video:abc;"},
        {"<LiveVideo>", "video:;"},  // exactly the tag: the frame path gets length 0
        {"<CamInfo><Type>1</Type></CamInfo>", "status:33;"},
        {"<CamCtrlEvent Name = \"SessionTerminated\"/>", "event:42;"},
        {"<caminfo></caminfo>", ""},  // other letter case: ignored
        // The first tag is compared byte for byte, though the names inside the payload are
        // not: a unit writes the first tag as the viewer expects it.
        {"<camctrlevent Name = \"SessionTerminated\"/>", ""},
        {"<CamCtrlEvents/>", "event:16;"},  // 13 bytes compared: a longer name still matches
        {"<LiveVide", ""},
        {"</Ack>", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        Calls calls;
        EventReceiver receiver(&calls);
        receiver.OnMessage(reinterpret_cast<const uint8_t*>(c.payload.data()),
                           static_cast<int32_t>(c.payload.size()));
        EXPECT_EQ(calls.log, c.want) << c.payload;
    }

    Calls calls;
    EventReceiver receiver(&calls);
    receiver.OnError(0, u"The socket timed out");
    EXPECT_EQ(calls.log, "lost:0;");

    EventReceiver unbound(nullptr);  // no window: nothing happens
    unbound.OnMessage(reinterpret_cast<const uint8_t*>("<CamInfo>"), 9);
    unbound.OnError(10054, u"");
}

}  // namespace
}  // namespace tarn::session
