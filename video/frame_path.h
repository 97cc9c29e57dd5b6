// The frame path: what happens to each live video payload from the live connection up to the
// point where a picture is presented. It reads the frame header, decides whether the frame is
// decoded (closing, size limit, requested width, waiting for the first key picture), sets the
// decoder up again when the quality changes, acknowledges the frame to the unit before decoding,
// decodes it, and hands the decoded planes to its owner's presenter (the window converts and
// paints, the full-screen view draws into display memory, the command line writes a file).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "video/colour_convert.h"
#include "video/frame_decoder.h"

namespace tarn::video {

// Payloads of this many bytes or more are refused.
inline constexpr size_t kMaxLiveVideoPayload = 128000;
// The version word the frame path reads headers with: version 3 unless the header has the magic.
inline constexpr uint32_t kLiveVersionWord = 0x2010;

// What the frame path keeps of each frame's header. The picture fields are written by extended
// headers only, so after a partial picture they still describe the last key picture.
struct FrameHeaderScratch {
    uint8_t extended = 1;
    uint32_t w0 = 0;
    uint8_t b4 = 0;
    uint8_t channel = 0;
    uint32_t w21 = 0;
    uint16_t quality = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t geometryNibble = 0;
    uint16_t w17Low = 0;
};

// Normalises the header at the start of `payload` (total size 0, version word 0x2010) and fills
// `scratch` when given. Returns the first byte of the compressed picture, or nullptr when the
// header cannot be used: its form does not fit in `length` bytes, or it names a version outside
// 1 to 6 (then `scratch` is left as it was).
const uint8_t* ReadFrameHeader(const uint8_t* payload, size_t length, FrameHeaderScratch* scratch);

// Sends the frame acknowledgement to the unit (the request sender does, on the live connection).
class FrameAcknowledger {
public:
    virtual ~FrameAcknowledger() = default;
    virtual void AcknowledgeFrame() = 0;
};

// Shows a decoded picture. Called under the frame lock with the decoder whose planes hold the
// picture and the size its header gave (which the presenter checks against what it can show).
class PicturePresenter {
public:
    virtual ~PicturePresenter() = default;
    virtual void PresentPicture(const FrameDecoder& decoder, int width, int height) = 0;
};

// The record of the current live request (the window's defaults) and the stream's decoder.
struct LiveViewParameters {
    int camera = 1;
    int port = 5001;
    int width = 214;
    int height = 160;
    int quality = 50;
    int luma = 100;
    int chroma = 100;
    bool awaitingFirstFrame = false;
    std::unique_ptr<FrameDecoder> decoder;
};

class FramePath {
public:
    FramePath(FrameAcknowledger& acknowledger, PicturePresenter& presenter);

    // One `<LiveVideo>` payload (the bytes after the tag). Returns 1 when the frame was decoded
    // (whether or not the presenter could show its size), 0 when it was dropped. Holds the frame
    // lock throughout. Every frame but those arriving while closing is acknowledged.
    int OnLiveVideo(const uint8_t* payload, size_t length);

    // The frame lock: re-entrant; held for each whole frame. Whoever changes the live view
    // parameters or what the presenter draws into takes it too.
    std::recursive_mutex& FrameLock() { return frameLock_; }

    // The frame lock for another thread than the stream's (the window's paint and commands). In a
    // fast stream the lock is free only between two frames, and the next frame would take it
    // again before a waiting thread has woken: that thread would wait many frames, and each
    // frame's release would wake it for nothing. Taken this way, it goes before the next frame;
    // the stream waits for it at most 2 ms, so it never depends on that thread.
    std::unique_lock<std::recursive_mutex> LockAheadOfFrames();

    // Set at teardown: from then on frames are ignored, not even acknowledged.
    void SetClosing(bool closing) { closing_.store(closing); }
    bool Closing() const { return closing_.load(); }

    bool VideoFlowing() const { return videoFlowing_.load(); }
    void SetVideoFlowing(bool flowing) { videoFlowing_.store(flowing); }

    // The decoder side of starting live video: stores the request, waits for the first key
    // picture, and replaces the decoder with one set up for the size (a height of 120 becomes
    // 128) and quality. Takes the frame lock.
    void StartStream(int camera, int port, int width, int height, int quality, int luma,
                     int chroma);
    // The decoder side of stopping live video: the request goes back to its defaults and the
    // decoder is deleted. Takes the frame lock.
    void StopStream();

    // Read or change under the frame lock.
    LiveViewParameters& Parameters() { return parameters_; }
    const FrameHeaderScratch& Scratch() const { return scratch_; }

private:
    FrameAcknowledger& acknowledger_;
    PicturePresenter& presenter_;
    std::recursive_mutex frameLock_;
    std::atomic<bool> otherWaiting_{false};  // another thread waits in LockAheadOfFrames
    std::atomic<bool> closing_{false};
    std::atomic<bool> videoFlowing_{false};
    LiveViewParameters parameters_;
    FrameHeaderScratch scratch_;
};

// A 24-bit conversion job for the picture area of `decoder`'s planes.
ConvertJob MakeConvertJob(const FrameDecoder& decoder, int width, int height, uint8_t* output,
                          int outputStride);

}  // namespace tarn::video
