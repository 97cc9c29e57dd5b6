// tarnview-cli decode end to end: payload files made by the simulator's encoder go through the
// command, and the picture file it writes equals the frame path's own picture; damaged payloads
// give a picture or a clear failure, never a crash.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/video/test_pictures.h"
#include "tools/unitsim/encoder.h"
#include "video/frame_path.h"

namespace tarn::video {
namespace {

namespace fs = std::filesystem;

// Each test has a folder of its own: ctest runs the tests of this program at the same time.
fs::path TestDir() {
    return fs::path(TARN_BUILD_DIR) / "test_output" / "cli_decode" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(TestDir());
    const fs::path path = TestDir() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// Runs the command; returns its exit status (-1 when it did not exit normally, e.g. a crash).
// `messages`, when given, receives what it wrote to standard error.
int RunDecode(const std::string& arguments, std::string* messages = nullptr) {
    fs::create_directories(TestDir());
    const std::string errFile = (TestDir() / "stderr.txt").string();
    const std::string command =
        std::string(TARN_CLI) + " decode " + arguments + " >/dev/null 2>'" + errFile + "'";
    const int status = std::system(command.c_str());
    if (messages != nullptr) {
        std::ifstream in(errFile, std::ios::binary);
        messages->assign(std::istreambuf_iterator<char>(in), {});
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> ReadPpmPixels(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Stream {
    std::vector<std::vector<uint8_t>> payloads;
    Stream() {
        const int w = 214, h = 160;
        const unitsim::PictureEncoder encoder(60);
        const auto a = test::MakePicture(test::PictureKind::Scene, w, h, 1);
        const auto b = test::MakePicture(test::PictureKind::Noise, w, h, 2);
        const auto pa = unitsim::FromRgb(a.data(), w, h, w * 3);
        const auto pb = unitsim::FromRgb(b.data(), w, h, w * 3);
        std::vector<uint8_t> key, partial;
        encoder.EncodeKey(pa.View(), key);
        std::vector<bool> flags(140);
        for (size_t i = 0; i < flags.size(); ++i) flags[i] = i % 7 < 3;
        encoder.EncodePartial(pb.View(), flags, flags, partial);
        payloads.push_back(
            unitsim::MakeLiveVideoPayload(4, unitsim::MakeHeaderFields(true, w, h, 60), key));
        payloads.push_back(
            unitsim::MakeLiveVideoPayload(4, unitsim::MakeHeaderFields(false, w, h, 60), partial));
    }
};

struct Keep : FrameAcknowledger, PicturePresenter {
    std::vector<uint8_t> rgb;
    void AcknowledgeFrame() override {}
    void PresentPicture(const FrameDecoder& decoder, int width, int height) override {
        std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
        ConvertToBgr24(MakeConvertJob(decoder, width, height, bgr.data(), width * 3));
        rgb = bgr;
        for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
    }
};

TEST(CliDecode, WritesTheLastPictureOfTheStream) {
    const Stream stream;
    const std::string key = WriteFile("key.bin", stream.payloads[0]);
    const std::string partial = WriteFile("partial.bin", stream.payloads[1]);
    const std::string out = (TestDir() / "stream.ppm").string();
    ASSERT_EQ(RunDecode(key + " " + partial + " -o " + out), 0);

    Keep expected;
    FramePath path(expected, expected);
    path.StartStream(0, 0, 214, 160, 60, 100, 100);
    for (const auto& p : stream.payloads) ASSERT_EQ(path.OnLiveVideo(p.data(), p.size()), 1);
    int width = 0, height = 0;
    EXPECT_EQ(ReadPpmPixels(out, width, height), expected.rgb);
    EXPECT_EQ(width, 214);
    EXPECT_EQ(height, 160);

    // A requested width the stream does not have: every frame is dropped.
    EXPECT_NE(RunDecode("--width 320 --height 240 " + key + " -o " + out), 0);
    // A partial picture alone: nothing to build on.
    EXPECT_NE(RunDecode("--width 214 --height 160 " + partial + " -o " + out), 0);
    EXPECT_NE(RunDecode(key + " -o " + (TestDir() / "picture.xyz").string()), 0);
    EXPECT_NE(RunDecode(key), 0);
#ifdef TARN_HAVE_QT_GUI
    EXPECT_EQ(RunDecode(key + " " + partial + " -o " + (TestDir() / "stream.png").string()), 0);
    EXPECT_TRUE(fs::exists(TestDir() / "stream.png"));
#endif
}

// A long sequence is read a batch of files at a time: a partial picture before the first key
// picture changes nothing, the frames of the later batches are decoded too, and a file that
// cannot be read in a later batch still fails the command, naming it.
TEST(CliDecode, LongSequencesAcrossBatches) {
    const Stream stream;
    const std::string key = WriteFile("key.bin", stream.payloads[0]);
    const std::string partial = WriteFile("partial.bin", stream.payloads[1]);
    const std::string out = (TestDir() / "long.ppm").string();
    std::string files = partial + " " + key;
    for (int i = 0; i < 150; ++i) files += " " + partial;
    struct Case {
        std::string last;  // the sequence's last file, in the third batch
        size_t frames;     // the stream the picture must equal: the first `frames` payloads
    };
    for (const Case& c : {Case{partial, 2}, Case{key, 1}}) {
        ASSERT_EQ(RunDecode(files + " " + c.last + " -o " + out), 0);
        Keep expected;
        FramePath path(expected, expected);
        path.StartStream(0, 0, 214, 160, 60, 100, 100);
        for (size_t i = 0; i < c.frames; ++i)
            ASSERT_EQ(path.OnLiveVideo(stream.payloads[i].data(), stream.payloads[i].size()), 1);
        int width = 0, height = 0;
        EXPECT_EQ(ReadPpmPixels(out, width, height), expected.rgb) << c.frames;
    }

    const std::string missing = (TestDir() / "missing.bin").string();
    std::string messages;
    EXPECT_EQ(RunDecode(files + " " + missing + " " + partial + " -o " + out, &messages), 1);
    EXPECT_NE(messages.find("cannot read " + missing + ": No such file or directory"),
              std::string::npos)
        << messages;
}

// The output is checked before any work, and a file that cannot be written says why, with the
// system's reason: a wrong extension is a usage error (2), the rest failures (1).
TEST(CliDecode, OutputFilesThatCannotBeWrittenSayWhy) {
    const Stream stream;
    const std::string key = WriteFile("key.bin", stream.payloads[0]);
    const fs::path full = TestDir() / "full.ppm";
    fs::remove(full);
    fs::create_symlink("/dev/full", full);
    struct Case {
        std::string output;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {(TestDir() / "picture.xyz").string(), 2, "unknown picture format of "},
        {(TestDir() / "no" / "such" / "folder.ppm").string(), 1, ": No such file or directory"},
        {TestDir().string() + "/", 2, "unknown picture format"},
        {full.string(), 1, "cannot write " + full.string() + ": No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::string messages;
        EXPECT_EQ(RunDecode(key + " -o '" + c.output + "'", &messages), c.status);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        EXPECT_EQ(messages.rfind("tarnview-cli: ", 0), 0u) << messages;
    }
    std::string messages;
    EXPECT_EQ(RunDecode((TestDir() / "missing.bin").string() + " -o " + (TestDir() / "m.ppm").string(),
                        &messages),
              1);
    EXPECT_NE(messages.find("cannot read " + (TestDir() / "missing.bin").string() +
                            ": No such file or directory"),
              std::string::npos)
        << messages;
}

TEST(CliDecode, DamagedPayloadsNeverCrash) {
    const Stream stream;
    std::vector<std::vector<uint8_t>> damaged;
    auto cut = stream.payloads[0];
    cut.resize(cut.size() / 3);
    damaged.push_back(cut);
    auto flipped = stream.payloads[0];
    for (size_t i = 40; i < flipped.size(); i += 37) flipped[i] ^= 0x5A;
    damaged.push_back(flipped);
    auto badMap = stream.payloads[1];
    for (size_t i = 39; i < 60 && i < badMap.size(); ++i) badMap[i] = 0xFF;
    damaged.push_back(badMap);
    std::string files = WriteFile("good.bin", stream.payloads[0]);
    for (size_t i = 0; i < damaged.size(); ++i) {
        const std::string name = WriteFile("damaged" + std::to_string(i) + ".bin", damaged[i]);
        files += " " + name;
        const int status =
            RunDecode("--width 214 --height 160 " + name + " -o " + (TestDir() / "d.ppm").string());
        EXPECT_TRUE(status == 0 || status == 1) << "payload " << i << " status " << status;
    }
    EXPECT_EQ(RunDecode(files + " -o " + (TestDir() / "damaged.ppm").string()), 0);
}

}  // namespace
}  // namespace tarn::video
