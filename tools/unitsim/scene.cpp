// The built-in worlds (sky, sun, houses with windows, a tiled yard and the camera's number, each
// camera in its own colours), PPM worlds, and the viewport sampling with the moving ball and the
// captions drawn on top.
#include "tools/unitsim/scene.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/unitsim/bitmap_font.h"
#include "tools/unitsim/encoder.h"

namespace tarn::unitsim {

namespace {

// Built-in worlds are 960 x 720; a view samples a region of this size divided by the zoom.
constexpr int kWorldWidth = 960;
constexpr int kWorldHeight = 720;
constexpr int kMaxPpmSide = 4096;

// Clips to the picture; x1 and y1 are exclusive, so an empty or wholly outside rectangle draws
// nothing.
void FillRect(RgbPicture& p, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, p.width);
    y1 = std::min(y1, p.height);
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = p.rgb.data() + static_cast<size_t>(y) * p.width * 3;
        for (int x = x0; x < x1; ++x) {
            row[3 * x] = r;
            row[3 * x + 1] = g;
            row[3 * x + 2] = b;
        }
    }
}

// Fills each row whose centre lies inside the circle, its span rounded to whole pixels and
// clipped, so a circle over an edge is cut there.
void FillCircle(uint8_t* rgb, int width, int height, double cx, double cy, double radius,
                const uint8_t colour[3]) {
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius)));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(cy + radius)));
    for (int y = y0; y <= y1; ++y) {
        const double dy = y + 0.5 - cy;
        const double half = radius * radius - dy * dy;
        // Rows beyond the radius are skipped.
        if (half < 0) continue;
        const double w = std::sqrt(half);
        const int x0 = std::max(0, static_cast<int>(std::lround(cx - w)));
        const int x1 = std::min(width - 1, static_cast<int>(std::lround(cx + w)));
        for (int x = x0; x <= x1; ++x) {
            uint8_t* p = rgb + (static_cast<size_t>(y) * width + x) * 3;
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
        }
    }
}

// A small linear congruential generator: the same houses for the same camera every run.
struct Lcg {
    uint32_t state;
    uint32_t Next(uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        // The low 8 bits of the state are dropped before the reduction; Next(3) gives 0, 1 or 2.
        return (state >> 8) % bound;
    }
};

std::unique_ptr<RgbPicture> MakeWorld(int camera) {
    auto w = std::make_unique<RgbPicture>();
    w->width = kWorldWidth;
    w->height = kWorldHeight;
    w->rgb.assign(static_cast<size_t>(kWorldWidth) * kWorldHeight * 3, 0);
    // Seeded from the camera number, so each camera gets the same houses every run and different
    // houses from the others.
    Lcg rng{static_cast<uint32_t>(camera) * 7919u + 17u};
    // Each camera its own sky: the hue turns with the camera number.
    const double hue = camera * 0.9;
    const auto tone = [&](double phase) {
        // tone ranges from 60 to 180 and shifts with the camera's hue.
        return static_cast<int>(120 + 60 * std::sin(hue + phase));
    };
    // The horizon is at row 432 of 720; the sky blends from the camera's tones at the top to a
    // pale colour at the horizon.
    const int horizon = kWorldHeight * 3 / 5;
    for (int y = 0; y < horizon; ++y) {
        const double t = static_cast<double>(y) / horizon;
        FillRect(*w, 0, y, kWorldWidth, y + 1, static_cast<uint8_t>(tone(0) * (1 - t) + 200 * t),
                 static_cast<uint8_t>(tone(2.1) * (1 - t) + 210 * t),
                 static_cast<uint8_t>(std::min(255.0, tone(4.2) + 100 * (1 - t) + 30 * t)));
    }
    // The yard: tiles in two greens or greys.
    for (int y = horizon; y < kWorldHeight; y += 40) {
        for (int x = 0; x < kWorldWidth; x += 40) {
            // Neighbouring 40-pixel tiles alternate dark and light, a checkerboard.
            const bool dark = ((x / 40) + (y / 40)) % 2 == 0;
            const uint8_t base = static_cast<uint8_t>(dark ? 70 : 95);
            // The green lift depends on the camera: (camera * 7) % 40, so camera 3 adds 21 and a
            // dark tile gets green 121.
            FillRect(*w, x, y, x + 40, y + 40, base, static_cast<uint8_t>(base + 30 + camera * 7 % 40),
                     static_cast<uint8_t>(base - 20));
        }
    }
    const uint8_t sun[3] = {255, 220, 90};
    // The sun moves 90 pixels right per camera and repeats every 8 cameras: camera 9 puts it at x
    // 210.
    FillCircle(w->rgb.data(), w->width, w->height, 120.0 + 90 * (camera % 8), 90, 45, sun);
    // Houses with lit and dark windows.
    for (int i = 0; i < 7; ++i) {
        const int hw = 80 + static_cast<int>(rng.Next(90));
        const int hh = 100 + static_cast<int>(rng.Next(180));
        // Each house starts in its own seventh of the width, up to 39 pixels in, stands on the
        // horizon and reaches 10 rows below it, so the yard overlaps its base.
        const int hx = i * kWorldWidth / 7 + static_cast<int>(rng.Next(40));
        const int hy = horizon - hh;
        const uint8_t r = static_cast<uint8_t>(90 + rng.Next(140));
        const uint8_t g = static_cast<uint8_t>(60 + rng.Next(120));
        const uint8_t b = static_cast<uint8_t>(50 + rng.Next(100));
        FillRect(*w, hx, hy, hx + hw, horizon + 10, r, g, b);
        // Window rows repeat every 34 pixels and columns every 28, all kept inside the house and
        // above the horizon; about two in three are lit.
        for (int wy = hy + 14; wy + 18 < horizon; wy += 34) {
            for (int wx = hx + 12; wx + 16 < hx + hw; wx += 28) {
                const bool lit = rng.Next(3) != 0;
                FillRect(*w, wx, wy, wx + 16, wy + 18, lit ? 250 : 40, lit ? 230 : 50, lit ? 140 : 70);
            }
        }
    }
    // The camera's number as the viewer and tarnview-cli count cameras (from 0), large, on the
    // yard: pan and zoom move it like anything else.
    const std::string label = "CAM " + std::to_string(camera);
    const uint8_t fg[3] = {250, 250, 250};
    const uint8_t bg[3] = {30, 40, 90};
    // Drawn into the world itself, so it pans and zooms with the view.
    DrawText(w->rgb.data(), w->width, w->height, w->width * 3, 330, horizon + 90, 12, label, fg, bg);
    return w;
}

bool HasPpmExtension(const std::string& name) {
    // Matches only ".ppm" or ".PPM"; a name of just ".ppm" fails the length test.
    return name.size() > 4 && (name.compare(name.size() - 4, 4, ".ppm") == 0 ||
                               name.compare(name.size() - 4, 4, ".PPM") == 0);
}

}  // namespace

void ClampViewport(Viewport& v) {
    // The zoom is held to 1..kMaxZoom and the centre so that the visible region stays inside the
    // world: at zoom 2, half is 0.25, so a centre of 0.1 becomes 0.25.
    v.zoom = std::clamp(v.zoom, 1.0, kMaxZoom);
    const double half = 0.5 / v.zoom;
    v.centreX = std::clamp(v.centreX, half, 1.0 - half);
    v.centreY = std::clamp(v.centreY, half, 1.0 - half);
}

bool ReadPpm(const std::string& path, RgbPicture& picture, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // Header: "P6", width, height, maximum value, separated by white space and comments, then
    // exactly one white-space byte before the samples.
    auto token = [&](std::string& out) {
        out.clear();
        // The character that ends a token is read and dropped, so after the maximum value exactly
        // one white-space byte is used up and the samples start right after it.
        int c = in.get();
        for (;;) {
            while (c != EOF && std::isspace(c)) c = in.get();
            if (c != '#') break;
            while (c != EOF && c != '\n') c = in.get();
        }
        // A token stops at 16 characters; longer ones are cut and read on as the next token.
        while (c != EOF && !std::isspace(c) && out.size() < 16) {
            out += static_cast<char>(c);
            c = in.get();
        }
        return !out.empty();
    };
    std::string magic, w, h, max;
    if (!token(magic) || magic != "P6" || !token(w) || !token(h) || !token(max) || max != "255") {
        error = path + " is not a binary PPM with samples up to 255";
        return false;
    }
    // atoi gives 0 for text that is not a number, which the range check below refuses.
    const int width = std::atoi(w.c_str());
    const int height = std::atoi(h.c_str());
    if (width < 16 || height < 16 || width > kMaxPpmSide || height > kMaxPpmSide) {
        error = path + ": picture size " + w + " x " + h + " is outside 16..4096";
        return false;
    }
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    // The samples follow the header directly; a short file fails, and bytes after the last pixel
    // are ignored.
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    if (static_cast<size_t>(in.gcount()) != picture.rgb.size()) {
        error = path + " ends before its last pixel";
        return false;
    }
    return true;
}

std::unique_ptr<Scene> Scene::Make(const std::string& source, std::string& error) {
    std::unique_ptr<Scene> scene(new Scene());
    // An empty source means the built-in worlds, and error is left untouched.
    if (source.empty()) return scene;
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        error = "cannot find " + source;
        return nullptr;
    }
    std::vector<std::string> paths;
    if (S_ISDIR(st.st_mode)) {
        // A folder that cannot be opened yields no paths and so the "no .ppm file" error.
        if (DIR* dir = ::opendir(source.c_str())) {
            while (dirent* e = ::readdir(dir)) {
                if (HasPpmExtension(e->d_name)) paths.push_back(source + "/" + e->d_name);
            }
            ::closedir(dir);
        }
        // Sorted by path, so the slide show order does not depend on the directory's own order.
        std::sort(paths.begin(), paths.end());
        if (paths.empty()) {
            error = "no .ppm file in " + source;
            return nullptr;
        }
    } else {
        paths.push_back(source);
    }
    for (const auto& path : paths) {
        RgbPicture p;
        // The first file that cannot be read ends Make with that file's error.
        if (!ReadPpm(path, p, error)) return nullptr;
        scene->files_.push_back(std::move(p));
    }
    return scene;
}

const RgbPicture& Scene::World(int camera, double seconds) {
    // files_ is filled only in Make, so it is read here without the lock; only the built-in
    // worlds, made on demand, are guarded by mutex_.
    if (!files_.empty()) {
        // A folder plays like a slow slide show, each camera starting at its own picture.
        const size_t step = static_cast<size_t>(std::max(0.0, seconds / 2));
        // With 5 files, camera 2 at 7.3 s takes step 3 and shows picture (2 + 3) % 5 = 0.
        return files_[(static_cast<size_t>(camera) + step) % files_.size()];
    }
    std::lock_guard lock(mutex_);
    if (builtIn_.size() <= static_cast<size_t>(camera)) builtIn_.resize(static_cast<size_t>(camera) + 1);
    auto& world = builtIn_[static_cast<size_t>(camera)];
    // Each camera's world is built on first use and reused after that.
    if (!world) world = MakeWorld(camera);
    return *world;
}

void Scene::Render(int camera, const std::string& caption, double seconds, const Viewport& view,
                   int width, int height, RgbPicture& out) {
    const RgbPicture& world = World(camera, seconds);
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<size_t>(width) * height * 3);
    Viewport v = view;
    ClampViewport(v);
    // At zoom 2 a 960 x 720 world shows a 480 x 360 region centred on the viewport's centre.
    const double regionW = world.width / v.zoom;
    const double regionH = world.height / v.zoom;
    const double left = v.centreX * world.width - regionW / 2;
    const double top = v.centreY * world.height - regionH / 2;
    for (int y = 0; y < height; ++y) {
        // Nearest sample at each output pixel's centre, clamped to the world's edges.
        const int wy = std::clamp(static_cast<int>(top + (y + 0.5) * regionH / height), 0, world.height - 1);
        const uint8_t* src = world.rgb.data() + static_cast<size_t>(wy) * world.width * 3;
        uint8_t* dst = out.rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const int wx = std::clamp(static_cast<int>(left + (x + 0.5) * regionW / width), 0, world.width - 1);
            dst[3 * x] = src[3 * wx];
            dst[3 * x + 1] = src[3 * wx + 1];
            dst[3 * x + 2] = src[3 * wx + 2];
        }
    }
    // The ball runs to and fro across the world, bouncing on the yard.
    const double period = 6.0 + camera % 3;
    const double phase = std::fmod(seconds / period + camera * 0.37, 1.0);
    // Over one period the ball goes from x 60 to width - 60 and back.
    const double ballX = (phase < 0.5 ? phase * 2 : 2 - phase * 2) * (world.width - 120) + 60;
    const double ballY = world.height * 0.75 - std::fabs(std::sin(seconds * 2.2 + camera)) * world.height * 0.3;
    // World pixels map to output pixels by this scale, so the ball's radius of 50 world pixels
    // grows with the zoom.
    const double scale = width / regionW;
    // Ball colours stay clear of flat primaries, so a picture's own colours can be told apart.
    static constexpr uint8_t kBalls[][3] = {{230, 60, 230}, {40, 220, 230}, {255, 150, 20}, {245, 245, 245}};
    const uint8_t* ball = kBalls[static_cast<size_t>(camera) % std::size(kBalls)];
    FillCircle(out.rgb.data(), width, height, (ballX - left) * scale, (ballY - top) * (height / regionH),
               50 * scale, ball);

    // Captions double in size once the picture is 300 or more pixels wide.
    const int textScale = width >= 300 ? 2 : 1;
    const uint8_t fg[3] = {255, 255, 255};
    const uint8_t bg[3] = {0, 0, 0};
    DrawText(out.rgb.data(), width, height, width * 3, 2 * textScale, 2 * textScale, textScale,
             caption, fg, bg);
    // The clock shows the machine's local time, not the seconds that drive the animation.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    DrawText(out.rgb.data(), width, height, width * 3, 2 * textScale,
             height - (kGlyphHeight + 2) * textScale, textScale, clock, fg, bg);
}

std::shared_ptr<const ReplayFrames> SceneKeyPictures(int width, int height, int quality, int count) {
    std::string error;
    // An empty source never fails, so the scene needs no check.
    auto scene = Scene::Make("", error);
    auto frames = std::make_shared<ReplayFrames>();
    const PictureEncoder encoder(quality);
    RgbPicture rgb;
    for (int i = 0; i < count; ++i) {
        // Renders camera 0 of the built-in world at steps of 1/30 s, each picture coded as a key
        // picture with a version 6 header.
        scene->Render(0, "FRONT GATE", i / 30.0, Viewport{}, width, height, rgb);
        const auto picture = FromRgb(rgb.rgb.data(), width, height, width * 3);
        std::vector<uint8_t> coded;
        encoder.EncodeKey(picture.View(), coded);
        frames->push_back(
            MakeLiveVideoPayload(6, MakeHeaderFields(true, width, height, quality), coded));
    }
    return frames;
}

}  // namespace tarn::unitsim
