// What the simulated cameras see. Each camera looks at a world picture three times the size of
// the largest view (its own built-in scene, or pictures from PPM files), through a viewport that
// pan, tilt and zoom move. On top of the world goes a ball that moves, so that only part of each
// picture changes, and a caption with the camera's name and a clock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/unitsim/sim_options.h"

namespace tarn::unitsim {

// Where a camera looks: the centre of the view as a fraction of the world (0..1 each way) and
// the zoom (1 shows the whole world, up to kMaxZoom).
struct Viewport {
    double centreX = 0.5;
    double centreY = 0.5;
    double zoom = 1.0;
};

inline constexpr double kMaxZoom = 4.0;

// Keeps the viewport inside the world and the zoom within 1..kMaxZoom.
void ClampViewport(Viewport& view);

// An RGB picture, 3 bytes a pixel, red first, rows of 3 x width bytes.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Reads a binary PPM (P6, maximum value 255, comments allowed). False with `error` set otherwise.
bool ReadPpm(const std::string& path, RgbPicture& picture, std::string& error);

class Scene {
public:
    // The built-in scenes when `source` is empty; else the PPM file or the PPM files of the folder
    // (in name order). Null with `error` set when the source holds no readable picture.
    static std::unique_ptr<Scene> Make(const std::string& source, std::string& error);

    // Draws what `camera` sees at `seconds` (a steady clock) through `view` into `out`, resized to
    // width x height. `caption` is drawn top left, the wall-clock time bottom left.
    void Render(int camera, const std::string& caption, double seconds, const Viewport& view,
                int width, int height, RgbPicture& out);

private:
    Scene() = default;
    const RgbPicture& World(int camera, double seconds);

    std::mutex mutex_;                      // guards builtIn_ (worlds are made on first use)
    std::vector<std::unique_ptr<RgbPicture>> builtIn_;
    std::vector<RgbPicture> files_;
};

// `count` key pictures of camera 0's built-in scene, one thirtieth of a second apart, as
// `<LiveVideo>` payloads (header version 6) for a unit that replays them: a stream as fast as the
// viewer takes it, at no cost of encoding.
std::shared_ptr<const ReplayFrames> SceneKeyPictures(int width, int height, int quality, int count);

}  // namespace tarn::unitsim
