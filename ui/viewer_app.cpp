// ViewerApp: the socket layer, the main window's modal run, and the screenshot of the command line.
#include "ui/viewer_app.h"

#include "cmdline/picture_file_qt.h"
#include "platform/device_screen.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"
#include "ui/main_viewer_window.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

namespace tarn::ui {

namespace {

// The socket layer needs nothing on this platform but a peer's hang-up must not end the program:
// every send already passes MSG_NOSIGNAL, and SIGPIPE is ignored for any other write.
bool InitialiseSockets() {
    return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}

}  // namespace

int ViewerApp::Run(const ViewerStart& start) {
    if (!InitialiseSockets()) {
        platform::ShowMessageBox(nullptr, QStringLiteral("Windows CE sockets initialization failed."),
                                 QStringLiteral("Tarnview"));
        return 1;
    }

    // A screenshot run has nobody to answer a box: each is written to standard error and taken
    // as answered with its one button, OK.
    struct BoxHookGuard {
        bool set = false;
        ~BoxHookGuard() {
            if (set)
                platform::SetMessageBoxHook({});
        }
    } boxHook;
    if (!start.screenshotPath.empty()) {
        platform::SetMessageBoxHook([](const QString& text, const QString& caption) {
            std::fprintf(stderr, "tarnview: %s: %s\n", caption.toLocal8Bit().constData(),
                         text.toLocal8Bit().constData());
            return platform::kIdOk;
        });
        boxHook.set = true;
    }

    MainViewerWindow::Options options;
    options.settingsPath = start.settingsPath;
    options.reconnect = start.reconnect;
    options.snapshotDir = start.snapshotDir;
    MainViewerWindow window(options);
    platform::DeviceScreen::SetScreenWindow(&window);
    if (start.unitPosition >= 0)
        window.SetStartSelection(start.unitPosition, start.cameraPosition);

    // The full view is entered as its button would be, once the unit's answer enabled it.
    QTimer fullViewTimer;
    if (start.fullView) {
        QObject::connect(&fullViewTimer, &QTimer::timeout, [&] {
            PictureButton* button = window.Button(kFullViewButton);
            if (window.FullViewActive()) {
                fullViewTimer.stop();
            } else if (button && button->State() == ButtonState::Normal && window.VideoFlowing()) {
                window.Post(kMsgFullViewButton, 0, 0);
                fullViewTimer.stop();
            }
        });
        fullViewTimer.start(50);
    }

    int exitCode = 0;
    QTimer screenshotTimer;
    if (!start.screenshotPath.empty()) {
        exitCode = 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(start.screenshotTimeoutSeconds);
        // The deadline by value: this block ends long before the timer's last tick.
        QObject::connect(&screenshotTimer, &QTimer::timeout, [&, deadline] {
            // Asked for the full view: its pictures count, not those shown before it opened.
            const bool ready = window.PresentedPictures() >= start.screenshotFrames &&
                               (!start.fullView || window.FullViewActive());
            if (ready) {
                screenshotTimer.stop();
                // The grab paints the window afresh, with the newest picture; in the full view
                // it is the display memory the view shows.
                FullScreenView* view = window.FullViewActive() ? window.FullView() : nullptr;
                const QImage picture = view && view->Window() ? view->Window()->grab().toImage()
                                                              : window.grab().toImage();
                std::string error;
                if (cmdline::WritePicture(start.screenshotPath, picture, error))
                    exitCode = 0;
                else
                    std::fprintf(stderr, "tarnview: %s\n", error.c_str());
                window.Send(platform::kWmCommand, platform::kIdOk, 0);
            } else if (std::chrono::steady_clock::now() >= deadline) {
                screenshotTimer.stop();
                std::fprintf(stderr, "tarnview: %d of %d picture%s within %d s; no screenshot written\n",
                             window.PresentedPictures(), start.screenshotFrames,
                             start.screenshotFrames == 1 ? "" : "s", start.screenshotTimeoutSeconds);
                window.Send(platform::kWmCommand, platform::kIdOk, 0);
            }
        });
        screenshotTimer.start(50);
    }

    window.RunModal();
    screenshotTimer.stop();
    return exitCode;
}

}  // namespace tarn::ui
