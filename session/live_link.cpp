// The live link: connect, start and stop, losses with their generation, the reconnect thread and
// the picture's age.
#include "session/live_link.h"

#include "video/frame_header.h"

#include <algorithm>

#include "net/tcp_client.h"
#include "session/request_sender.h"

namespace tarn::session {

namespace {

class SteadyClock : public LinkClock {
  public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

// How often the reconnect thread looks at the clock while it waits (a fake clock in tests does
// not wake it).
constexpr std::chrono::milliseconds kReconnectPoll{50};

}  // namespace

LinkClock& SteadyLinkClock() {
    static SteadyClock clock;
    return clock;
}

std::chrono::milliseconds ReconnectSchedule::Next() {
    last_ = delay_;
    delay_ = std::min(delay_ * 2, kLongestDelay);
    return last_;
}

LiveLink::LiveLink(LiveLinkObserver& observer, video::PicturePresenter& presenter,
                   LiveLinkOptions options)
    : observer_(observer),
      presenter_(presenter),
      options_(options),
      clock_(options.clock != nullptr ? *options.clock : SteadyLinkClock()) {
    receiver_ = std::make_unique<EventReceiver>(static_cast<LiveEventHandler*>(this));
    net::TcpClientOptions transport;
    transport.readTimeoutMs = options_.readTimeoutMs;
    transport.connectTimeoutMs = options_.connectTimeoutMs;
    transport.sendTimeoutMs = options_.sendTimeoutMs;
    client_ = std::make_unique<net::TcpClient>(receiver_.get(), transport);
    sender_ = std::make_unique<RequestSender>(client_.get());
    framePath_ = std::make_unique<video::FramePath>(static_cast<video::FrameAcknowledger&>(*this),
                                                    static_cast<video::PicturePresenter&>(*this));
}

LiveLink::~LiveLink() {
    Close();
    // Then the frame path, the sender, the client and the receiver, in the reverse order.
}

int64_t LiveLink::NowNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.Now().time_since_epoch())
        .count();
}

bool LiveLink::Open(const std::u16string& address, uint32_t port) {
    CancelReconnect();
    // The old receive thread is gone before the new generation starts, so nothing it reported
    // late can pass for the new connection's.
    client_->Close();
    open_ = false;
    generation_.fetch_add(1);
    ended_ = false;
    lossWaiting_ = false;
    lossReported_ = false;
    address_ = address;
    port_ = port;
    schedule_.Reset();
    repeatDelay_ = false;
    open_ = client_->Connect(address, port);
    return open_;
}

void LiveLink::Start(const LiveRequest& request) {
    request_ = request;
    started_ = true;
    lastPictureNs_ = NowNs();
    frameIntervalNs_ = 0;
    havePicture_ = false;
    framePath_->StartStream(request.camera, 0, request.width, request.height, request.quality,
                            request.luma, request.chroma);
    sender_->StartLiveVideo(static_cast<int16_t>(request.camera), static_cast<int16_t>(request.width),
                            static_cast<int16_t>(request.height),
                            static_cast<int16_t>(request.quality),
                            static_cast<int16_t>(request.luma), static_cast<int16_t>(request.chroma));
}

void LiveLink::Stop(int camera) {
    CancelReconnect();
    started_ = false;
    framePath_->StopStream();
    if (open_)
        sender_->StopLiveVideo(static_cast<int16_t>(camera));
}

void LiveLink::Close() {
    CancelReconnect();
    client_->Close();
    open_ = false;
    started_ = false;
}

std::u16string LiveLink::LastError() const {
    return client_->LastError;
}

bool LiveLink::TakeLoss(uint32_t generation, bool apply, LinkLoss& loss) {
    if (generation != generation_.load())
        return false;
    lossWaiting_ = false;
    if (!apply || lossReported_.exchange(true))
        return false;
    std::lock_guard lock(lossMutex_);
    loss = loss_;
    return true;
}

// --- reconnect ---------------------------------------------------------------------------------

LinkClock::TimePoint LiveLink::ScheduleReconnect(const std::u16string& address, uint32_t port) {
    CancelReconnect();
    // The old connection goes now (after a read time-out its receive thread still runs).
    client_->Close();
    open_ = false;
    if (pictureSinceLoss_.exchange(false)) {
        schedule_.Reset();
        repeatDelay_ = false;
    }
    const LinkClock::TimePoint due =
        clock_.Now() + (repeatDelay_ ? schedule_.Repeat() : schedule_.Next());
    repeatDelay_ = false;
    reconnectDue_ = due;
    reconnectAddress_ = address;
    reconnectPort_ = port;
    {
        std::lock_guard lock(reconnectMutex_);
        cancelReconnect_ = false;
    }
    reconnectConnected_ = false;
    reconnectDone_ = false;
    tryStarted_ = false;
    reconnecting_ = true;
    reconnectThread_ = std::thread([this, due] { ReconnectLoop(due); });
    return due;
}

void LiveLink::ReconnectLoop(LinkClock::TimePoint due) {
    {
        std::unique_lock lock(reconnectMutex_);
        for (;;) {
            if (cancelReconnect_)
                return;
            const auto now = clock_.Now();
            if (now >= due)
                break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
            reconnectWake_.wait_for(lock, std::min(left + std::chrono::milliseconds(1), kReconnectPoll));
        }
    }
    tryStarted_ = true;
    // The new connection's generation starts before its receive thread can report anything.
    generation_.fetch_add(1);
    ended_ = false;
    lossWaiting_ = false;
    lossReported_ = false;
    const bool connected = client_->Connect(reconnectAddress_, reconnectPort_);
    reconnectConnected_ = connected;
    reconnectDone_ = true;
    observer_.OnLinkReconnectTried(connected);
}

LiveLink::ReconnectResult LiveLink::FinishReconnect() {
    if (!reconnecting_ || !reconnectDone_.load())
        return ReconnectResult::None;
    reconnectThread_.join();
    reconnecting_ = false;
    if (!reconnectConnected_.exchange(false)) {
        client_->Close();  // the socket of a failed connect
        return ReconnectResult::Failed;
    }
    open_ = true;
    address_ = reconnectAddress_;
    port_ = reconnectPort_;
    ++reconnects_;
    return ReconnectResult::Connected;
}

std::chrono::milliseconds LiveLink::TimeToReconnect() const {
    if (!reconnecting_)
        return std::chrono::milliseconds(0);
    return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      reconnectDue_ - clock_.Now()));
}

void LiveLink::CancelReconnect() {
    if (!reconnectThread_.joinable()) {
        reconnecting_ = false;
        return;
    }
    {
        std::lock_guard lock(reconnectMutex_);
        cancelReconnect_ = true;
    }
    reconnectWake_.notify_all();
    reconnectThread_.join();
    reconnecting_ = false;
    repeatDelay_ = !tryStarted_.load();
    // A try that connected as it was cancelled is not wanted any more.
    if (reconnectConnected_.exchange(false))
        client_->Close();
}

// --- picture's age ------------------------------------------------------------------------------

std::chrono::milliseconds LiveLink::PictureAge() const {
    const int64_t ns = NowNs() - lastPictureNs_.load(std::memory_order_relaxed);
    return std::chrono::milliseconds(std::max<int64_t>(0, ns / 1000000));
}

bool LiveLink::Stale() const {
    if (!started_)
        return false;
    const auto interval = std::chrono::milliseconds(frameIntervalNs_.load(std::memory_order_relaxed) / 1000000);
    return PictureAge() > std::max(kLeastStaleAge, 4 * interval);
}

// --- receive thread -----------------------------------------------------------------------------

void LiveLink::OnLiveVideo(const uint8_t* data, int32_t length) {
    const size_t size = static_cast<size_t>(length < 0 ? 0 : length);
    observer_.OnLinkFrame(data, size);
    framePath_->OnLiveVideo(data, size);
    // Only this thread writes the header scratch; a partial picture keeps the last key picture's
    // size.
    const video::FrameHeaderScratch& header = framePath_->Scratch();
    counters_.CountFrame(static_cast<uint32_t>(size), header.width, header.height,
                         video::FrameHeaderVersion(data, size, video::kLiveVersionWord));
}

void LiveLink::OnCameraStatus(const uint8_t* payload, int32_t length) {
    observer_.OnLinkCameraStatus(generation_.load(), payload, length);
}

void LiveLink::OnCameraControlEvent(const uint8_t* payload, int32_t length) {
    const CameraControlEvent event = ReadCameraControlEvent(payload, length);
    if (event.kind != CameraControlEventKind::None)
        observer_.OnLinkCameraControlEvent(generation_.load(), event);
}

void LiveLink::OnLostConnection(uint32_t code, const std::u16string& text) {
    // Every loss but the read time-out (code 0) ends the receive thread: the connection is closed
    // whether or not anybody applies the loss.
    if (code != 0)
        ended_ = true;
    // One report per connection, and one waiting at a time (a read time-out repeats); a loss that
    // ends the connection replaces a read time-out still waiting, and is told again.
    if (lossReported_.load())
        return;
    if (lossWaiting_.exchange(true) && code == 0)
        return;
    {
        std::lock_guard lock(lossMutex_);
        loss_.code = code;
        loss_.text = text;
    }
    observer_.OnLinkLost(generation_.load());
}

void LiveLink::AcknowledgeFrame() {
    sender_->AcknowledgeFrame();
}

// Under the frame lock. Two clock reads and a few atomic stores: nothing allocated, no lock.
void LiveLink::PresentPicture(const video::FrameDecoder& decoder, int width, int height) {
    const int64_t now = NowNs();
    const int64_t last = lastPictureNs_.exchange(now, std::memory_order_relaxed);
    pictureSinceLoss_.store(true, std::memory_order_relaxed);
    if (havePicture_.exchange(true, std::memory_order_relaxed)) {
        const int64_t interval = now - last;
        const int64_t smoothed = frameIntervalNs_.load(std::memory_order_relaxed);
        frameIntervalNs_.store(smoothed == 0 ? interval : (3 * smoothed + interval) / 4,
                               std::memory_order_relaxed);
    }
    presenter_.PresentPicture(decoder, width, height);
}

}  // namespace tarn::session
