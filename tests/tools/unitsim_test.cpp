// tarn-unitsim and tarnview-cli end to end on 127.0.0.1: the handshake, live video through each
// header version, partial pictures, a camera switch, a camera-control session, authentication,
// each fault the simulator plays, and bytes a unit must survive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "tests/tools/unitsim_process.h"
#include "video/frame_path.h"

namespace tarn::test {
namespace {

const std::string kBuild = TARN_BUILD_DIR;
// Every snapshot reads a settings file of the build folder, never the user's own.
const std::string kNoSettings = "--config " + kBuild + "/unitsim_test_no_settings.xml";

// A world of four flat quadrants: red, green / blue, yellow. The view shows the whole world at
// zoom 1, so a correct picture has these colours in its four quadrants (apart from the captions
// and the ball).
struct Rgb {
    int r, g, b;
};
constexpr Rgb kQuadrants[4] = {{200, 40, 40}, {40, 180, 60}, {40, 60, 200}, {220, 210, 50}};

const std::string& QuadrantSource() {
    static const std::string path = [] {
        // ctest runs tests as separate processes at once: each writes its own copy and renames
        // it into place, so no simulator ever reads a half-written file.
        const std::string p = kBuild + "/unitsim_test_quadrants.ppm";
        const std::string part = p + "." + std::to_string(getpid());
        {
            std::ofstream out(part, std::ios::binary);
            out << "P6\n# four quadrants\n960 720\n255\n";
            for (int y = 0; y < 720; ++y) {
                for (int x = 0; x < 960; ++x) {
                    const Rgb& c = kQuadrants[(y >= 360 ? 2 : 0) + (x >= 480 ? 1 : 0)];
                    out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
                }
            }
        }
        std::rename(part.c_str(), p.c_str());
        return p;
    }();
    return path;
}

// The share of the pixels of a region that are close to a colour.
double Share(const PpmPicture& p, int x0, int y0, int x1, int y1, const Rgb& c) {
    int near = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const unsigned char* px = p.At(x, y);
            ++all;
            near += std::abs(px[0] - c.r) < 28 && std::abs(px[1] - c.g) < 28 && std::abs(px[2] - c.b) < 28;
        }
    }
    return all == 0 ? 0 : static_cast<double>(near) / all;
}

// The picture shows the four quadrants where they belong.
void ExpectQuadrants(const std::string& path, int width, int height) {
    PpmPicture p;
    ASSERT_TRUE(ReadPpmFile(path, p)) << path;
    ASSERT_EQ(p.width, width);
    ASSERT_EQ(p.height, height);
    // Ten pixels off the middle lines, where the colours meet and the coding blurs them.
    const int hw = width / 2 - 10, hh = height / 2 - 10;
    for (int q = 0; q < 4; ++q) {
        const int x0 = q % 2 == 0 ? 0 : width - hw;
        const int y0 = q / 2 == 0 ? 0 : height - hh;
        EXPECT_GT(Share(p, x0, y0, x0 + hw, y0 + hh, kQuadrants[q]), 0.75)
            << "quadrant " << q << " of " << path;
    }
}

CliResult Cli(const std::string& arguments, const std::string& input = {}) {
    return RunProgram(TARNVIEW_CLI, arguments, input);
}

CliResult Snapshot(const UnitSimProcess& sim, const std::string& arguments, const std::string& file) {
    return Cli("snapshot 127.0.0.1 " + sim.Ports() + " " + kNoSettings + " " + arguments + " -o " + file);
}

std::string Output(const std::string& name) { return kBuild + "/unitsim_test_" + name; }

TEST(UnitSim, InfoShowsTheConfiguredUnitAndStopsCleanlyOnSigterm) {
    UnitSimProcess sim({"--name", "Test Unit", "--cameras", "3"});
    ASSERT_TRUE(sim.Started());
    // Several viewers at once: each gets the whole answer.
    CliResult results[3];
    std::thread viewers[3];
    for (int i = 0; i < 3; ++i) {
        viewers[i] = std::thread([&, i] { results[i] = Cli("info 127.0.0.1 --data-port " + std::to_string(sim.DataPort())); });
    }
    for (auto& t : viewers) t.join();
    for (const auto& r : results) {
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "System: Test Unit\nVersion: 0x0302\nCameras: 3\n"
                         "Camera 0: Front Gate\nCamera 1: Yard\nCamera 2: Loading Dock\n");
    }
    EXPECT_EQ(sim.Stop(), 0);

    const CliResult bad = RunProgram(TARN_UNITSIM, "--faults junk,bogus");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out,
              "tarn-unitsim: unknown or malformed fault \"bogus\" (see tarn-unitsim --help)\n");
}

// Versions 3 to 6 stream video the viewer shows. Versions 1 and 2 reach the frame path only as
// partial pictures or as 640 x 496 key pictures, so every frame is acknowledged and dropped.
class UnitSimHeaderVersion : public testing::TestWithParam<int> {};

TEST_P(UnitSimHeaderVersion, SnapshotShowsThePictureOrSaysWhyNot) {
    const int version = GetParam();
    UnitSimProcess sim({"--header-version", std::to_string(version), "--fps", "200", "--source",
                        QuadrantSource()});
    ASSERT_TRUE(sim.Started());
    const std::string file = Output("version" + std::to_string(version) + ".ppm");
    std::remove(file.c_str());
    const auto started = std::chrono::steady_clock::now();
    // A time-out far above what the command needs, so that a loaded machine cannot fail the
    // pictures' case and the other case's early end stays plain to see.
    const CliResult r = Snapshot(sim, "--frames 3 --timeout 10", file);
    if (version >= 3) {
        EXPECT_EQ(r.status, 0) << r.out;
        ExpectQuadrants(file, 214, 160);
    } else {
        // The unit went on sending (each dropped frame was acknowledged), and the command says
        // why nothing shows after a few frames instead of waiting for its whole time-out.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "tarnview-cli: the unit sends frames with header version " +
                             std::to_string(version) +
                             ", which never carry a picture the viewer can show (5 frames "
                             "received; versions 3 to 6 can)\n");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, UnitSimHeaderVersion, testing::Values(1, 2, 3, 4, 5, 6));

TEST(UnitSim, FullViewSizeAndPartialPicturesDecodeToTheRightPicture) {
    // One key picture, then only partial pictures.
    UnitSimProcess sim({"--fps", "200", "--gop", "100000", "--source", QuadrantSource()});
    ASSERT_TRUE(sim.Started());
    const std::string file = Output("partial.ppm");
    const CliResult r = Snapshot(sim, "--size 320x240 --frames 25", file);
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectQuadrants(file, 320, 240);
}

TEST(UnitSim, PicturesFromAFolderOfPpmFilesAndUnusableSourcesRefused) {
    const std::string folder = Output("source_folder");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(QuadrantSource(), folder + "/a.ppm");
    std::ofstream(folder + "/notes.txt") << "not a picture";  // only .ppm files are read
    {
        UnitSimProcess sim({"--fps", "200", "--source", folder});
        ASSERT_TRUE(sim.Started());
        const std::string file = Output("folder.ppm");
        const CliResult r = Snapshot(sim, "--frames 2", file);
        EXPECT_EQ(r.status, 0) << r.out;
        ExpectQuadrants(file, 214, 160);
    }
    const std::string text = folder + "/notes.txt";
    const struct {
        std::string source, error;
    } bad[] = {
        {folder + "/missing", "tarn-unitsim: cannot find " + folder + "/missing\n"},
        {text, "tarn-unitsim: " + text + " is not a binary PPM with samples up to 255\n"},
        {Output("empty_folder"), "tarn-unitsim: no .ppm file in " + Output("empty_folder") + "\n"},
    };
    std::filesystem::create_directories(Output("empty_folder"));
    for (const auto& b : bad) {
        const CliResult r = RunProgram(TARN_UNITSIM, "--data-port 0 --live-port 0 --source " + b.source);
        EXPECT_EQ(r.status, 1) << b.source;
        EXPECT_EQ(r.out, b.error);
    }
}

std::string AddRequest(int camera) {
    return "<LiveReq><Command>Add</Command><Camera>" + std::to_string(camera) +
           "</Camera><Width>214</Width><Height>160</Height><Qual>70</Qual><Luma>100</Luma>"
           "<Chroma>100</Chroma></LiveReq>";
}

video::FrameHeaderScratch HeaderOf(const std::string& frame) {
    video::FrameHeaderScratch s;
    s.extended = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data()) + 11;
    EXPECT_NE(video::ReadFrameHeader(bytes, frame.size() - 11, &s), nullptr);
    return s;
}

TEST(UnitSim, EachFrameWaitsForItsAcknowledgementKeyPicturesEveryGopPartialOnesBetween) {
    UnitSimProcess sim({"--fps", "200", "--gop", "4", "--header-version", "5"});
    ASSERT_TRUE(sim.Started());
    RawViewer viewer(sim.LivePort());
    ASSERT_TRUE(viewer.Connected());
    ASSERT_TRUE(viewer.Send(AddRequest(0)));
    // The unit waits for each frame's acknowledgement before it sends the next.
    std::string frame;
    ASSERT_TRUE(viewer.Next(frame));
    ASSERT_EQ(frame.rfind("<CamInfo>", 0), 0u) << frame;
    ASSERT_TRUE(viewer.Next(frame));
    ASSERT_EQ(frame.rfind("<LiveVideo>", 0), 0u);
    const std::string first = frame;
    EXPECT_FALSE(viewer.Next(frame, 300));
    ASSERT_TRUE(viewer.Send("</Ack>"));
    size_t keySize = 0;
    for (int i = 0; i < 9; ++i) {
        if (i == 0) {
            frame = first;
        } else {
            ASSERT_TRUE(viewer.NextWith("<LiveVideo>", frame)) << i;
        }
        const auto h = HeaderOf(frame);
        EXPECT_EQ(h.extended != 0, i % 4 == 0) << i;
        if (i == 0) {
            EXPECT_EQ(h.width, 214);
            EXPECT_EQ(h.height, 160);
            EXPECT_EQ(h.quality, 70);
            keySize = frame.size();
        } else if (i % 4 != 0) {
            EXPECT_LT(frame.size() * 2, keySize) << "partial picture " << i << " codes most macroblocks";
        }
    }
}

TEST(UnitSim, CameraSwitchStartsTheOtherCameraWithAKeyPictureAndItsStatus) {
    UnitSimProcess sim({"--fps", "200", "--ptz", "1"});
    ASSERT_TRUE(sim.Started());
    RawViewer viewer(sim.LivePort());
    ASSERT_TRUE(viewer.Send(AddRequest(0)));
    std::string message;
    ASSERT_TRUE(viewer.NextWith("<CamInfo>", message));
    EXPECT_NE(message.find("<Camera>0</Camera>"), std::string::npos) << message;
    EXPECT_EQ(message.find("<Type>"), std::string::npos) << message;
    ASSERT_TRUE(viewer.NextWith("<LiveVideo>", message));
    EXPECT_EQ(HeaderOf(message).channel, 0);

    ASSERT_TRUE(viewer.Send("<LiveReq><Command>Rem</Command><Camera>0</Camera></LiveReq>"));
    // Asked for 120 lines, the unit sends 128.
    std::string add = AddRequest(1);
    add.replace(add.find("<Height>160"), 11, "<Height>120");
    ASSERT_TRUE(viewer.Send(add));
    ASSERT_TRUE(viewer.NextWith("<CamInfo>", message));
    EXPECT_NE(message.find("<Camera>1</Camera>"), std::string::npos) << message;
    EXPECT_NE(message.find("<Type>"), std::string::npos) << message;
    ASSERT_TRUE(viewer.NextWith("<LiveVideo>", message));
    const auto h = HeaderOf(message);
    EXPECT_EQ(h.channel, 1);
    EXPECT_TRUE(h.extended);
    EXPECT_EQ(h.height, 128);

    // After Rem nothing more comes.
    ASSERT_TRUE(viewer.Send("<LiveReq><Command>Rem</Command><Camera>1</Camera></LiveReq>"));
    while (viewer.Next(message, 300)) {
        if (message.rfind("<LiveVideo>", 0) == 0) viewer.Send("</Ack>");
    }
    EXPECT_FALSE(viewer.Next(message, 300));
}

std::string SessionStart(int camera) {
    return "<CamCtrl><Command Name = \"Session\"><Action>Start</Action><Camera>" +
           std::to_string(camera) + "</Camera></Command></CamCtrl>";
}

std::string Movement(int session, const std::string& name, bool start, int speed) {
    return "<CamCtrl><Command Name = \"" + name + "\"><SessionID>" + std::to_string(session) +
           "</SessionID><Action>" + (start ? "Start" : "Stop") + "</Action><Speed>" +
           std::to_string(speed) + "</Speed></Command></CamCtrl>";
}

int SessionIdOf(const std::string& event) {
    const size_t at = event.find("<SessionID>");
    return at == std::string::npos ? -1 : std::atoi(event.c_str() + at + 11);
}

TEST(UnitSim, CameraControlSessionHasOneHolderMovesTheViewAndEndsWhenIdle) {
    UnitSimProcess sim({"--fps", "100", "--ptz", "1", "--session-idle", "1", "--source", QuadrantSource()});
    ASSERT_TRUE(sim.Started());
    RawViewer a(sim.LivePort()), b(sim.LivePort());
    std::string event;

    ASSERT_TRUE(a.Send(SessionStart(0)));  // camera 0 cannot be steered
    ASSERT_TRUE(a.NextWith("<CamCtrlEvent", event));
    EXPECT_NE(event.find("Name = \"BeginSessionFailure\""), std::string::npos) << event;

    ASSERT_TRUE(a.Send(SessionStart(1)));
    ASSERT_TRUE(a.NextWith("<CamCtrlEvent", event));
    EXPECT_NE(event.find("Name = \"BeginSessionSuccess\""), std::string::npos) << event;
    const int session = SessionIdOf(event);
    EXPECT_GT(session, 0);

    ASSERT_TRUE(b.Send(SessionStart(1)));  // one holder per camera
    ASSERT_TRUE(b.NextWith("<CamCtrlEvent", event));
    EXPECT_NE(event.find("Name = \"BeginSessionFailure\""), std::string::npos) << event;

    // Zoom in for half a second, then pan right to the edge: the view shows the right half of the
    // world (green over yellow) and no longer the left half.
    ASSERT_TRUE(a.Send(Movement(session, "ZoomIn", true, 0)));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_TRUE(a.Send(Movement(session, "ZoomIn", false, 0)));
    ASSERT_TRUE(a.Send(Movement(session, "PanRight", true, 24)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the edge stops it
    ASSERT_TRUE(a.Send(Movement(session, "PanRight", false, 24)));
    const std::string file = Output("ptz.ppm");
    const CliResult r = Snapshot(sim, "--camera 1", file);
    ASSERT_EQ(r.status, 0) << r.out;
    PpmPicture p;
    ASSERT_TRUE(ReadPpmFile(file, p));
    // (The ball, larger now, may cover part of either band.)
    EXPECT_GT(Share(p, 0, 20, 214, 70, kQuadrants[1]), 0.5);    // green across the top
    EXPECT_GT(Share(p, 0, 90, 214, 140, kQuadrants[3]), 0.5);   // yellow across the bottom
    EXPECT_LT(Share(p, 0, 0, 214, 160, kQuadrants[0]), 0.01);   // no red
    EXPECT_LT(Share(p, 0, 0, 214, 160, kQuadrants[2]), 0.01);   // no blue

    // Stop ends the session: the camera is free for the other viewer, whose idle session then
    // ends with an event.
    ASSERT_TRUE(a.Send("<CamCtrl><Command Name = \"Session\"><Action>Stop</Action><SessionID>" +
                       std::to_string(session) + "</SessionID></Command></CamCtrl>"));
    ASSERT_TRUE(a.Send(SessionStart(0)));  // its answer means the unit has handled the Stop
    ASSERT_TRUE(a.NextWith("<CamCtrlEvent", event));
    ASSERT_TRUE(b.Send(SessionStart(1)));
    ASSERT_TRUE(b.NextWith("<CamCtrlEvent", event));
    EXPECT_NE(event.find("Name = \"BeginSessionSuccess\""), std::string::npos) << event;
    const int second = SessionIdOf(event);
    EXPECT_NE(second, session);
    ASSERT_TRUE(b.NextWith("<CamCtrlEvent", event, 4000));
    EXPECT_NE(event.find("Name = \"SessionTerminated\""), std::string::npos) << event;
    EXPECT_EQ(SessionIdOf(event), second);
}

// What snapshot says when the unit hangs up right after the live request.
constexpr const char* kDroppedAfterRequest =
    "right after the live request; a unit does this when the login does not match (see "
    "tarnview-cli security show)";

TEST(UnitSim, StreamNeedsTheConfiguredAuthentication) {
    const std::string config = Output("auth.xml");
    std::remove(config.c_str());
    const CliResult set = Cli("security set-advanced alice HQ --config " + config, "s3cret:x");
    ASSERT_EQ(set.status, 0) << set.out;

    UnitSimProcess good({"--fps", "100", "--auth", "alice:HQ:s3cret:x"});
    UnitSimProcess wrong({"--fps", "100", "--auth", "alice:HQ:other"});
    ASSERT_TRUE(good.Started());
    ASSERT_TRUE(wrong.Started());
    const std::string file = Output("auth.ppm");
    CliResult r = Cli("snapshot 127.0.0.1 " + good.Ports() + " --config " + config + " -o " + file);
    EXPECT_EQ(r.status, 0) << r.out;
    r = Cli("snapshot 127.0.0.1 " + wrong.Ports() + " --config " + config + " -o " + file);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find(kDroppedAfterRequest), std::string::npos) << r.out;
    // No settings: the viewer sends the text of an empty advanced setting, which does not match.
    r = Snapshot(good, "", file);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find(kDroppedAfterRequest), std::string::npos) << r.out;
}

// Each fault, with info and snapshot against it: the viewer's side recovers, or fails with a
// one-line message that names what failed, and never waits past its time-out.
struct FaultCase {
    const char* faults;
    const char* snapshotArguments;
    bool infoSucceeds;
    const char* snapshotError;  // nullptr: the snapshot succeeds
    bool writesLast = false;    // a failed snapshot still writes the last picture it got
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.faults; }

class UnitSimFault : public testing::TestWithParam<FaultCase> {};

TEST_P(UnitSimFault, ViewerRecoversOrSaysWhatFailed) {
    const FaultCase& c = GetParam();
    UnitSimProcess sim({"--fps", "100", "--faults", c.faults, "--source", QuadrantSource()});
    ASSERT_TRUE(sim.Started());
    const auto started = std::chrono::steady_clock::now();
    const CliResult info = Cli("info 127.0.0.1 --timeout 2 --data-port " + std::to_string(sim.DataPort()));
    EXPECT_EQ(info.status == 0, c.infoSucceeds) << info.out;
    if (c.infoSucceeds) {
        EXPECT_EQ(info.out.rfind("System: Tarn Simulator\n", 0), 0u) << info.out;
    }

    const std::string file = Output(std::string("fault_") + c.faults + ".ppm");
    std::remove(file.c_str());
    const CliResult snap = Snapshot(sim, c.snapshotArguments, file);
    if (c.snapshotError == nullptr) {
        EXPECT_EQ(snap.status, 0) << snap.out;
        ExpectQuadrants(file, 214, 160);
    } else {
        EXPECT_NE(snap.status, 0);
        EXPECT_EQ(snap.out.rfind("tarnview-cli: ", 0), 0u) << snap.out;
        EXPECT_NE(snap.out.find(c.snapshotError), std::string::npos) << snap.out;
        EXPECT_EQ(std::count(snap.out.begin(), snap.out.end(), '\n'), 1) << snap.out;
        if (c.writesLast) {
            EXPECT_NE(snap.out.find("; the last is written to " + file), std::string::npos)
                << snap.out;
            ExpectQuadrants(file, 214, 160);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file));
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(9));
    EXPECT_EQ(sim.Stop(), 0);  // still running, and ends cleanly
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnitSimFault,
    testing::Values(
        FaultCase{"drop-after=2", "--frames 5 --timeout 3", true,
                  "lost after 2 frames (2 pictures)", true},
        FaultCase{"silence=1", "--frames 3 --timeout 4", true, nullptr},
        FaultCase{"silence=3", "--frames 2 --timeout 1", true, "only 1 of 2 pictures within 1 s",
                  true},
        FaultCase{"junk", "--frames 5", true, nullptr},
        FaultCase{"pieces", "--frames 3", true, nullptr},
        FaultCase{"overlong", "--frames 2", true, nullptr},
        FaultCase{"oversize", "--frames 2", true, nullptr},
        FaultCase{"wrong-type", "", true, nullptr},
        FaultCase{"no-answer", "--timeout 1", false, "failed: no unit information"},
        FaultCase{"refuse-data", "", false, "error 10061"}),
    [](const testing::TestParamInfo<FaultCase>& row) {
        std::string name;
        for (const char* p = row.param.faults; *p != '\0'; ++p) name += std::isalnum(*p) ? *p : '_';
        return name;
    });

// A unit that floods frames and never reads fills the socket's buffers with acknowledgements
// until the viewer's sends block: every command still ends within its --timeout, and says why.
TEST(UnitSim, AUnitThatStopsReadingCannotHoldACommandPastItsTimeout) {
    UnitSimProcess sim({"--faults", "flood-no-read"});
    ASSERT_TRUE(sim.Started());
    struct Case {
        std::string arguments;
        int timeout;
        const char* message;  // the whole run's one line contains one of these
        const char* orMessage;
    };
    const Case cases[] = {
        {"info 127.0.0.1 --data-port " + std::to_string(sim.DataPort()), 2, "System: ", "System: "},
        {"snapshot 127.0.0.1 " + sim.Ports() + " " + kNoSettings + " --frames 100000 -o " +
             Output("flood.ppm"),
         3, "the unit stopped reading", "pictures within 3 s"},
        {"snapshot 127.0.0.1 " + sim.Ports() + " " + kNoSettings + " --frames 100000 -o " +
             Output("flood.ppm"),
         8, "the unit stopped reading", "pictures within 8 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto started = std::chrono::steady_clock::now();
        const CliResult r = Cli(c.arguments + " --timeout " + std::to_string(c.timeout));
        const auto took = std::chrono::steady_clock::now() - started;
        // The program's own start and end (slow under a sanitizer) are all the slack there is.
        EXPECT_LT(took, std::chrono::seconds(c.timeout) + std::chrono::seconds(2));
        EXPECT_TRUE(r.out.find(c.message) != std::string::npos ||
                    r.out.find(c.orMessage) != std::string::npos)
            << r.out;
    }
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(UnitSim, BytesFromAViewerNeverStopTheUnit) {
    UnitSimProcess sim({"--fps", "200"});
    ASSERT_TRUE(sim.Started());
    {
        RawViewer live(sim.LivePort());
        live.SendBytes(std::string("<LiveMsg>\xff\xff\xff\x7f", 13));     // a length past any block
        live.SendBytes(std::string(70000, '<'));                         // a flood of "<"
        live.Send("<LiveReq><Command>Add</Command><Camera>99</Camera></LiveReq>");
        live.Send("<LiveReq><Command>Add</Command><Camera>0</Camera><Width>-5</Width><Height>99999</Height></LiveReq>");
        live.Send("<CamCtrl><Command Name = \"PanLeft\"><SessionID>12345</SessionID></Command></CamCtrl>");
        live.Send("<CamCtrl><Command Name = \"Session\"><Action>Start</Action><Camera>-7</Camera>");
        live.Send(std::string("<Live\0Req><<<>>>\"=\"", 19));
        live.Send("</Ack></Ack>");
        std::string message;
        while (live.Next(message, 300)) {
        }
        RawViewer data(sim.DataPort());
        data.SendBytes(std::string("<VSDMsg>\x30\0\0\0", 12) + std::string(20, '\xF5'));  // cut short
        data.SendBytes(std::string(5000, 'x'));
    }
    const CliResult info = Cli("info 127.0.0.1 --data-port " + std::to_string(sim.DataPort()));
    EXPECT_EQ(info.status, 0) << info.out;
    const CliResult snap = Snapshot(sim, "--frames 2", Output("after_bytes.ppm"));
    EXPECT_EQ(snap.status, 0) << snap.out;
    EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
}  // namespace tarn::test
