// The simulator's configuration: what the unit is (name, cameras, which can pan, tilt and zoom),
// how it streams (header version, frame rate, quality, key picture interval, picture source),
// whom it serves (authentication) and which faults it plays, so that each fault is a test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarn::unitsim {

// Faults, each switched on by one word of --faults (comma-separated):
//   drop-after=N   close the live connection after N frames
//   silence=S      after the first frame (or the silence-after=N'th), send nothing for S seconds,
//                  then go on; once per live connection
//   away=S         after the unit's first frame (or its away-after=N'th), close both listening
//                  ports and every connection for S seconds, then listen again on the same ports;
//                  once
//   cycle=SEED     faults that change every few seconds on their own, drawn from SEED (see
//                  fault_cycle.h): drops, silences, pieces, junk and going away
//   junk           junk bytes between envelopes on the live connection
//   pieces         every envelope written in pieces of a few bytes
//   overlong       before the first frame, an envelope too long for any receive block
//   oversize       before the first frame, a <LiveVideo> payload of 128000 bytes
//   wrong-type     on the data port, a message of another type before the answer
//   no-answer      the data port accepts and reads but never answers
//   refuse-data    the data port refuses connections
//   flood-no-read  after the live request, frames as fast as the socket takes them and nothing
//                  read again: the viewer's acknowledgements fill the buffers until its sends
//                  block (a unit that streams but has stopped reading)
struct Faults {
    int dropAfterFrames = -1;
    int silenceSeconds = 0;
    int silenceAfterFrames = 1;
    int awaySeconds = 0;
    int awayAfterFrames = 1;
    bool cycle = false;
    uint32_t cycleSeed = 0;
    bool junk = false;
    bool pieces = false;
    bool overlong = false;
    bool oversize = false;
    bool wrongType = false;
    bool noAnswer = false;
    bool refuseData = false;
    bool floodNoRead = false;
};

// A fixed list of `<LiveVideo>` payloads to stream in a loop instead of encoding pictures (the
// benchmark's source: the unit's cost is then only the send).
using ReplayFrames = std::vector<std::vector<uint8_t>>;

struct SimOptions {
    std::string bind = "127.0.0.1";
    int dataPort = 5000;
    int livePort = 5001;
    std::string name = "Tarn Simulator";
    uint32_t version = 0x0302;
    int cameras = 4;
    std::vector<int> ptz;      // camera numbers (from 0) that can pan, tilt and zoom
    int headerVersion = 6;     // 1 to 6
    int fps = 15;              // at most this many frames a second; 0: as fast as acknowledged
    int quality = 0;           // 1 to 100 overrides the requested quality; 0 keeps it
    int gop = 30;              // a key picture every this many frames
    std::string source;        // a PPM file or a folder of them; empty: the built-in scenes
    bool auth = false;         // check the Authentication text of each Add
    std::string authUser, authDomain, authPassword;
    int sessionIdleSeconds = 30;  // a camera-control session without a message ends after this
    Faults faults;
    std::shared_ptr<const ReplayFrames> replay;  // not from the command line
    // Not from the command line: while streaming, the connection waits for the viewer without
    // sleeping, so that a unit on a processor of its own answers an acknowledgement at once
    // instead of after a wake-up (benchmarks measure the viewer, not the unit's wake-ups).
    bool busyWait = false;
};

// The most cameras a unit has: the handshake answer carries 16 names.
inline constexpr int kMaxSimCameras = 16;

enum class SimCommand { Serve, Help, Version };

// Parses the command line (argv[1..]) with the conventions all our programs share. False with
// `error` set on a usage error; `command` says whether to serve or print the help or version.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, SimCommand& command,
                     std::string& error);

// Parses a --faults list into `faults`.
bool ParseFaults(const std::string& list, Faults& faults, std::string& error);

extern const char* const kSimUsage;

}  // namespace tarn::unitsim
