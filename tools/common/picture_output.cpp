// The checks of a picture file before it is written.
#include "tools/common/picture_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tarn::cmdline {

// Takes the text after the last dot, only if that dot comes after the last slash, and lowercases
// it: "shots/Cam.PNG" gives "png", while "v1.2/shot" and "a.jpeg" give "".
std::string PictureFormat(std::string_view path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(path.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "png" || ext == "ppm" || ext == "bmp" ? ext : std::string();
}

namespace {

std::string CannotWrite(const std::string& path, int err) {
    return "cannot write " + path + ": " + std::strerror(err);
}

}  // namespace

// The name is checked first, so a bad extension is reported as a usage error before the file
// system is touched; the folder checks then run in turn, stopping at the first failure.
OutputCheck CheckPictureOutput(const std::string& path, std::string& error) {
    if (PictureFormat(path).empty()) {
        error = "unknown picture format of " + path + " (use .png, .ppm or .bmp)";
        return OutputCheck::UnknownFormat;
    }
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as no folder
    // and the parent checks decide.
    if (std::filesystem::is_directory(path, ec)) {
        error = CannotWrite(path, EISDIR);
        return OutputCheck::CannotWrite;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as "shot.png" has an empty parent, so the current folder is checked.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        error = CannotWrite(path, errno);
        return OutputCheck::CannotWrite;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = CannotWrite(path, ENOTDIR);
        return OutputCheck::CannotWrite;
    }
    // Making a file in a folder needs both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = CannotWrite(path, errno);
        return OutputCheck::CannotWrite;
    }
    return OutputCheck::Ok;
}

}  // namespace tarn::cmdline
