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

// Reads whole payload files into one buffer that keeps its size between files, so a long
// sequence costs one buffer, not one per file.
class PayloadReader {
public:
    // The whole file at `path`; false with errno set when it cannot be opened or read (a folder,
    // say).
    bool Read(const std::string& path) {
        length_ = 0;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        if (buffer_.size() < kFirstSize) buffer_.resize(kFirstSize);
        for (;;) {
            if (length_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
            const ssize_t n = ::read(fd, buffer_.data() + length_, buffer_.size() - length_);
            if (n > 0) {
                length_ += static_cast<size_t>(n);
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
    const uint8_t* Data() const { return buffer_.data(); }
    size_t Length() const { return length_; }
    std::vector<uint8_t> Copy() const { return {buffer_.begin(), buffer_.begin() + length_}; }

private:
    static constexpr size_t kFirstSize = 65536;
    std::vector<uint8_t> buffer_;
    size_t length_ = 0;
};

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

    // The payloads are read one at a time as they are decoded. Only those before the first key
    // picture are held: its header gives the stream's size unless --width and --height do.
    const auto& names = args.Arguments();
    PayloadReader reader;
    std::vector<std::vector<uint8_t>> held;
    int64_t width = 0, height = 0, quality = 50;
    size_t next = 0;
    bool keyFound = false;
    while (next < names.size() && !keyFound) {
        if (!reader.Read(names[next])) {
            return Fail("cannot read " + names[next] + ": " + std::strerror(errno));
        }
        ++next;
        video::FrameHeaderScratch scratch;
        scratch.extended = 0;
        if (reader.Length() < video::kMaxLiveVideoPayload &&
            video::ReadFrameHeader(reader.Data(), reader.Length(), &scratch) != nullptr &&
            scratch.extended) {
            keyFound = true;
            width = scratch.width;
            height = scratch.height;
            quality = scratch.quality;
        } else {
            held.push_back(reader.Copy());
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
    for (const auto& p : held) decoded += path.OnLiveVideo(p.data(), p.size());
    // The key picture whose header was read, if one was found.
    if (keyFound) decoded += path.OnLiveVideo(reader.Data(), reader.Length());
    for (; next < names.size(); ++next) {
        if (!reader.Read(names[next])) {
            return Fail("cannot read " + names[next] + ": " + std::strerror(errno));
        }
        decoded += path.OnLiveVideo(reader.Data(), reader.Length());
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
