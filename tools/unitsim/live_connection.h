// One viewer on the live port: reads its requests (LiveReq Add and Rem, the frame acknowledgement,
// CamCtrl sessions and movements), streams the requested camera one frame per acknowledgement and
// no faster than the frame rate, key pictures first and every --gop frames with partial pictures
// of the changed macroblocks between them, and answers with CamInfo and CamCtrlEvent messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/envelope.h"
#include "tools/unitsim/encoder.h"
#include "tools/unitsim/scene.h"
#include "tools/unitsim/sim_options.h"

namespace tarn::unitsim {

class UnitServer;

class LiveConnection {
public:
    LiveConnection(UnitServer& server, int fd, uint64_t id);
    ~LiveConnection();
    LiveConnection(const LiveConnection&) = delete;
    LiveConnection& operator=(const LiveConnection&) = delete;

    // Serves until the viewer leaves, a fault or a refused stream ends the connection, or the
    // server stops.
    void Run();

private:
    bool HandleMessage(const uint8_t* payload, int32_t length);
    bool HandleLiveRequest(const std::u16string& command, int camera, int width, int height,
                           int quality, const std::u16string* authentication);
    bool HandleCameraControl(const std::u16string& name, const std::u16string& action, int camera,
                             int32_t sessionId, int speed);
    bool SendFrame();
    void Flood();
    bool SendXml(const std::u16string& text);
    bool SendPayload(const uint8_t* payload, size_t length);
    bool SendRaw(const uint8_t* data, size_t length);
    void BuildPicture(bool& key);
    void TakeFaults();  // the unit's faults changed: played from now on, counted afresh


    UnitServer& server_;
    int fd_;
    uint64_t id_;
    net::ReceiveBuffer receiver_;

    // The stream.
    bool streaming_ = false;
    int camera_ = 0;
    int width_ = 0;
    int height_ = 0;
    int quality_ = 0;
    uint64_t streamFrames_ = 0;  // frames of this stream (key picture interval)
    uint64_t frames_ = 0;        // frames since the faults last changed
    Faults faults_;              // the faults playing on this connection
    uint32_t faultsGeneration_ = 0;
    bool awaitingAck_ = false;
    double lastFrameAt_ = -1e9;
    double ackDeadline_ = 0;
    double resumeAt_ = 0;  // silence fault
    bool silenceDone_ = false;
    bool prologueDone_ = false;  // overlong and oversize faults
    size_t replayNext_ = 0;
    uint32_t junkRound_ = 0;

    std::unique_ptr<PictureEncoder> encoder_;
    RgbPicture rgb_;
    YCbCrPicture previous_;
    std::vector<bool> lumaCoded_, chromaCoded_;
    std::vector<uint8_t> picture_;
    std::vector<uint8_t> message_;
    std::vector<uint8_t> envelope_;
};

}  // namespace tarn::unitsim
