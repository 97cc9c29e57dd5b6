// SettingsLock on flock(2): released by the system when the holder ends, however it ends.
#include "settings/settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tarn::settings {

SettingsLock::SettingsLock(const std::string& settingsPath) {
    const std::string lockPath = settingsPath + ".lock";
    std::error_code ignored;  // a folder that cannot be made shows when the file cannot
    const auto folder = std::filesystem::path(lockPath).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = "cannot lock the settings file with " + lockPath + ": " + std::strerror(errno);
        return;
    }
    int r = 0;
    do {
        r = ::flock(fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        error_ = "cannot lock the settings file with " + lockPath + ": " + std::strerror(errno);
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SettingsLock::~SettingsLock() {
    if (fd_ >= 0)
        ::close(fd_);  // closing the file releases the lock
}

}  // namespace tarn::settings
