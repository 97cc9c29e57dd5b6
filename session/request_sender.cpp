// The requests of the live connection, built as one line of XML-like text each.
#include "session/request_sender.h"

#include "net/tcp_client.h"
#include "net/xml_doc.h"
#include "platform/codepage.h"
#include "platform/trace.h"

namespace tarn::session {
namespace {

using net::XmlDoc;

// The table is indexed by CameraCommand value, so kZoomIn (8) picks "ZoomIn". Slots 4 to 7 stay
// empty because Move turns the four diagonal commands into a tilt request and a pan request of
// their own.
const char* const kCommandNames[] = {
    "TiltUp", "TiltDown", "PanLeft", "PanRight",  "",         "",         "",
    "",       "ZoomIn",   "ZoomOut", "FocusNear", "FocusFar", "IrisOpen", "IrisClose",
};

// Both start paths share this builder: BuildStartLiveVideo takes the authentication as an argument
// and only returns text, while StartLiveVideo passes the sender's stored text and sends the
// result.
std::u16string StartText(int16_t camera, int16_t width, int16_t height, int16_t quality,
                         int16_t luma, int16_t chroma, const std::u16string& authentication) {
    XmlDoc doc;
    doc.WriteOpenTag("LiveReq", 0, false);
    doc.WriteElement("Command", "Add", 0, false);
    doc.WriteElementInt("Camera", camera, 0, false);
    doc.WriteElementInt("Width", width, 0, false);
    // A height of 120 goes out as 128; every other height, such as the default 160, is sent
    // unchanged.
    doc.WriteElementInt("Height", height == 120 ? 128 : height, 0, false);
    doc.WriteElementInt("Qual", quality, 0, false);
    doc.WriteElementInt("Luma", luma, 0, false);
    doc.WriteElementInt("Chroma", chroma, 0, false);
    // With no authentication text set, the Authentication element is left out and Chroma is the
    // last element before the close tag.
    if (!authentication.empty()) {
        doc.WriteElement("Authentication", platform::NarrowAnsi(authentication), 0, false);
    }
    doc.WriteCloseTag("LiveReq", 0, false);
    return doc.Text;
}

}  // namespace

std::string BuildStartLiveVideo(int16_t camera, int16_t width, int16_t height, int16_t quality,
                                int16_t luma, int16_t chroma,
                                const std::u16string& authentication) {
    // The request is narrowed to single-byte text here, the same conversion SendText applies
    // before sending.
    return platform::NarrowAnsi(
        StartText(camera, width, height, quality, luma, chroma, authentication));
}

RequestSender::RequestSender(net::TcpClient* live) : live_(live) {}

void RequestSender::SendText(const std::u16string& text) {
    // Without a live transport every request is silently dropped, and the send result is not
    // passed back to the caller.
    if (live_ == nullptr)
        return;
    const std::string bytes = platform::NarrowAnsi(text);
    live_->SendLive(reinterpret_cast<const uint8_t*>(bytes.data()),
                    static_cast<int32_t>(bytes.size()));
}

void RequestSender::StartLiveVideo(int16_t camera, int16_t w, int16_t h, int16_t quality,
                                   int16_t luma, int16_t chroma) {
    SendText(StartText(camera, w, h, quality, luma, chroma, authenticationText_));
}

void RequestSender::StopLiveVideo(int16_t camera) {
    XmlDoc doc;
    doc.WriteOpenTag("LiveReq", 0, false);
    doc.WriteElement("Command", "Rem", 0, false);
    doc.WriteElementInt("Camera", camera, 0, false);
    doc.WriteCloseTag("LiveReq", 0, false);
    SendText(doc.Text);
}

bool RequestSender::AcknowledgeFrame() {
    // A fixed static byte array, so acknowledging a frame builds no string and needs no narrowing
    // step.
    static constexpr uint8_t kAck[] = {'<', '/', 'A', 'c', 'k', '>'};
    // Returns false without a transport as well as when the send fails.
    return live_ != nullptr && live_->SendLive(kAck, sizeof kAck);
}

void RequestSender::BeginControlSession(int32_t camera) {
    XmlDoc doc;
    doc.WriteOpenTag("CamCtrl", 0, false);
    doc.WriteOpenTagAttr("Command", "Name", "Session", 0, false);
    doc.WriteElement("Action", "Start", 0, false);
    doc.WriteElementInt("Camera", camera, 0, false);
    doc.WriteCloseTag("Command", 0, false);
    doc.WriteCloseTag("CamCtrl", 0, false);
    // Only when tracing is on is the text converted to UTF-8, so an untraced session request costs
    // no extra conversion.
    if (platform::TraceEnabled()) {
        platform::Trace("%s - %d", platform::ToUtf8(doc.Text).c_str(),
                        static_cast<int>(doc.Text.size()));
    }
    SendText(doc.Text);
}

void RequestSender::EndControlSession(int32_t sessionId) {
    XmlDoc doc;
    doc.WriteOpenTag("CamCtrl", 0, false);
    doc.WriteOpenTagAttr("Command", "Name", "Session", 0, false);
    doc.WriteElement("Action", "Stop", 0, false);
    doc.WriteElementInt("SessionID", sessionId, 0, false);
    doc.WriteCloseTag("Command", 0, false);
    doc.WriteCloseTag("CamCtrl", 0, false);
    SendText(doc.Text);
}

void RequestSender::SendMovement(int32_t sessionId, const char* name, bool start, int32_t speed) {
    XmlDoc doc;
    doc.WriteOpenTag("CamCtrl", 0, false);
    doc.WriteOpenTagAttr("Command", "Name", name, 0, false);
    doc.WriteElementInt("SessionID", sessionId, 0, false);
    doc.WriteElement("Action", start ? "Start" : "Stop", 0, false);
    // Any negative speed leaves the Speed element out; zero is still sent.
    if (speed >= 0)
        doc.WriteElementInt("Speed", speed, 0, false);
    doc.WriteCloseTag("Command", 0, false);
    doc.WriteCloseTag("CamCtrl", 0, false);
    SendText(doc.Text);
}

void RequestSender::Move(int32_t sessionId, int command, bool start, int32_t speed) {
    switch (command) {
        case kTiltUpPanLeft:
        case kTiltUpPanRight:
        case kTiltDownPanLeft:
        case kTiltDownPanRight: {
            // For example, kTiltDownPanRight (7) gives up false and left false, so TiltDown goes
            // first with the speed and then PanRight without Speed.
            const bool up = command == kTiltUpPanLeft || command == kTiltUpPanRight;
            const bool left = command == kTiltUpPanLeft || command == kTiltDownPanLeft;
            SendMovement(sessionId, up ? "TiltUp" : "TiltDown", start, speed);
            SendMovement(sessionId, left ? "PanLeft" : "PanRight", start, -1);
            return;
        }
        default:
            // A command outside 0 to 13 sends an empty command name rather than reading past the
            // table.
            SendMovement(sessionId, command >= 0 && command <= 13 ? kCommandNames[command] : "",
                         start, speed);
    }
}

}  // namespace tarn::session
