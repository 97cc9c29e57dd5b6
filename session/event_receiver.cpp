// Routing of live payloads by their first tag.
#include "session/event_receiver.h"

#include <cstring>
#include <string_view>

namespace tarn::session {
namespace {

bool StartsWith(const uint8_t* payload, int32_t length, std::string_view tag) {
    // A payload shorter than the tag, or with a negative length, never matches, and memcmp is
    // called only when the length covers the whole tag.
    return length >= static_cast<int32_t>(tag.size()) &&
           std::memcmp(payload, tag.data(), tag.size()) == 0;
}

}  // namespace

void EventReceiver::OnError(uint32_t code, const std::u16string& text) {
    if (window_ != nullptr)
        window_->OnLostConnection(code, text);
}

void EventReceiver::OnMessage(const uint8_t* payload, int32_t length) {
    if (window_ == nullptr || payload == nullptr)
        return;
    // Only live video has its tag stripped; the other two handlers get the whole payload. The tags
    // are tried in this order, and a payload matching none of them is dropped.
    constexpr std::string_view kLiveVideo = "<LiveVideo>";
    if (StartsWith(payload, length, kLiveVideo)) {
        window_->OnLiveVideo(payload + kLiveVideo.size(),
                             length - static_cast<int32_t>(kLiveVideo.size()));
    } else if (StartsWith(payload, length, "<CamInfo>")) {
        window_->OnCameraStatus(payload, length);
    } else if (StartsWith(payload, length, "<CamCtrlEvent")) {
        window_->OnCameraControlEvent(payload, length);
    }
}

}  // namespace tarn::session
