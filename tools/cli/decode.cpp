// tarnview-cli decode: runs saved <LiveVideo> payloads (the bytes after the tag: frame header and
// picture), one per file, through the viewer's frame path in order, as one stream, and writes the
// last picture decoded. The requested size defaults to the first key picture's header.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/picture_file.h"
#include "tools/cli/commands.h"
#include "video/frame_path.h"

namespace tarn::cli {

namespace {

constexpr std::string_view kUsage =
    "usage: tarnview-cli decode [--width W --height H] PAYLOAD... -o FILE\n"
    "Runs files that each hold one <LiveVideo> payload through the frame path in order and\n"
    "writes the final picture (.png, .ppm or .bmp). Frames of another width than W are dropped,\n"
    "as the viewer drops them; W and H default to the first key picture's.\n";

// Keeps the last picture presented, converted to 24-bit pixels.
class LastPicture : public video::FrameAcknowledger, public video::PicturePresenter {
public:
    void AcknowledgeFrame() override {}
    void PresentPicture(const video::FrameDecoder& decoder, int width, int height) override {
        width = std::min(width, decoder.Width());
        height = std::min(height, decoder.Height());
        width_ = width;
        height_ = height;
        // The conversion writes every pixel of the picture again: the buffer is grown (zeroed
        // then) when a larger picture comes, never cleared for each frame.
        const size_t bytes = static_cast<size_t>(width + 1) * (height + 1) * 3;
        if (pixels_.size() < bytes)
            pixels_.resize(bytes);
        video::ConvertToBgr24(
            video::MakeConvertJob(decoder, width, height, pixels_.data(), (width + 1) * 3));
    }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    bool Write(const std::string& path, std::string& error) const {
        return WritePicture(path, pixels_.data(), width_, height_, (width_ + 1) * 3, error);
    }

private:
    // One spare column and row: the conversion works in 2 x 2 blocks.
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};

// Payload files read a batch at a time into buffers sized to them and kept from batch to batch:
// the frames of a batch are then decoded one after another with no system call between them
// (reading and decoding file by file into one 64 KB buffer measured about 15% slower for 600
// frames), and a long sequence needs no more memory than one batch.
class PayloadBatch {
public:
    struct Payload {
        std::vector<uint8_t> bytes;  // its size only grows; the payload is the first `length`
        size_t length = 0;
    };

    // Reads files from names[first] on, until kMaxFiles of them or kMaxBytes were read. False,
    // with `failed` naming the file and errno set, when one cannot be opened or read (a folder,
    // say).
    bool Read(const std::vector<std::string>& names, size_t first, std::string& failed) {
        count_ = 0;
        size_t bytes = 0;
        for (size_t i = first; i < names.size() && count_ < kMaxFiles && bytes < kMaxBytes; ++i) {
            if (payloads_.size() == count_) payloads_.emplace_back();
            Payload& payload = payloads_[count_];
            if (!ReadFile(names[i], payload)) {
                failed = names[i];
                return false;
            }
            bytes += payload.length;
            ++count_;
        }
        return true;
    }
    size_t Size() const { return count_; }
    const Payload& operator[](size_t i) const { return payloads_[i]; }

private:
    static constexpr size_t kMaxFiles = 64;
    static constexpr size_t kMaxBytes = size_t{4} << 20;

    static bool ReadFile(const std::string& path, Payload& out) {
        out.length = 0;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        // Room for the whole file and one byte more, so that its end is seen without growing.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_size >= 0 &&
            out.bytes.size() <= static_cast<size_t>(info.st_size)) {
            out.bytes.resize(static_cast<size_t>(info.st_size) + 1);
        }
        if (out.bytes.empty()) out.bytes.resize(4096);
        for (;;) {
            if (out.length == out.bytes.size()) out.bytes.resize(2 * out.bytes.size());
            const ssize_t n =
                ::read(fd, out.bytes.data() + out.length, out.bytes.size() - out.length);
            if (n > 0) {
                out.length += static_cast<size_t>(n);
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                const int err = errno;
                ::close(fd);
                errno = err;
                return false;
            }
        }
        ::close(fd);
        return true;
    }

    std::vector<Payload> payloads_;
    size_t count_ = 0;
};

// Whether a payload is a key picture, and its header's size and quality if so.
bool KeyPicture(const PayloadBatch::Payload& p, video::FrameHeaderScratch& scratch) {
    scratch.extended = 0;
    return p.length < video::kMaxLiveVideoPayload &&
           video::ReadFrameHeader(p.bytes.data(), p.length, &scratch) != nullptr &&
           scratch.extended;
}

}  // namespace

int RunDecode(CommandLine& args) {
    if (args.Help()) return cmdline::PrintHelp(kUsage);
    if (args.Arguments().empty()) {
        return UsageFail("decode", "decode needs at least one payload file");
    }
    if (!args.Has("o")) return UsageFail("decode", "decode needs an output file (-o FILE)");
    const std::string output = args.Get("o");
    std::string error;
    switch (CheckPictureOutput(output, error)) {
        case OutputCheck::UnknownFormat: return UsageFail("decode", error);
        case OutputCheck::CannotWrite: return Fail(error);
        case OutputCheck::Ok: break;
    }

    // The frame path waits for a key picture and drops the frames before it unchanged, so those
    // are only read; the first key picture's header gives the stream's size unless --width and
    // --height do.
    const auto& names = args.Arguments();
    PayloadBatch batch;
    std::string failed;
    size_t first = 0;   // names[first] is the batch's first file
    size_t key = 0;     // the first key picture's place in the batch
    bool keyFound = false;
    video::FrameHeaderScratch scratch;
    for (; first < names.size(); first += batch.Size()) {
        if (!batch.Read(names, first, failed)) {
            return Fail("cannot read " + failed + ": " + std::strerror(errno));
        }
        for (key = 0; key < batch.Size(); ++key) {
            if (KeyPicture(batch[key], scratch)) {
                keyFound = true;
                break;
            }
        }
        if (keyFound) break;
    }
    int64_t width = keyFound ? scratch.width : 0;
    int64_t height = keyFound ? scratch.height : 0;
    const int64_t quality = keyFound ? scratch.quality : 50;
    if (!args.GetInt("width", width, 1, 1023, width) ||
        !args.GetInt("height", height, 1, 1023, height)) {
        return UsageFail("decode", args.Error());
    }
    if (width <= 0 || height <= 0) {
        return Fail("no payload has a key picture header; give --width and --height");
    }

    LastPicture picture;
    video::FramePath path(picture, picture);
    path.StartStream(0, 0, static_cast<int>(width), static_cast<int>(height),
                     static_cast<int>(quality), 100, 100);
    int decoded = 0;
    if (keyFound) {
        // The batch holding the key picture from it on, then the batches after it.
        for (size_t i = key; i < batch.Size(); ++i)
            decoded += path.OnLiveVideo(batch[i].bytes.data(), batch[i].length);
        for (first += batch.Size(); first < names.size(); first += batch.Size()) {
            if (!batch.Read(names, first, failed)) {
                return Fail("cannot read " + failed + ": " + std::strerror(errno));
            }
            for (size_t i = 0; i < batch.Size(); ++i)
                decoded += path.OnLiveVideo(batch[i].bytes.data(), batch[i].length);
        }
    }
    if (decoded == 0 || picture.Empty()) {
        return Fail("no frame could be decoded (" +
                    cmdline::Count(static_cast<int64_t>(names.size()), "payload") +
                    " of the wrong size, width or header, or no key picture first)");
    }
    if (!picture.Write(output, error)) return Fail(error);
    std::printf("decoded %d of %s, %lldx%lld\n", decoded,
                cmdline::Count(static_cast<int64_t>(names.size()), "frame").c_str(),
                static_cast<long long>(width), static_cast<long long>(height));
    return 0;
}

}  // namespace tarn::cli
