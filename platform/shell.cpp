// The handheld shell's full-screen flags, recorded and applied.
#include "platform/shell.h"

#include "platform/device_screen.h"

#include <QGuiApplication>
#include <QWidget>

#include <mutex>

namespace tarn::platform {

namespace {

// One record shared by all Shell calls on any thread; every read and write holds the lock.
struct ShellState {
    std::mutex lock;
    bool taskBarHidden = false;
    bool sipButtonHidden = false;
    bool startIconHidden = false;
    uint32_t lastFlags = 0;
    int calls = 0;
};

ShellState& State() {
    static ShellState state;
    return state;
}

// Hide wins when a call sets both flags of a bar, and a call with neither leaves the bar as it
// was: flags 0x03 hide the task bar, and 0x04 only shows the input panel button.
void Apply(uint32_t flags, uint32_t show, uint32_t hide, bool& hidden) {
    if (flags & hide)
        hidden = true;
    else if (flags & show)
        hidden = false;
}

}  // namespace

// The window is not used; the call only updates the record and always returns true.
bool Shell::FullScreen(QWidget* /*window*/, uint32_t flags) {
    ShellState& s = State();
    std::lock_guard guard(s.lock);
    Apply(flags, kShfsShowTaskBar, kShfsHideTaskBar, s.taskBarHidden);
    Apply(flags, kShfsShowSipButton, kShfsHideSipButton, s.sipButtonHidden);
    Apply(flags, kShfsShowStartIcon, kShfsHideStartIcon, s.startIconHidden);
    s.lastFlags = flags;
    ++s.calls;
    return true;
}

bool Shell::TaskBarHidden() {
    std::lock_guard guard(State().lock);
    return State().taskBarHidden;
}

bool Shell::SipButtonHidden() {
    std::lock_guard guard(State().lock);
    return State().sipButtonHidden;
}

bool Shell::StartIconHidden() {
    std::lock_guard guard(State().lock);
    return State().startIconHidden;
}

uint32_t Shell::LastFlags() {
    std::lock_guard guard(State().lock);
    return State().lastFlags;
}

int Shell::CallCount() {
    std::lock_guard guard(State().lock);
    return State().calls;
}

// Returns the record to its state before any call: nothing hidden, no flags and no calls.
void Shell::ResetRecord() {
    ShellState& s = State();
    std::lock_guard guard(s.lock);
    s.taskBarHidden = s.sipButtonHidden = s.startIconHidden = false;
    s.lastFlags = 0;
    s.calls = 0;
}

void Shell::SetForegroundWindow(QWidget* window) {
    if (!window)
        return;
    // The offscreen platform has no stacking order and says so on every raise.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
    // Activation still happens on every platform, offscreen included.
    window->activateWindow();
}

// The frame is removed first, and placement is then left to DeviceScreen::Place.
void Shell::InitDialog(QWidget* dialog) {
    dialog->setWindowFlag(Qt::FramelessWindowHint, true);
    DeviceScreen::Place(dialog);
}

}  // namespace tarn::platform
