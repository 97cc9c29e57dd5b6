// tarnview-cli snapshot: live pictures of one camera, taken as the viewer takes them. The
// handshake on the data port, then the live connection through the viewer's own live link; this
// file only implements the link's observer and the presenter, which keep the last picture as the
// main window (214 x 160) or the full view (320 x 240) would show it, and writes it to a file.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cmdline/deadline_pump.h"
#include "cmdline/picture_file.h"
#include "net/tcp_client.h"
#include "platform/codepage.h"
#include "platform/socket_errors.h"
#include "session/live_link.h"
#include "session/request_sender.h"
#include "session/unit_session.h"
#include "settings/settings_store.h"
#include "tools/cli/commands.h"
#include "tools/cli/connect_messages.h"
#include "video/frame_header.h"
#include "video/frame_path.h"

namespace tarn::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kUsage =
    "usage: tarnview-cli snapshot HOST [--data-port N] [--live-port N] [--camera N]\n"
    "                    [--size 214x160|320x240] [--frames N] [--timeout S] -o FILE\n"
    "Fetches the unit's information (data port, default 5000), connects to its live port\n"
    "(default 5001), asks for live video of the camera (default 0) at the size of the main window\n"
    "(214x160) or of the full view (320x240) with quality 70 and the authentication of the\n"
    "configured settings, takes N pictures (default 1), stops the video and writes the last\n"
    "picture (.png, .ppm or .bmp). --timeout bounds the whole command (default 10 s).\n"
    "When fewer pictures arrive, the last one is still written and the command fails (exit 1).\n"
    "Frames with header versions 1 and 2 never carry a picture the viewer can show; the command\n"
    "says so after a few of them.\n";

// Frames that can never be shown, after which the command stops waiting.
constexpr int kUnshowableLimit = 5;

// The command line's side of the live link: pictures of the requested size are kept, and the
// waiting main thread hears of each frame, each picture and each loss.
class SnapshotViewer : public session::LiveLinkObserver, public video::PicturePresenter {
public:
    SnapshotViewer(int width, int height)
        : width_(width), height_(height),
          // One spare column and row: the conversion works in 2 x 2 blocks.
          pixels_(static_cast<size_t>(width + 1) * (height + 1) * 3, 0) {}

    // --- receive thread ---
    void OnLinkFrame(const uint8_t* data, size_t size) override {
        // Versions 1 and 2 reach the frame path only marked with the magic: version 1 always
        // describes 640 x 496, version 2 is never a key picture. Neither can be shown.
        const int version = video::FrameHeaderVersion(data, size, video::kLiveVersionWord);
        std::lock_guard lock(mutex_);
        ++framesReceived_;
        if (version == 1 || version == 2) {
            ++unshowable_;
            unshowableVersion_ = version;
        }
        anyMessage_ = true;
        changed_.notify_all();
    }
    void OnLinkCameraStatus(uint32_t, const uint8_t*, int32_t) override {
        std::lock_guard lock(mutex_);
        anyMessage_ = true;
    }
    void OnLinkCameraControlEvent(uint32_t, session::CameraControlEvent) override {
        std::lock_guard lock(mutex_);
        anyMessage_ = true;
    }
    void OnLinkLost(uint32_t generation) override {
        std::lock_guard lock(mutex_);
        lossTold_ = true;
        lossGeneration_ = generation;
        changed_.notify_all();
    }
    // Called under the frame lock. Like the window, shows only the size its mode accepts.
    void PresentPicture(const video::FrameDecoder& decoder, int width, int height) override {
        if (width != width_ || height != height_ || decoder.Height() < height) return;
        video::ConvertToBgr24(video::MakeConvertJob(decoder, width, height, pixels_.data(),
                                                    (width_ + 1) * 3));
        std::lock_guard lock(mutex_);
        ++pictures_;
    }

    // --- main thread ---
    enum class Outcome { Done, Lost, TimedOut, Unshowable };
    // A read time-out leaves the connection open: the command's own deadline decides how long to
    // wait. A loss that ends the connection ends the wait.
    Outcome Wait(session::LiveLink& link, int pictures, Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        const auto unshowable = [&] { return pictures_ == 0 && unshowable_ >= kUnshowableLimit; };
        for (;;) {
            if (!changed_.wait_until(lock, deadline, [&] {
                    return pictures_ >= pictures || lossTold_ || unshowable();
                })) {
                return Outcome::TimedOut;
            }
            if (pictures_ >= pictures) return Outcome::Done;
            if (!lossTold_) return Outcome::Unshowable;
            lossTold_ = false;
            const uint32_t generation = lossGeneration_;
            lock.unlock();
            session::LinkLoss loss;
            const bool ended = !link.Connected();
            const bool taken = link.TakeLoss(generation, ended, loss);
            lock.lock();
            if (taken) {
                lostCode_ = loss.code;
                lostText_ = platform::ToUtf8(loss.text);
                return Outcome::Lost;
            }
        }
    }
    int UnshowableVersion() {
        std::lock_guard lock(mutex_);
        return unshowableVersion_;
    }
    int Pictures() {
        std::lock_guard lock(mutex_);
        return pictures_;
    }
    int FramesReceived() {
        std::lock_guard lock(mutex_);
        return framesReceived_;
    }
    bool AnyMessage() {
        std::lock_guard lock(mutex_);
        return anyMessage_;
    }
    std::string LostReason(bool sendStalled) {
        std::lock_guard lock(mutex_);
        std::string reason = "error " + std::to_string(lostCode_) + ": " + lostText_;
        if (sendStalled) {
            reason += " (the unit stopped reading: an acknowledgement could not be sent)";
        } else if (lostCode_ == platform::kWsaEconnreset) {
            reason += " (the unit closed the connection)";
        }
        return reason;
    }
    // After the live connection is closed (its thread has left), the picture is ours alone.
    bool Write(const std::string& path, std::string& error) const {
        return WritePicture(path, pixels_.data(), width_, height_, (width_ + 1) * 3, error);
    }

private:
    const int width_;
    const int height_;
    std::vector<uint8_t> pixels_;

    std::mutex mutex_;
    std::condition_variable changed_;
    int pictures_ = 0;
    int framesReceived_ = 0;
    int unshowable_ = 0;  // frames of header versions 1 and 2
    int unshowableVersion_ = 0;
    bool anyMessage_ = false;
    bool lossTold_ = false;
    uint32_t lossGeneration_ = 0;
    uint32_t lostCode_ = 0;
    std::string lostText_;
};

std::string Seconds(int64_t s) { return std::to_string(s) + " s"; }

}  // namespace

int RunSnapshot(CommandLine& args) {
    if (args.Help()) return cmdline::PrintHelp(kUsage);
    int64_t dataPort = 0, livePort = 0, camera = 0, frames = 0, timeout = 0;
    if (!args.GetInt("data-port", 5000, 1, 65535, dataPort) ||
        !args.GetInt("live-port", 5001, 1, 65535, livePort) ||
        !args.GetInt("camera", 0, 0, session::kMaxCameras - 1, camera) ||
        !args.GetInt("frames", 1, 1, 100000, frames) ||
        !args.GetInt("timeout", 10, 1, 3600, timeout) || !args.AtMostArguments(1)) {
        return UsageFail("snapshot", args.Error());
    }
    const std::string size = args.Get("size", "214x160");
    int width = 0, height = 0;
    if (size == "214x160") {
        width = 214;
        height = 160;
    } else if (size == "320x240") {
        width = 320;
        height = 240;
    } else {
        return UsageFail("snapshot", "--size takes 214x160 (the main window) or 320x240 (the full "
                                     "view), not \"" + size + "\"");
    }
    if (args.Arguments().empty()) return UsageFail("snapshot", "snapshot needs the unit's HOST");
    if (!args.Has("o")) return UsageFail("snapshot", "snapshot needs an output file (-o FILE)");
    const std::string& host = args.Arguments()[0];
    const std::string output = args.Get("o");
    {
        // Before connecting: a picture that could not be written is not worth fetching.
        std::string error;
        switch (CheckPictureOutput(output, error)) {
            case OutputCheck::UnknownFormat: return UsageFail("snapshot", error);
            case OutputCheck::CannotWrite: return Fail(error);
            case OutputCheck::Ok: break;
        }
    }
    // --timeout bounds the whole command: the wait for pictures ends early enough that stopping
    // the video (a send that may wait behind a unit that stopped reading) and closing still end
    // in time.
    const auto end = Clock::now() + std::chrono::seconds(timeout);
    const std::chrono::milliseconds reserve(std::min<int64_t>(1000, timeout * 1000 / 4));
    const auto deadline = end - reserve;
    auto msLeft = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<uint32_t>(left < 1 ? 1 : left);
    };

    // The authentication text of the configured settings, made once as the viewer makes it at
    // start-up. The file is only read.
    std::u16string authentication;
    {
        auto store = args.Has("config") ? std::make_unique<settings::SettingsStore>(args.Get("config"))
                                        : std::make_unique<settings::SettingsStore>();
        store->SetSaveOnDestruction(false);
        // Without the file's security the unit would refuse the stream for a reason nobody sees.
        if (!store->Readable()) return Fail(platform::ToUtf8(store->LoadMessage()));
        if (!store->LoadMessage().empty()) Note(platform::ToUtf8(store->LoadMessage()));
        store->GetAuthenticationText(authentication);
    }

    // The handshake.
    const std::string dataWhere = host + ":" + std::to_string(dataPort);
    net::TcpClientOptions dataOptions;
    dataOptions.connectTimeoutMs = msLeft();
    session::UnitSession unit(dataOptions);
    cmdline::DeadlinePump pump(deadline);
    if (!unit.FetchUnitInfo(platform::FromUtf8(host), static_cast<uint32_t>(dataPort), pump)) {
        if (unit.ConnectErrorCode() != 0 || !unit.ConnectError().empty()) {
            return Fail(ConnectFailure("", host, static_cast<uint32_t>(dataPort),
                                       unit.ConnectErrorCode(),
                                       platform::ToUtf8(unit.ConnectError()), "--data-port"));
        }
        return Fail("handshake with " + dataWhere + " failed: no unit information within the wait");
    }
    if (camera >= unit.CameraCount()) {
        return Fail("the unit has " + cmdline::Count(unit.CameraCount(), "camera") +
                    "; there is no camera " + std::to_string(camera) + " (cameras count from 0)");
    }

    // The live connection, through the viewer's live link.
    const std::string liveWhere = host + ":" + std::to_string(livePort);
    SnapshotViewer viewer(width, height);
    session::LiveLinkOptions liveOptions;
    liveOptions.connectTimeoutMs = msLeft();
    liveOptions.sendTimeoutMs = static_cast<uint32_t>(reserve.count());
    session::LiveLink link(viewer, viewer, liveOptions);
    link.Sender().SetAuthenticationText(authentication);
    if (!link.Open(platform::FromUtf8(host), static_cast<uint32_t>(livePort))) {
        const uint32_t code = link.Transport().LastErrorCode();
        const std::string text = platform::ToUtf8(link.LastError());
        link.Close();
        return Fail(ConnectFailure("the live port", host, static_cast<uint32_t>(livePort), code,
                                   text, "--live-port"));
    }

    session::LiveRequest request;
    request.camera = static_cast<int>(camera);
    request.width = width;
    request.height = height;
    link.Start(request);
    const auto outcome = viewer.Wait(link, static_cast<int>(frames), deadline);
    // No request on a connection known to be lost.
    if (outcome == SnapshotViewer::Outcome::Lost)
        link.Close();
    else
        link.Stop(request.camera);
    link.Path().SetClosing(true);
    const bool sendStalled = link.Transport().SendStalled();
    link.Close();
    link.Path().StopStream();

    const int pictures = viewer.Pictures();
    const int received = viewer.FramesReceived();
    const std::string camText = "camera " + std::to_string(camera) + " (" +
                                platform::ToUtf8(unit.CameraName(static_cast<int>(camera))) + ")";
    // Whatever was shown is written, also when fewer pictures came than asked.
    std::string written;
    if (pictures > 0) {
        std::string error;
        if (!viewer.Write(output, error)) return Fail(error);
        written = "; the last is written to " + output;
    }
    const std::string got = cmdline::Count(pictures, "picture");
    switch (outcome) {
        case SnapshotViewer::Outcome::Done:
            std::printf("%s, %s: %s at %s written to %s\n",
                        platform::ToUtf8(unit.SystemName()).c_str(), camText.c_str(), got.c_str(),
                        size.c_str(), output.c_str());
            return 0;
        case SnapshotViewer::Outcome::Lost:
            if (!viewer.AnyMessage()) {
                return Fail("the unit closed the live connection " + liveWhere +
                            " right after the live request; a unit does this when the login does "
                            "not match (see tarnview-cli security show)");
            }
            return Fail("live connection " + liveWhere + " lost after " +
                        cmdline::Count(received, "frame") + " (" + got +
                        "): " + viewer.LostReason(sendStalled) + written);
        case SnapshotViewer::Outcome::Unshowable:
            return Fail("the unit sends frames with header version " +
                        std::to_string(viewer.UnshowableVersion()) +
                        ", which never carry a picture the viewer can show (" +
                        cmdline::Count(received, "frame") + " received; versions 3 to 6 can)");
        case SnapshotViewer::Outcome::TimedOut:
            break;
    }
    if (received == 0) return Fail("no frame from " + liveWhere + " within " + Seconds(timeout));
    if (pictures == 0) {
        return Fail("no picture within " + Seconds(timeout) + ": " +
                    cmdline::Count(received, "frame") + " received, none could be shown at " +
                    size);
    }
    return Fail("only " + std::to_string(pictures) + " of " + cmdline::Count(frames, "picture") +
                " within " + Seconds(timeout) + written);
}

}  // namespace tarn::cli
