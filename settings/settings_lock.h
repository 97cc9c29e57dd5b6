// SettingsLock: one program's read-change-write of the settings file at a time. Held around
// loading a SettingsStore, changing it and saving it, so that commands run at once each see the
// file the one before wrote and none of their changes is lost. It is an exclusive flock on
// NAME.lock beside the file; the lock file stays (removing it would let two holders meet).
#pragma once

#include <string>

namespace tarn::settings {

class SettingsLock {
  public:
    // Waits until the lock of `settingsPath` is ours; makes the file's folder when missing.
    explicit SettingsLock(const std::string& settingsPath);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    // When not held: one line naming the lock file and the system's reason.
    const std::string& Error() const { return error_; }

  private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace tarn::settings
