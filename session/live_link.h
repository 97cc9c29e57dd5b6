// The live link: one live connection to a unit over its whole life. It builds the event receiver,
// the TCP client, the request sender and the frame path (in that order), connects within a bound,
// starts and stops live video, turns the connection's losses into one report per connection with
// its generation, keeps the reconnect schedule (tries run on a thread of their own, so the window
// never waits for one) and the picture's age. The main window drives it and observes it by
// posting; the command line's snapshot and the stream benchmark observe it by waiting.
//
// Threads: Open, Start, Stop, Close, TakeLoss and the reconnect calls run on the owner's thread.
// The observer is called on the receive thread (camera status, camera-control events, losses)
// and on the reconnect thread (a try's end); it must not call back into the link from there.
// Nothing here waits for the owner's thread. Close joins the receive thread, so it must not be
// called while holding the frame lock (the frame path holds it for each whole frame).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "session/event_receiver.h"
#include "session/live_events.h"
#include "session/stream_figures.h"
#include "video/frame_path.h"

namespace tarn::net {
class TcpClient;
}

namespace tarn::session {

class RequestSender;

// The viewer's live request: picture quality and colour gains of every request it sends.
inline constexpr int kLiveQuality = 70;
inline constexpr int kLiveLuma = 100;
inline constexpr int kLiveChroma = 100;

struct LiveRequest {
    int camera = 0;
    int width = 214;
    int height = 160;
    int quality = kLiveQuality;
    int luma = kLiveLuma;
    int chroma = kLiveChroma;
};

// The time the link's schedule and the picture's age are counted in. Tests put a fake one in.
class LinkClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~LinkClock() = default;
    virtual TimePoint Now() const = 0;
};

// std::chrono::steady_clock.
LinkClock& SteadyLinkClock();

// The delays between reconnect tries: the first after 1 s, each next one twice as long up to
// 15 s; a picture on the new connection starts again at 1 s.
class ReconnectSchedule {
  public:
    static constexpr std::chrono::milliseconds kFirstDelay{1000};
    static constexpr std::chrono::milliseconds kLongestDelay{15000};

    // The delay before the next try, and the one after it doubled.
    std::chrono::milliseconds Next();
    // The last delay again (a wait that was cancelled before its try, as by Setup's pause).
    std::chrono::milliseconds Repeat() const { return last_; }
    void Reset() {
        delay_ = kFirstDelay;
        last_ = kFirstDelay;
    }

  private:
    std::chrono::milliseconds delay_ = kFirstDelay;
    std::chrono::milliseconds last_ = kFirstDelay;
};

// Why a connection was lost: the socket error number (0 for the read time-out) and its text.
struct LinkLoss {
    uint32_t code = 0;
    std::u16string text;
};

class LiveLinkObserver {
  public:
    virtual ~LiveLinkObserver() = default;
    // Receive thread. `generation` is the connection's (LiveLink::Generation when it was opened):
    // an owner that applies these later drops those of an earlier connection.
    virtual void OnLinkCameraStatus(uint32_t generation, const uint8_t* payload, int32_t length) = 0;
    virtual void OnLinkCameraControlEvent(uint32_t generation, CameraControlEvent event) = 0;
    // A loss waits to be taken with TakeLoss (at most one waits at a time; a loss that ends the
    // connection replaces a read time-out still waiting and is told again).
    virtual void OnLinkLost(uint32_t generation) = 0;
    // Each live video payload (frame header and picture), before the frame path takes it.
    virtual void OnLinkFrame(const uint8_t* data, size_t length) {
        (void)data;
        (void)length;
    }
    // Reconnect thread: a try ended (connected or not); the owner calls FinishReconnect.
    virtual void OnLinkReconnectTried(bool connected) { (void)connected; }
};

struct LiveLinkOptions {
    uint32_t readTimeoutMs = 10000;    // silence on the connection that counts as a loss
    uint32_t connectTimeoutMs = 8000;  // bound on each connect
    uint32_t sendTimeoutMs = 3000;     // bound on a send that cannot go on (see TcpClientOptions)
    LinkClock* clock = nullptr;        // nullptr: SteadyLinkClock()
};

class LiveLink : private LiveEventHandler,
                 private video::FrameAcknowledger,
                 private video::PicturePresenter {
  public:
    // Neither the observer nor the presenter is owned; the presenter shows each decoded picture
    // (under the frame lock, on the receive thread).
    LiveLink(LiveLinkObserver& observer, video::PicturePresenter& presenter,
             LiveLinkOptions options = {});
    ~LiveLink() override;
    LiveLink(const LiveLink&) = delete;
    LiveLink& operator=(const LiveLink&) = delete;

    // Closes any earlier connection (and a reconnect in progress), then connects within the
    // connect bound. A new generation starts either way, and the reconnect schedule starts again
    // at 1 s. False: LastError says why.
    bool Open(const std::u16string& address, uint32_t port);
    // Starts live video: the frame path waits for a key picture at the request's size, then the
    // request goes to the unit.
    void Start(const LiveRequest& request);
    // Stops live video of that camera (the request goes only on an open connection) and ends a
    // reconnect.
    void Stop(int camera);
    // Ends a reconnect and closes the connection; returns once the receive thread has left.
    void Close();

    // Connected: opened and not lost in a way that ended the receive thread (every loss but the
    // read time-out).
    bool Connected() const { return open_ && !ended_.load(); }
    bool ConnectedTo(const std::u16string& address, uint32_t port) const {
        return Connected() && address == address_ && port == port_;
    }
    const std::u16string& Address() const { return address_; }
    uint32_t Port() const { return port_; }
    std::u16string LastError() const;
    uint32_t Generation() const { return generation_.load(); }
    // Live video was started and not stopped since: pictures should flow.
    bool Started() const { return started_; }
    const LiveRequest& Request() const { return request_; }

    // The loss the observer was told of, if it belongs to this generation and no loss of this
    // connection was applied before. With `apply`, it is marked as the connection's one report
    // and returned in `loss` (true); without, it is dropped and a later loss is told again.
    bool TakeLoss(uint32_t generation, bool apply, LinkLoss& loss);

    // Reconnecting: the receive thread is stopped at once; a try runs on the reconnect thread
    // after the schedule's next delay, to this address and port, and the observer hears of its
    // end. Returns the time of the try.
    LinkClock::TimePoint ScheduleReconnect(const std::u16string& address, uint32_t port);
    // After OnLinkReconnectTried: joins the reconnect thread. Connected: a new generation, and
    // Start asks for video again; Failed: the owner schedules the next try; None: no try has ended
    // (a report of a cancelled one).
    enum class ReconnectResult { None, Failed, Connected };
    ReconnectResult FinishReconnect();
    // Ends a reconnect at once; a try in progress is waited for (at most the connect bound). A
    // wait cancelled before its try is not counted: the next schedule waits as long again.
    void CancelReconnect();
    bool Reconnecting() const { return reconnecting_; }
    // Until the next try (zero once it is due or when none is scheduled).
    std::chrono::milliseconds TimeToReconnect() const;
    int ReconnectCount() const { return reconnects_; }

    // The picture's age: since the last picture, or since live video was started when none came
    // yet. Stale once it passes the larger of 3 s and four recent frame intervals while live
    // video is started.
    std::chrono::milliseconds PictureAge() const;
    bool Stale() const;
    static constexpr std::chrono::milliseconds kLeastStaleAge{3000};

    // What the stream figures sample: frames, bytes and the last frame's shape (any thread).
    const StreamCounters& Counters() const { return counters_; }
    // Whether any picture was shown since live video was last started.
    bool HasPicture() const { return havePicture_.load(std::memory_order_relaxed); }

    video::FramePath& Path() { return *framePath_; }
    RequestSender& Sender() { return *sender_; }
    net::TcpClient& Transport() { return *client_; }

  private:
    // LiveEventHandler (receive thread).
    void OnLiveVideo(const uint8_t* data, int32_t length) override;
    void OnCameraStatus(const uint8_t* payload, int32_t length) override;
    void OnCameraControlEvent(const uint8_t* payload, int32_t length) override;
    void OnLostConnection(uint32_t code, const std::u16string& text) override;
    // FrameAcknowledger, PicturePresenter (receive thread, under the frame lock).
    void AcknowledgeFrame() override;
    void PresentPicture(const video::FrameDecoder& decoder, int width, int height) override;

    void ReconnectLoop(LinkClock::TimePoint due);
    int64_t NowNs() const;

    LiveLinkObserver& observer_;
    video::PicturePresenter& presenter_;
    LiveLinkOptions options_;
    LinkClock& clock_;

    // In the order they are made; gone in the reverse order.
    std::unique_ptr<EventReceiver> receiver_;
    std::unique_ptr<net::TcpClient> client_;
    std::unique_ptr<RequestSender> sender_;
    std::unique_ptr<video::FramePath> framePath_;

    // Owner's thread.
    bool open_ = false;
    std::u16string address_;
    uint32_t port_ = 0;
    bool started_ = false;
    LiveRequest request_;
    int reconnects_ = 0;

    std::atomic<uint32_t> generation_{0};
    std::atomic<bool> ended_{false};         // the receive thread reported a loss that ended it
    std::atomic<bool> lossWaiting_{false};   // told to the observer, not yet taken
    std::atomic<bool> lossReported_{false};  // this connection's one report was applied
    mutable std::mutex lossMutex_;
    LinkLoss loss_;  // under lossMutex_

    // The picture's age: nanoseconds of the clock, stored by the receive thread.
    std::atomic<int64_t> lastPictureNs_{0};
    std::atomic<int64_t> frameIntervalNs_{0};  // recent interval between pictures, smoothed
    std::atomic<bool> havePicture_{false};       // since live video was started
    StreamCounters counters_;                    // bumped by the receive thread
    std::atomic<bool> pictureSinceLoss_{false};  // since the last reconnect was scheduled

    ReconnectSchedule schedule_;
    bool reconnecting_ = false;
    LinkClock::TimePoint reconnectDue_;
    bool repeatDelay_ = false;             // the last wait was cancelled before its try
    std::atomic<bool> tryStarted_{false};  // the reconnect thread's wait is over
    std::thread reconnectThread_;
    std::mutex reconnectMutex_;
    std::condition_variable reconnectWake_;
    bool cancelReconnect_ = false;  // under reconnectMutex_
    std::atomic<bool> reconnectConnected_{false};
    std::atomic<bool> reconnectDone_{false};
    std::u16string reconnectAddress_;  // read by the reconnect thread while it runs
    uint32_t reconnectPort_ = 0;
};

}  // namespace tarn::session
