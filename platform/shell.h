// The handheld shell's part in the viewer: the full-screen call that hides and shows the task
// bar, the input panel button and the start icon (flags 0x2A and 0x15), bringing a window to the
// front, and full-screen dialogs. A desktop has no such bars: the calls and their flags are kept
// and recorded, so that a window can ask what the shell was last told.
#pragma once

#include <cstdint>

class QWidget;

namespace tarn::platform {

inline constexpr uint32_t kShfsShowTaskBar = 0x01;
inline constexpr uint32_t kShfsHideTaskBar = 0x02;
inline constexpr uint32_t kShfsShowSipButton = 0x04;
inline constexpr uint32_t kShfsHideSipButton = 0x08;
inline constexpr uint32_t kShfsShowStartIcon = 0x10;
inline constexpr uint32_t kShfsHideStartIcon = 0x20;

// What the full-screen view asks for when it comes to the front, and when it leaves.
inline constexpr uint32_t kShfsHideAll = kShfsHideTaskBar | kShfsHideSipButton | kShfsHideStartIcon;
inline constexpr uint32_t kShfsShowAll = kShfsShowTaskBar | kShfsShowSipButton | kShfsShowStartIcon;

class Shell {
public:
    // Applies the flags for the window: each show or hide flag sets its bar's state.
    static bool FullScreen(QWidget* window, uint32_t flags);

    // The state the calls have left, and the flags and window of the last call.
    static bool TaskBarHidden();
    static bool SipButtonHidden();
    static bool StartIconHidden();
    static uint32_t LastFlags();
    static int CallCount();
    static void ResetRecord();

    // Brings a top-level window to the front and gives it the input.
    static void SetForegroundWindow(QWidget* window);

    // Makes a dialog a full-screen form of the device: frameless, covering the device screen.
    static void InitDialog(QWidget* dialog);
};

}  // namespace tarn::platform
