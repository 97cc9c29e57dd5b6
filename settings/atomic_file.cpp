// ReplaceFileAtomically: temporary file, write, fsync, rename, fsync of the folder.
#include "settings/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tarn::settings {
namespace {

namespace fs = std::filesystem;

// Loops because write may accept fewer bytes than asked. An interrupted call (EINTR) is retried,
// and any other error returns false with errno left set for the caller to read.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Makes the rename itself durable; failure here does not undo the new file.
void SyncFolder(const fs::path& folder) {
    // O_DIRECTORY makes the open fail on anything but a folder. Any failure just skips the sync,
    // because the new file is already in place.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                           std::string* reason) {
    // Turns an errno value into the reason text and yields false, so each failure path ends in one
    // return.
    const auto fail = [reason](int error) {
        if (reason != nullptr) *reason = std::strerror(error);
        return false;
    };
    if (path.empty()) return fail(ENOENT);
    std::error_code ec;
    fs::path target(path);
    // A link is resolved so that the rename replaces its target and not the link. weakly_canonical
    // also accepts a target that does not exist yet.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (ec) return fail(ec.value());
        target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    fs::create_directories(folder, ec);  // an error shows when the temporary cannot be made

    // The temporary sits in the target's own folder, so the rename stays on one file system. For
    // example, /a/conf.xml gives /a/.conf.xml.XXXXXX, and mkostemp replaces the six X's.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkostemp rewrites the name in place, so it needs a writable copy that ends in a zero byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    const std::string temporary(name.data());

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);

    // The data is flushed before the rename, so the name never points at a file whose bytes are
    // not yet on disk.
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    // A close error counts only when everything before it succeeded, so the first errno is the one
    // reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(error);
    }
    SyncFolder(folder);
    return true;
}

}  // namespace tarn::settings
