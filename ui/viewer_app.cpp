// ViewerApp: the socket layer, the main window's modal run, and the screenshot of the command line.
#include "ui/viewer_app.h"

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

    MainViewerWindow::Options options;
    options.settingsPath = start.settingsPath;
    MainViewerWindow window(options);
    platform::DeviceScreen::SetScreenWindow(&window);
    if (start.unitPosition >= 0)
        window.SetStartSelection(start.unitPosition, start.cameraPosition);

    int exitCode = 0;
    QTimer screenshotTimer;
    if (!start.screenshotPath.empty()) {
        exitCode = 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(start.screenshotTimeoutSeconds);
        QObject::connect(&screenshotTimer, &QTimer::timeout, [&] {
            if (window.PresentedPictures() >= start.screenshotFrames) {
                screenshotTimer.stop();
                // The grab paints the window afresh, with the newest picture.
                const QImage picture = window.grab().toImage();
                if (picture.save(QString::fromStdString(start.screenshotPath))) {
                    exitCode = 0;
                } else {
                    std::fprintf(stderr, "tarnview: cannot write %s\n", start.screenshotPath.c_str());
                }
                window.Send(platform::kWmCommand, platform::kIdOk, 0);
            } else if (std::chrono::steady_clock::now() >= deadline) {
                screenshotTimer.stop();
                std::fprintf(stderr, "tarnview: %d of %d pictures within %d s; no screenshot written\n",
                             window.PresentedPictures(), start.screenshotFrames,
                             start.screenshotTimeoutSeconds);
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
