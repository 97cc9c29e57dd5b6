// Reading the camera status and camera-control event payloads with the XML-like reader.
#include "session/live_events.h"

#include <algorithm>
#include <limits>
#include <string>

#include "net/xml_doc.h"
#include "platform/codepage.h"

namespace tarn::session {
namespace {

// Longer number text is read as 0 without looking at its characters.
constexpr size_t kMaxNumberText = 31;

char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

net::XmlDoc DocOf(const uint8_t* payload, int32_t length) {
    // A null or empty payload gives an empty document, so ReadCameraStatus returns false and
    // ReadCameraControlEvent returns kind None with session id -1.
    if (payload == nullptr || length <= 0) return net::XmlDoc();
    return net::XmlDoc(platform::WidenAnsi(
        std::string_view(reinterpret_cast<const char*>(payload), static_cast<size_t>(length))));
}

}  // namespace

// "+12ab" gives 12, while "", "-" and "abc" give 0. Negative values may reach -2^31 exactly:
// "-2147483648" returns INT32_MIN, while "99999999999" returns 2147483647.
int32_t ReadEventNumber(std::u16string_view text) {
    if (text.size() > kMaxNumberText) return 0;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // Capping at 2^31 on every digit keeps value * 10 well inside int64 however many of the 31
        // allowed digits follow.
        value = std::min<int64_t>(value * 10 + (text[i++] - u'0'), kLimit);
    }
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, kLimit - 1));
}

bool ReadCameraStatus(const uint8_t* payload, int32_t length) {
    net::XmlDoc doc = DocOf(payload, length);
    doc.BeginRead();
    std::u16string name, value;
    bool isEnd = false, isAttribute = false;
    bool ptz = false;
    while (doc.ReadNext(name, value, isEnd, isAttribute)) {
        // Name, Camera, System, Status and AlarmState are read and change nothing.
        if (!isEnd && !isAttribute && EqualsNoCase(name, u"Type")) ptz = true;
    }
    return ptz;
}

CameraControlEvent ReadCameraControlEvent(const uint8_t* payload, int32_t length) {
    net::XmlDoc doc = DocOf(payload, length);
    doc.BeginRead();
    std::u16string name, value, lastStartTag, eventName;
    bool isEnd = false, isAttribute = false;
    CameraControlEvent event;
    while (doc.ReadNext(name, value, isEnd, isAttribute)) {
        if (isEnd) continue;
        // Attributes are reported after their start tag, so lastStartTag says which element a Name
        // belongs to; a Name on any other element is ignored, and a later CamCtrlEvent's Name
        // replaces an earlier one.
        if (isAttribute) {
            if (EqualsNoCase(lastStartTag, u"CamCtrlEvent") && EqualsNoCase(name, u"Name"))
                eventName = value;
            continue;
        }
        lastStartTag = name;
        // Reason, ReasonMsg and CameraNumber are read and change nothing.
        if (EqualsNoCase(name, u"SessionID")) event.sessionId = ReadEventNumber(value);
    }
    // The kind is decided only after the whole payload is read, so the Name attribute may come
    // before or after the SessionID element.
    if (EqualsNoCase(eventName, u"BeginSessionSuccess"))
        event.kind = CameraControlEventKind::BeginSessionSuccess;
    else if (EqualsNoCase(eventName, u"BeginSessionFailure"))
        event.kind = CameraControlEventKind::BeginSessionFailure;
    else if (EqualsNoCase(eventName, u"SessionTerminated"))
        event.kind = CameraControlEventKind::SessionTerminated;
    return event;
}

}  // namespace tarn::session
