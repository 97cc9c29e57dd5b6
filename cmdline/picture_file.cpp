// The picture writer. The picture is encoded in memory and handed to WriteFileBytes; .png and
// .bmp are encoded by the picture module, found beside the installed programs
// (TARN_PICTURE_MODULE_INSTALLED, relative to the program's folder) or where the build made it
// (TARN_PICTURE_MODULE_BUILT).
#include "cmdline/picture_file.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <string_view>

#include "cmdline/picture_module.h"

namespace tarn::cmdline {

namespace {

#ifdef TARN_PICTURE_MODULE_BUILT
// The folder of the running program, with its final '/', or "" when it cannot be told.
std::string ProgramFolder() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string_view full(path, static_cast<size_t>(n));
    const size_t slash = full.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(full.substr(0, slash + 1));
}

// The module's entry point, loaded once; null with `error` saying why when it cannot be.
TarnPictureEncode Encoder(std::string& error) {
    static std::once_flag once;
    static TarnPictureEncode encode = nullptr;
    static std::string loadError;
    std::call_once(once, [] {
        const std::string installed = ProgramFolder() + TARN_PICTURE_MODULE_INSTALLED;
        for (const std::string& candidate : {installed, std::string(TARN_PICTURE_MODULE_BUILT)}) {
            // Kept loaded for the rest of the program.
            void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr) {
                if (loadError.empty())
                    loadError = ::dlerror();
                continue;
            }
            encode = reinterpret_cast<TarnPictureEncode>(::dlsym(module, kTarnPictureEncodeSymbol));
            if (encode != nullptr)
                return;
            loadError = candidate + " has no " + kTarnPictureEncodeSymbol;
        }
    });
    if (encode == nullptr)
        error = loadError;
    return encode;
}

void AppendBytes(void* context, const char* bytes, size_t length) {
    static_cast<std::string*>(context)->append(bytes, length);
}
#endif

}  // namespace

bool WritePicture(const std::string& path, const uint8_t* bgr, int width, int height, int stride,
                  std::string& error) {
    const std::string format = PictureFormat(path);
    if (format.empty()) {
        error = "unknown picture format of " + path + " (use .png, .ppm or .bmp)";
        return false;
    }
    if (!BuildWritesFormat(format)) {
        error = "." + format + " files need the Qt build; use .ppm";
        return false;
    }
    if (format == "ppm")
        return WriteFileBytes(path, EncodePpm(bgr, width, height, stride), error);
#ifdef TARN_PICTURE_MODULE_BUILT
    std::string reason;
    const TarnPictureEncode encode = Encoder(reason);
    if (encode == nullptr) {
        error = "cannot write " + path + ": the ." + format +
                " encoder (the picture module) cannot be loaded: " + reason + "; use .ppm";
        return false;
    }
    std::string encoded;
    if (encode(bgr, width, height, stride, format.c_str(), AppendBytes, &encoded) == 0) {
        error = "cannot encode the picture for " + path;
        return false;
    }
    return WriteFileBytes(path, encoded, error);
#else
    return false;
#endif
}

}  // namespace tarn::cmdline
