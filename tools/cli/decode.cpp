// tarnview-cli decode: runs saved <LiveVideo> payloads (the bytes after the tag: frame header and
// picture), one per file, through the viewer's frame path in order, as one stream, and writes the
// last picture decoded. The requested size defaults to the first key picture's header.
#include <fcntl.h>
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

// The whole file; false with errno set when it cannot be opened or read (a folder, say).
bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            out.insert(out.end(), chunk, chunk + n);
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

    std::vector<std::vector<uint8_t>> payloads;
    for (const auto& name : args.Arguments()) {
        payloads.emplace_back();
        if (!ReadFile(name, payloads.back())) {
            return Fail("cannot read " + name + ": " + std::strerror(errno));
        }
    }

    // The size of the first key picture, unless given.
    int64_t width = 0, height = 0, quality = 50;
    for (const auto& p : payloads) {
        video::FrameHeaderScratch scratch;
        scratch.extended = 0;
        if (p.size() < video::kMaxLiveVideoPayload &&
            video::ReadFrameHeader(p.data(), p.size(), &scratch) != nullptr && scratch.extended) {
            width = scratch.width;
            height = scratch.height;
            quality = scratch.quality;
            break;
        }
    }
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
    for (const auto& p : payloads) decoded += path.OnLiveVideo(p.data(), p.size());
    if (decoded == 0 || picture.Empty()) {
        return Fail("no frame could be decoded (" +
                    cmdline::Count(static_cast<int64_t>(payloads.size()), "payload") +
                    " of the wrong size, width or header, or no key picture first)");
    }
    if (!picture.Write(output, error)) return Fail(error);
    std::printf("decoded %d of %s, %lldx%lld\n", decoded,
                cmdline::Count(static_cast<int64_t>(payloads.size()), "frame").c_str(),
                static_cast<long long>(width), static_cast<long long>(height));
    return 0;
}

}  // namespace tarn::cli
