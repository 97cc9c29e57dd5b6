// The live port's conversation with one viewer, and the faults that play on it.
#include "tools/unitsim/live_connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

#include "net/xml_doc.h"
#include "platform/codepage.h"
#include "tools/unitsim/unit_server.h"

namespace tarn::unitsim {

namespace {

// Requests are short lines of text; nothing a viewer says needs more than this.
constexpr int32_t kRequestBuffer = 16384;
// Once ackDeadline_ passes, Run clears awaitingAck_, and the next frame goes out as if the
// acknowledgement had come.
constexpr double kAckWaitSeconds = 10.0;  // a lost acknowledgement does not stall the stream
constexpr int kSendWaitMs = 5000;         // a viewer that reads nothing for this long is dropped
constexpr int kMaxPictureSide = 1023;     // the geometry field's 10 bits
// Checked on top of each side's own limit: 1023 x 512 passes both sides but its 523776 samples
// exceed this area.
constexpr int kMaxPictureArea = 640 * 512;

// Only ASCII A to Z fold to lower case, by adding 32; every other character must match exactly.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Returns fallback for empty text, text over 31 characters, a lone sign or any character that is
// not a digit; "+7" gives 7 and "-3" gives -3.
int ToInt(const std::u16string& text, int fallback) {
    if (text.empty() || text.size() > 31) return fallback;
    size_t i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') negative = text[i++] == u'-';
    if (i == text.size()) return fallback;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return fallback;
        // The cap at 2^31 on each digit keeps v from overflowing however many digits follow; a
        // positive result is then capped at 0x7FFFFFFF, so "99999999999" gives 2147483647, while a
        // negative one can reach -2147483648.
        v = std::min(v * 10 + (text[i] - u'0'), 1L << 31);
    }
    return static_cast<int>(negative ? -v : std::min(v, 0x7FFFFFFFL));
}

// Microseconds of the steady clock (CLOCK_MONOTONIC, the same in every process of the machine),
// low 32 bits: the stamp every frame carries in its W0 field, which viewers do not interpret.
uint32_t StampNow() {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    // Only the low 32 bits are kept, so the stamp wraps about every 71.6 minutes (2^32
    // microseconds).
    return static_cast<uint32_t>(us);
}

}  // namespace

LiveConnection::LiveConnection(UnitServer& server, int fd, uint64_t id)
    : server_(server), fd_(fd), id_(id), receiver_(kRequestBuffer) {
    // With TCP_NODELAY, small envelopes such as XML replies go out at once instead of being held
    // back to join later data.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Records the generation of the faults taken, so Run can tell when the unit's faults change.
    faults_ = server_.CurrentFaults(faultsGeneration_);
}

void LiveConnection::TakeFaults() {
    // frames_ and silenceDone_ restart with each new set of faults, so a drop count or a silence
    // counts from the change and not from the start of the connection.
    faults_ = server_.CurrentFaults(faultsGeneration_);
    frames_ = 0;
    silenceDone_ = false;
}

// The server's ReleaseSessions gets this connection's id however Run ended.
LiveConnection::~LiveConnection() { server_.ReleaseSessions(id_); }

void LiveConnection::Run() {
    const SimOptions& o = server_.Options();
    // With fps at 0 or below the interval is 0, and frames are paced by acknowledgements alone.
    const double interval = o.fps > 0 ? 1.0 / o.fps : 0.0;
    while (!server_.Stopping()) {
        // Checked on every pass, so a change of faults takes effect between two frames.
        if (server_.FaultsGeneration() != faultsGeneration_) TakeFaults();
        const double now = server_.Now();
        // Sessions of ours that went idle end with an event.
        for (const auto& [camera, session] : server_.ExpireIdleSessions(id_)) {
            net::XmlDoc doc;
            doc.WriteOpenTagAttr("CamCtrlEvent", "Name", "SessionTerminated", 0, false);
            doc.WriteElementInt("SessionID", session, 0, false);
            doc.WriteElementInt("CameraNumber", camera, 0, false);
            doc.WriteElement("Reason", "Idle", 0, false);
            doc.WriteElement("ReasonMsg", "The session was idle", 0, false);
            doc.WriteCloseTag("CamCtrlEvent", 0, false);
            if (!SendXml(doc.Text)) return;
        }
        if (awaitingAck_ && now >= ackDeadline_) awaitingAck_ = false;
        // Flood takes over for good: it returns only when a send fails, and the connection then
        // ends.
        if (streaming_ && faults_.floodNoRead) {
            Flood();
            return;
        }

        // Waits at most 100 ms, so stopping, changed faults and idle sessions are noticed; while
        // streaming it waits only until the next frame is due.
        double wait = 0.1;
        if (streaming_ && !awaitingAck_) {
            // Due one interval after the last frame, but not before a silence ends: a frame at
            // 10.0 s at 25 fps makes the next due at 10.04 s, unless resumeAt_ is 13.0, which
            // holds it until 13.0 s.
            const double due = std::max(lastFrameAt_ + interval, resumeAt_);
            if (now >= due) {
                if (!SendFrame()) return;
                // SendFrame sets awaitingAck_, so the next pass skips sending and polls for the
                // acknowledgement.
                continue;
            }
            wait = std::min(wait, due - now);
        }

        pollfd p{fd_, POLLIN, 0};
        // With busyWait while streaming, the poll never blocks and the loop spins.
        const int timeoutMs = o.busyWait && streaming_
                                  ? 0
                                  : std::max(0, static_cast<int>(std::ceil(wait * 1000)));
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno != EINTR) return;
        // A timeout or an interrupted poll just starts the next pass.
        if (ready <= 0) continue;
        // Compacts when space runs low; if the buffer is then still full, it holds bytes that form
        // no complete envelope and is emptied so that reading can go on.
        if (receiver_.FreeSpace() < net::kCompactBelow) receiver_.Compact();
        if (receiver_.FreeSpace() == 0) receiver_.Reset();  // a flood without envelopes
        const ssize_t r = ::recv(fd_, receiver_.WritePtr(), static_cast<size_t>(receiver_.FreeSpace()), 0);
        // 0 means the viewer closed the connection; an error ends it as well.
        if (r <= 0) return;
        receiver_.Commit(static_cast<int32_t>(r));
        // One read can hold several messages; each is handled before the next poll, and false from
        // any of them closes the connection.
        while (receiver_.NextMessage()) {
            if (!HandleMessage(receiver_.Payload, receiver_.PayloadLength)) return;
        }
    }
}

bool LiveConnection::HandleMessage(const uint8_t* payload, int32_t length) {
    static constexpr char kAck[] = "</Ack>";
    // The acknowledgement is matched on its first six bytes, without parsing the XML.
    if (length >= 6 && std::memcmp(payload, kAck, 6) == 0) {
        awaitingAck_ = false;
        return true;
    }
    // The bytes are widened as ANSI text into the UTF-16 the XML reader takes.
    net::XmlDoc doc(platform::WidenAnsi(std::string_view(reinterpret_cast<const char*>(payload),
                                                         static_cast<size_t>(length))));
    doc.BeginRead();
    std::u16string root, name, value, last, command, commandName, action, auth;
    int camera = -1, width = 0, height = 0, quality = 0, session = -1, speed = -1;
    bool haveAuth = false;
    bool isEnd = false, isAttribute = false;
    while (doc.ReadNext(name, value, isEnd, isAttribute)) {
        if (isEnd) continue;
        if (isAttribute) {
            // A Name attribute counts only on a Command element, since last is updated only by
            // elements and not by attributes.
            if (EqualsNoCase(last, u"Command") && EqualsNoCase(name, u"Name")) commandName = value;
            continue;
        }
        last = name;
        // The first element names the request, LiveReq or CamCtrl.
        if (root.empty()) root = name;
        // A repeated element keeps its last value; unknown elements are skipped, and unreadable
        // numbers give the fallbacks: -1 for camera, session and speed, 0 for sizes and quality.
        if (EqualsNoCase(name, u"Command")) command = value;
        else if (EqualsNoCase(name, u"Camera")) camera = ToInt(value, -1);
        else if (EqualsNoCase(name, u"Width")) width = ToInt(value, 0);
        else if (EqualsNoCase(name, u"Height")) height = ToInt(value, 0);
        else if (EqualsNoCase(name, u"Qual")) quality = ToInt(value, 0);
        else if (EqualsNoCase(name, u"SessionID")) session = ToInt(value, -1);
        else if (EqualsNoCase(name, u"Speed")) speed = ToInt(value, -1);
        else if (EqualsNoCase(name, u"Action")) action = value;
        else if (EqualsNoCase(name, u"Authentication")) {
            auth = value;
            // haveAuth tells an empty Authentication element from none at all, so the handler gets
            // a pointer only when the element was present.
            haveAuth = true;
        }
    }
    if (EqualsNoCase(root, u"LiveReq")) {
        return HandleLiveRequest(command, camera, width, height, quality, haveAuth ? &auth : nullptr);
    }
    if (EqualsNoCase(root, u"CamCtrl")) {
        return HandleCameraControl(commandName, action, camera, session, speed);
    }
    return true;  // anything else is not for us
}

bool LiveConnection::HandleLiveRequest(const std::u16string& command, int camera, int width,
                                       int height, int quality, const std::u16string* authentication) {
    const SimOptions& o = server_.Options();
    if (EqualsNoCase(command, u"Rem")) {
        // Rem stops the stream only for the camera being streamed, or for any camera when the
        // request names none (-1).
        if (camera == camera_ || camera < 0) streaming_ = false;
        return true;
    }
    // Any other command is ignored and the connection stays open.
    if (!EqualsNoCase(command, u"Add")) return true;
    if (o.auth) {
        // Without an Authentication element an empty string is checked.
        const std::string text = authentication ? platform::NarrowAnsi(*authentication) : std::string();
        if (!AuthenticationMatches(text, o.authUser, o.authDomain, o.authPassword)) {
            std::fprintf(stderr, "tarn-unitsim: refused a stream: the authentication does not match\n");
            return false;  // the connection closes
        }
    }
    // A request for 120 lines is served with 128, a multiple of 16, before the checks below.
    if (height == 120) height = 128;
    // A request out of range is logged and ignored: the connection stays open and a stream already
    // playing goes on.
    if (camera < 0 || camera >= o.cameras || width < 16 || height < 16 || width > kMaxPictureSide ||
        height > kMaxPictureSide || width * height > kMaxPictureArea) {
        std::fprintf(stderr, "tarn-unitsim: ignored a request for camera %d at %d x %d\n", camera,
                     width, height);
        return true;
    }
    streaming_ = true;
    camera_ = camera;
    width_ = width;
    height_ = height;
    // A --quality above 0 overrides the viewer's; otherwise the viewer's value is clamped, so 0
    // becomes 1 and 150 becomes 100.
    quality_ = o.quality > 0 ? o.quality : std::clamp(quality, 1, 100);
    // A new stream starts over: frame count 0 makes the first frame a key picture, lastFrameAt_
    // far in the past makes it due at once, and the empty previous_ also forces a key picture.
    streamFrames_ = 0;
    awaitingAck_ = false;
    lastFrameAt_ = -1e9;
    previous_ = YCbCrPicture{};
    // The encoder is rebuilt only when the quality changes.
    if (!encoder_ || encoder_->Quality() != quality_) encoder_ = std::make_unique<PictureEncoder>(quality_);

    net::XmlDoc info;
    info.WriteOpenTag("CamInfo", 0, false);
    info.WriteElementInt("Camera", camera, 0, false);
    info.WriteElement("Name", server_.CameraName(camera), 0, false);
    info.WriteElement("System", server_.SystemName(), 0, false);
    info.WriteElement("Status", "Online", 0, false);
    info.WriteElementInt("AlarmState", 0, 0, false);
    // The Type element is written only for PTZ cameras.
    if (server_.IsPtz(camera)) info.WriteElement("Type", "PTZ", 0, false);
    info.WriteCloseTag("CamInfo", 0, false);
    return SendXml(info.Text);
}

bool LiveConnection::HandleCameraControl(const std::u16string& name, const std::u16string& action,
                                         int camera, int32_t sessionId, int speed) {
    const bool start = EqualsNoCase(action, u"Start");
    if (EqualsNoCase(name, u"Session")) {
        // Any action other than Start ends the given session.
        if (!start) {
            server_.EndSession(sessionId);
            return true;
        }
        // An id above 0 means the session began; 0 or below gets a failure event whose reason
        // depends on whether the camera is PTZ.
        const int32_t id = server_.BeginSession(camera, id_);
        net::XmlDoc doc;
        doc.WriteOpenTagAttr("CamCtrlEvent", "Name", id > 0 ? "BeginSessionSuccess" : "BeginSessionFailure",
                             0, false);
        if (id > 0) doc.WriteElementInt("SessionID", id, 0, false);
        doc.WriteElementInt("CameraNumber", camera, 0, false);
        if (id <= 0) {
            const bool ptz = server_.IsPtz(camera);
            doc.WriteElement("Reason", ptz ? "InUse" : "NotSupported", 0, false);
            doc.WriteElement("ReasonMsg", ptz ? "Another viewer controls the camera"
                                              : "The camera cannot be controlled", 0, false);
        }
        doc.WriteCloseTag("CamCtrlEvent", 0, false);
        return SendXml(doc.Text);
    }
    // Every other CamCtrl name is passed to the server as a movement with its session, start or
    // stop and speed; nothing is sent back.
    server_.Move(sessionId, platform::NarrowAnsi(name), start, speed);
    return true;
}

void LiveConnection::BuildPicture(bool& key) {
    const double now = server_.Now();
    // Captioned as tarnview-cli info lists the camera: its number from 0 and its name.
    const std::string caption =
        "Camera " + std::to_string(camera_) + ": " + server_.CameraName(camera_);
    server_.TheScene().Render(camera_, caption, now, server_.CurrentView(camera_),
                              width_, height_, rgb_);
    // The rendered RGB is packed, 3 bytes per pixel, hence the row stride of width_ * 3.
    YCbCrPicture current = FromRgb(rgb_.rgb.data(), width_, height_, width_ * 3);
    const int gop = server_.Options().gop;
    // Key on every gop-th frame of the stream (with gop 30: frames 0, 30, 60) or when the size
    // differs from the previous picture, which also covers the first frame of each stream, since
    // previous_ is then empty.
    key = streamFrames_ % static_cast<uint64_t>(gop) == 0 || previous_.width != width_ ||
          previous_.height != height_;
    picture_.clear();
    if (key) {
        encoder_->EncodeKey(current.View(), picture_);
    } else {
        // A macroblock is coded when any of its samples changed since the last picture.
        const int columns = (width_ + 15) / 16;
        const int rows = (height_ + 15) / 16;
        const int cw = (width_ + 1) / 2;
        const int ch = (height_ + 1) / 2;
        lumaCoded_.assign(static_cast<size_t>(columns) * rows, false);
        chromaCoded_.assign(static_cast<size_t>(columns) * rows, false);
        for (int my = 0; my < rows; ++my) {
            for (int mx = 0; mx < columns; ++mx) {
                const size_t index = static_cast<size_t>(my) * columns + mx;
                bool luma = false;
                // Scanning a block stops at its first changed row; blocks at the right edge
                // compare only the columns that exist, 4 of them for a 100-wide picture.
                for (int y = my * 16; y < std::min(height_, my * 16 + 16) && !luma; ++y) {
                    const size_t at = static_cast<size_t>(y) * width_ + mx * 16;
                    const size_t n = static_cast<size_t>(std::min(16, width_ - mx * 16));
                    luma = std::memcmp(&current.y[at], &previous_.y[at], n) != 0;
                }
                bool chroma = false;
                // A block's chroma counts as changed when Cb or Cr differs in any of its rows.
                for (int y = my * 8; y < std::min(ch, my * 8 + 8) && !chroma; ++y) {
                    const size_t at = static_cast<size_t>(y) * cw + mx * 8;
                    const size_t n = static_cast<size_t>(std::min(8, cw - mx * 8));
                    chroma = std::memcmp(&current.cb[at], &previous_.cb[at], n) != 0 ||
                             std::memcmp(&current.cr[at], &previous_.cr[at], n) != 0;
                }
                lumaCoded_[index] = luma;
                chromaCoded_[index] = chroma;
            }
        }
        encoder_->EncodePartial(current.View(), lumaCoded_, chromaCoded_, picture_);
    }
    // The new picture is the reference for the next one, whether it was coded as a key or as a
    // partial picture.
    previous_ = std::move(current);
}

bool LiveConnection::SendFrame() {
    const SimOptions& o = server_.Options();
    const Faults& f = faults_;
    // Once the drop count is reached, no frame goes out and the connection ends; a count of 0 ends
    // it before the first frame.
    if (f.dropAfterFrames >= 0 && frames_ >= static_cast<uint64_t>(f.dropAfterFrames)) return false;

    if (!prologueDone_) {
        // Overlong and oversize play once per connection, before its first frame.
        prologueDone_ = true;
        if (f.overlong) {
            // Announces 196608 bytes (more than any receive block holds) and sends them, text
            // without a "<", so that the viewer's scan passes over them.
            constexpr uint32_t kLength = 196608;
            std::vector<uint8_t> bytes(9 + 4 + kLength + 10, '.');
            std::memcpy(bytes.data(), "<LiveMsg>", 9);
            // The length goes in little-endian, low byte first, right after the start tag.
            for (int i = 0; i < 4; ++i) bytes[9 + i] = static_cast<uint8_t>(kLength >> (8 * i));
            std::memcpy(bytes.data() + 13 + kLength, "</LiveMsg>", 10);
            if (!SendRaw(bytes.data(), bytes.size())) return false;
        }
        if (f.oversize) {
            // A frame of 128000 bytes: viewers acknowledge it and drop it.
            std::vector<uint8_t> big(11 + 128000, 0);
            std::memcpy(big.data(), "<LiveVideo>", 11);
            const auto fields = MakeHeaderFields(true, width_, height_, quality_, static_cast<uint8_t>(camera_));
            const auto header = WriteFrameHeader(o.headerVersion, fields);
            std::copy(header.begin(), header.end(), big.begin() + 11);
            if (!SendPayload(big.data(), big.size())) return false;
            // Returns after the oversized frame, so the first picture waits for its
            // acknowledgement or for the deadline like any frame.
            awaitingAck_ = true;
            ackDeadline_ = server_.Now() + kAckWaitSeconds;
            return true;
        }
    }

    std::vector<uint8_t> payload;
    if (o.replay && !o.replay->empty()) {
        // Replayed frames go out in turn and start again from the first; replayNext_ keeps
        // counting across streams.
        const auto& frame = (*o.replay)[replayNext_++ % o.replay->size()];
        message_.assign({'<', 'L', 'i', 'v', 'e', 'V', 'i', 'd', 'e', 'o', '>'});
        message_.insert(message_.end(), frame.begin(), frame.end());
    } else {
        bool key = false;
        BuildPicture(key);
        auto fields = MakeHeaderFields(key, width_, height_, quality_, static_cast<uint8_t>(camera_));
        payload = MakeLiveVideoPayload(o.headerVersion, fields, picture_);
        if (o.headerVersion <= 2 && payload.size() >= 10) {
            // Headers of the first two generations reach the frame path only with the magic and
            // their version at bytes 5 to 9 (it reads unmarked headers as version 3).
            std::memcpy(payload.data() + 5, "CRVN", 4);
            payload[9] = static_cast<uint8_t>(o.headerVersion);
        }
        message_.assign({'<', 'L', 'i', 'v', 'e', 'V', 'i', 'd', 'e', 'o', '>'});
        message_.insert(message_.end(), payload.begin(), payload.end());
    }
    const uint32_t stamp = StampNow();
    if (message_.size() >= 15) {
        // Bytes 11 to 14, the first four after the start tag, get the stamp low byte first, in
        // both replayed and freshly built frames.
        for (int i = 0; i < 4; ++i) message_[11 + i] = static_cast<uint8_t>(stamp >> (8 * i));
    }
    if (!SendPayload(message_.data(), message_.size())) return false;
    ++frames_;
    ++streamFrames_;
    server_.CountFrame();
    const double now = server_.Now();
    lastFrameAt_ = now;
    // Each frame must be acknowledged, or ackDeadline_ pass, before the next one goes out.
    awaitingAck_ = true;
    ackDeadline_ = now + kAckWaitSeconds;
    // The silence starts once silenceAfterFrames frames have gone out since the faults changed,
    // and only once for each set of faults: 4 seconds after a frame at 20.0 s sets resumeAt_ to
    // 24.0.
    if (f.silenceSeconds > 0 && !silenceDone_ && frames_ >= static_cast<uint64_t>(f.silenceAfterFrames)) {
        silenceDone_ = true;
        resumeAt_ = now + f.silenceSeconds;
    }
    // The frame that reaches the count is still sent, then the connection ends: with
    // dropAfterFrames 12, frame 12 is the last.
    if (f.dropAfterFrames >= 0 && frames_ >= static_cast<uint64_t>(f.dropAfterFrames)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the last frame go out
        return false;
    }
    return true;
}

void LiveConnection::Flood() {
    // One picture, sent again and again: the cost is the send alone, so the viewer's side fills
    // as fast as it can read.
    bool key = false;
    // Built once: the loop below sends the same bytes every time.
    BuildPicture(key);
    const SimOptions& o = server_.Options();
    auto fields = MakeHeaderFields(true, width_, height_, quality_, static_cast<uint8_t>(camera_));
    const auto payload = MakeLiveVideoPayload(o.headerVersion, fields, picture_);
    message_.assign({'<', 'L', 'i', 'v', 'e', 'V', 'i', 'd', 'e', 'o', '>'});
    message_.insert(message_.end(), payload.begin(), payload.end());
    // Ends only when a send fails; under floodNoRead SendRaw keeps waiting on a full socket, so in
    // practice that is when the server stops or send reports an error.
    while (SendPayload(message_.data(), message_.size())) {
        ++frames_;
        server_.CountFrame();
    }
}

bool LiveConnection::SendXml(const std::u16string& text) {
    // The text is narrowed to ANSI bytes before it goes into an envelope.
    const std::string bytes = platform::NarrowAnsi(text);
    return SendPayload(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool LiveConnection::SendPayload(const uint8_t* payload, size_t length) {
    if (faults_.junk) {
        // Bytes outside envelopes, "<" included, and a start tag cut short.
        static constexpr std::string_view kJunk[] = {"\r\n", "xx\xff<junk>", "<LiveMs", "<",
                                                     "<</Ack>", std::string_view("\0\x01<V", 4)};
        // junkRound_ runs through the six junk strings in turn over the whole connection, one
        // before each envelope.
        const std::string_view junk = kJunk[junkRound_++ % std::size(kJunk)];
        if (!SendRaw(reinterpret_cast<const uint8_t*>(junk.data()), junk.size())) return false;
    }
    // envelope_ is reused from one send to the next.
    net::BuildEnvelope(net::EnvelopeKind::Live, payload, static_cast<int32_t>(length), envelope_);
    return SendRaw(envelope_.data(), envelope_.size());
}

bool LiveConnection::SendRaw(const uint8_t* data, size_t length) {
    const bool pieces = faults_.pieces;
    size_t sent = 0;
    size_t piece = 0;
    while (sent < length) {
        if (server_.Stopping()) return false;
        size_t n = length - sent;
        if (pieces) {
            // Pieces grow from 1 to 7 bytes and start again, so the first 24 pieces, each after a
            // 300 microsecond pause, carry 90 bytes in all.
            n = std::min<size_t>(n, 1 + piece % 7);
            // The first pieces of each envelope go out one by one, so that tags and length
            // fields are split across reads.
            if (piece < 24) std::this_thread::sleep_for(std::chrono::microseconds(300));
            ++piece;
        }
        // MSG_NOSIGNAL turns a closed viewer into an error instead of SIGPIPE; MSG_DONTWAIT lets a
        // full socket be waited on by poll below.
        const ssize_t r = ::send(fd_, data + sent, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            sent += static_cast<size_t>(r);
            continue;
        }
        // A full socket or an interrupted call waits for room; any other error, or a send of 0
        // bytes, ends with false.
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            if (faults_.floodNoRead) {
                // This unit waits for as long as it takes: the viewer must be the one to give up.
                ::poll(&p, 1, 100);
                continue;
            }
            // A viewer that takes nothing for kSendWaitMs ends the connection.
            if (::poll(&p, 1, kSendWaitMs) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace tarn::unitsim
