// MessageWindow: a window driven by a message table, as the viewer's windows and dialogs are.
// Messages, commands and command ranges map to handlers; Post queues a message from any thread
// for the window's thread; a modal run ends with the OK or Cancel command; timers, keys, pen and
// activation arrive as the platform's messages (window_messages.h).
#pragma once

#include "platform/window_messages.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QToolButton;

namespace tarn::platform {

class MessageWindow : public QDialog {
public:
    using MessageHandler = std::function<void(uintptr_t wParam, intptr_t lParam)>;
    using CommandHandler = std::function<void(uint32_t id)>;

    // A top-level window (no parent) unless a parent is given; flags as QWidget's.
    explicit MessageWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~MessageWindow() override;

    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // The message table. A later entry for the same message or command replaces the earlier one;
    // ranges are tried in the order they were added, after the single commands.
    void OnMessage(uint32_t message, MessageHandler handler);
    void OnCommand(uint32_t id, CommandHandler handler);
    void OnCommandRange(uint32_t first, uint32_t last, CommandHandler handler);

    // Queues the message for the window's thread and returns at once. Safe from any thread as long
    // as the window exists: whoever posts from another thread must have stopped before the window
    // is destroyed (the receive threads are joined first).
    bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    bool PostCommand(uint32_t id) { return Post(kWmCommand, id, 0); }

    // Handles the message now, on the window's thread. Returns whether a handler (or the default
    // handling of the OK and Cancel commands) took it.
    bool Send(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // Runs the window modally: sends kWmInitDialog once, then shows the window and returns the
    // result given to EndDialog. EndDialog during kWmInitDialog returns without showing.
    int RunModal();
    void EndDialog(int result);
    bool IsRunningModal() const { return running_; }

    // A timer posts kWmTimer with its id at each expiry; setting an id again restarts it.
    bool SetTimer(uint32_t id, uint32_t periodMs);
    bool KillTimer(uint32_t id);
    bool HasTimer(uint32_t id) const { return timers_.count(id) != 0; }

    // The OK action of the title strip: a small "ok" button at the top right corner of the window
    // that sends the OK command, for dialogs that show no OK button of their own.
    void SetOkButtonShown(bool shown);
    QToolButton* OkButton() const { return okButton_; }

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    // Escape and closing the window send the Cancel command.
    void reject() override;
    void accept() override;

private:
    struct Range {
        uint32_t first;
        uint32_t last;
        CommandHandler handler;
    };

    bool SendPen(uint32_t message, const QMouseEvent* e);
    void PlaceOkButton();

    std::map<uint32_t, MessageHandler> messages_;
    std::map<uint32_t, CommandHandler> commands_;
    std::vector<Range> ranges_;
    std::map<uint32_t, int> timers_;  // our id -> Qt timer id
    bool initialised_ = false;
    bool running_ = false;
    bool ended_ = false;
    int result_ = 0;
    QToolButton* okButton_ = nullptr;  // owned by Qt's parent chain
};

}  // namespace tarn::platform
