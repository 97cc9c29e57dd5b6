// The request sender: builds every message the viewer sends on the live connection (live video
// start and stop, the frame acknowledgement, camera-control sessions and movements) as one line of
// XML-like text and sends it in a LiveMsg envelope. It holds no lock; each request is one send.
#pragma once

#include <cstdint>
#include <string>

namespace tarn::net {
class TcpClient;
}

namespace tarn::session {

// Camera-control commands of the movement request, by index.
enum CameraCommand : int {
    kTiltUp = 0,
    kTiltDown = 1,
    kPanLeft = 2,
    kPanRight = 3,
    kTiltUpPanLeft = 4,
    kTiltUpPanRight = 5,
    kTiltDownPanLeft = 6,
    kTiltDownPanRight = 7,
    kZoomIn = 8,
    kZoomOut = 9,
    kFocusNear = 10,
    kFocusFar = 11,
    kIrisOpen = 12,
    kIrisClose = 13,
};

// The live video start request as text (no envelope): "<LiveReq><Command>Add</Command>...".
std::string BuildStartLiveVideo(int16_t camera, int16_t width, int16_t height, int16_t quality,
                                int16_t luma, int16_t chroma, const std::u16string& authentication);

class RequestSender {
  public:
    // The live transport is not owned.
    explicit RequestSender(net::TcpClient* live);
    virtual ~RequestSender() = default;

    void StartLiveVideo(int16_t camera, int16_t width, int16_t height, int16_t quality,
                        int16_t luma, int16_t chroma);
    void StopLiveVideo(int16_t camera);
    // The six bytes "</Ack>"; returns the send result. Allocates nothing.
    bool AcknowledgeFrame();
    void BeginControlSession(int32_t camera);
    void EndControlSession(int32_t sessionId);
    // Commands 4 to 7 send the tilt, then the pan (without Speed). A negative speed leaves Speed
    // out.
    void Move(int32_t sessionId, int command, bool start, int32_t speed);

    void SetAuthenticationText(std::u16string text) { authenticationText_ = std::move(text); }
    const std::u16string& AuthenticationText() const { return authenticationText_; }

  private:
    void SendText(const std::u16string& text);
    void SendMovement(int32_t sessionId, const char* name, bool start, int32_t speed);

    net::TcpClient* live_;
    std::u16string authenticationText_;
};

}  // namespace tarn::session
