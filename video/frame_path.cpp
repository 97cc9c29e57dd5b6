// The frame path's acceptance rules and their order: closing, size limit, header, width and key
// picture tests, reconfiguration, acknowledgement, decoding, presentation.
#include "video/frame_path.h"

#include "video/frame_header.h"

#include <chrono>
#include <thread>

namespace tarn::video {

namespace {

// Decoders are set up for a height of 128 where units announce 120.
int DecoderHeight(int height) {
    // The only height that is changed is 120, which is not a multiple of the 16-row macroblock,
    // while 128 is. Every other height, such as 160, passes unchanged.
    return height == 120 ? 128 : height;
}

}  // namespace

// Passing total size 0 makes L31 read as 0 or 1 for versions 1 to 4. Headers without the magic are
// read as version 3. On success the returned pointer is at most `payload + length`, because the
// whole form fit.
const uint8_t* ReadFrameHeader(const uint8_t* payload, size_t length, FrameHeaderScratch* scratch) {
    FrameHeader header = FrameHeader::Defaults();
    uint32_t headerLength = 0;
    if (payload == nullptr ||
        !NormalizeFrameHeader(payload, length, header, 0, &headerLength, kLiveVersionWord)) {
        return nullptr;
    }
    if (scratch != nullptr) {
        // `extended`, `w0`, `b4`, `channel` and `w17Low` are written for every usable header, and
        // the picture fields only for extended ones.
        scratch->extended = header.Extended() ? 1 : 0;
        scratch->w0 = header.W0();
        scratch->b4 = header.B4();
        scratch->channel = header.Channel();
        if (header.Extended()) {
            scratch->w21 = header.W21();
            scratch->quality = static_cast<uint16_t>(header.GeometryQuality());
            scratch->width = static_cast<uint16_t>(header.GeometryWidth());
            scratch->height = static_cast<uint16_t>(header.GeometryHeight());
            scratch->geometryNibble = static_cast<uint16_t>(header.GeometryNibble());
        }
        // Only the low 16 bits of W17 are kept.
        scratch->w17Low = static_cast<uint16_t>(header.W17());
    }
    return payload + headerLength;
}

FramePath::FramePath(FrameAcknowledger& acknowledger, PicturePresenter& presenter)
    : acknowledger_(acknowledger), presenter_(presenter) {}

std::unique_lock<std::recursive_mutex> FramePath::LockAheadOfFrames() {
    // An uncontended or re-entrant take succeeds here and never raises the flag. Only a thread
    // that actually has to wait makes OnLiveVideo hold back.
    std::unique_lock lock(frameLock_, std::try_to_lock);
    if (!lock.owns_lock()) {
        otherWaiting_.store(true);
        lock.lock();
        otherWaiting_.store(false);
    }
    return lock;
}

int FramePath::OnLiveVideo(const uint8_t* payload, size_t length) {
    if (otherWaiting_.load()) {
        // The yield loop ends by its deadline even if the waiter never wins the lock, so each
        // frame is delayed by about 2 ms at most.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (otherWaiting_.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    std::lock_guard lock(frameLock_);
    // A frame arriving while closing returns 0 without acknowledgement, and it leaves scratch, the
    // decoder and videoFlowing_ untouched.
    if (closing_.load()) return 0;
    // An oversized payload is acknowledged and dropped unread, and it does not mark video as
    // flowing.
    if (length >= kMaxLiveVideoPayload) {
        acknowledger_.AcknowledgeFrame();
        return 0;
    }
    // This is set for every frame that passes the size check, including frames that are dropped
    // below.
    videoFlowing_.store(true);

    const uint8_t* picture = ReadFrameHeader(payload, length, &scratch_);
    FrameDecoder* decoder = parameters_.decoder.get();
    const bool extended = scratch_.extended != 0;
    // The width compared is the one from the last extended header, because partial headers do not
    // write it. A frame is also dropped when StopStream has removed the decoder, or while a key
    // picture is still awaited.
    if (picture == nullptr || scratch_.width != parameters_.width || decoder == nullptr ||
        (parameters_.awaitingFirstFrame && !extended)) {
        acknowledger_.AcknowledgeFrame();
        return 0;
    }

    if (extended) {
        // The first extended header ends the wait, so partial pictures are decoded from then on.
        parameters_.awaitingFirstFrame = false;
        const int height = DecoderHeight(scratch_.height);
        // A new quality sets the decoder up again. So does a key picture of another height than
        // the decoder has: its planes would not hold the picture the header describes.
        if (scratch_.quality != parameters_.quality || height != decoder->Height()) {
            parameters_.quality = scratch_.quality;
            decoder->Configure(scratch_.width, height, scratch_.quality);
        }
    }

    // Acknowledged before decoding, so that the unit can send the next frame meanwhile.
    acknowledger_.AcknowledgeFrame();
    // This cannot underflow, since ReadFrameHeader checked that the form fits. For example, a
    // 1000-byte payload with a 33-byte extended version 3 header leaves 967 bytes of picture.
    const size_t pictureLength = length - static_cast<size_t>(picture - payload);
    decoder->Decode(extended, scratch_.quality, FrameDecoder::kMode, picture, pictureLength);
    // The presenter gets the header's height (for example 120), not the decoder's 128.
    presenter_.PresentPicture(*decoder, scratch_.width, scratch_.height);
    return 1;
}

void FramePath::StartStream(int camera, int port, int width, int height, int quality, int luma,
                            int chroma) {
    std::lock_guard lock(frameLock_);
    // Until an extended header arrives, OnLiveVideo acknowledges and drops every frame.
    parameters_.awaitingFirstFrame = true;
    parameters_.camera = camera;
    parameters_.port = port;
    parameters_.width = width;
    parameters_.height = height;
    parameters_.quality = quality;
    parameters_.luma = luma;
    parameters_.chroma = chroma;
    // The old decoder is deleted while the frame lock is held, so no frame is decoding into it at
    // that moment.
    parameters_.decoder = std::make_unique<FrameDecoder>();
    parameters_.decoder->Configure(width, DecoderHeight(height), quality);
}

void FramePath::StopStream() {
    std::lock_guard lock(frameLock_);
    // The decoder becomes null and awaitingFirstFrame false. Later frames are acknowledged and
    // dropped by the missing-decoder test.
    parameters_ = LiveViewParameters{};
}

// The job holds pointers into the decoder's plane buffer, which Configure and Release replace.
ConvertJob MakeConvertJob(const FrameDecoder& decoder, int width, int height, uint8_t* output,
                          int outputStride) {
    ConvertJob job;
    job.width = width;
    job.height = height;
    job.lumaStride = decoder.LumaStride();
    job.chromaStride = decoder.ChromaStride();
    job.outputStride = outputStride;
    job.output = output;
    job.y = decoder.Y();
    job.cb = decoder.Cb();
    job.cr = decoder.Cr();
    return job;
}

}  // namespace tarn::video
