// MessageWindow: message tables, thread-safe Post, modal runs, timers, keys and pen.
#include "platform/message_window.h"

#include "platform/keys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimerEvent>
#include <QToolButton>

#include <atomic>

namespace tarn::platform {

namespace {

// One posted message. The event type is registered once per program.
//
// The event is made on the posting thread and read on the window's: Qt's queue hands it over under
// a lock of its own, which a thread checker cannot see in an uninstrumented Qt. The release store
// and acquire load of `posted_` state that hand-over in our own code, at the cost of one atomic.
class MessageEvent : public QEvent {
public:
    MessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
        : QEvent(Type()), message_(message), wParam_(wParam), lParam_(lParam) {
        posted_.store(true, std::memory_order_release);
    }

    void Received() const { (void)posted_.load(std::memory_order_acquire); }

    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    uint32_t message_;
    uintptr_t wParam_;
    intptr_t lParam_;
    std::atomic<bool> posted_{false};
};

constexpr int kOkButtonWidth = 28;
constexpr int kOkButtonHeight = 16;

// Bit 30 of a key-down lParam: the key was already down (auto-repeat).
constexpr intptr_t kKeyWasDown = intptr_t{1} << 30;

}  // namespace

MessageWindow::MessageWindow(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
    // Register the event type on the window thread, before any other thread can post.
    (void)MessageEvent::Type();
}

MessageWindow::~MessageWindow() {
    for (const auto& [id, qtId] : timers_)
        killTimer(qtId);
}

void MessageWindow::OnMessage(uint32_t message, MessageHandler handler) {
    messages_[message] = std::move(handler);
}

void MessageWindow::OnCommand(uint32_t id, CommandHandler handler) {
    commands_[id] = std::move(handler);
}

void MessageWindow::OnCommandRange(uint32_t first, uint32_t last, CommandHandler handler) {
    ranges_.push_back({first, last, std::move(handler)});
}

bool MessageWindow::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // postEvent is thread-safe; Qt takes ownership of the event and drops it if the window goes.
    QCoreApplication::postEvent(this, new MessageEvent(message, wParam, lParam));
    return true;
}

bool MessageWindow::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == kWmCommand) {
        const auto id = static_cast<uint32_t>(wParam & 0xFFFF);
        // Copies: a handler may change the table while it runs.
        if (auto it = commands_.find(id); it != commands_.end()) {
            CommandHandler handler = it->second;
            handler(id);
            return true;
        }
        for (const Range& range : ranges_) {
            if (id >= range.first && id <= range.last) {
                CommandHandler handler = range.handler;
                handler(id);
                return true;
            }
        }
        if (id == kIdOk || id == kIdCancel) {
            EndDialog(static_cast<int>(id));
            return true;
        }
        return false;
    }
    if (auto it = messages_.find(message); it != messages_.end()) {
        MessageHandler handler = it->second;
        handler(wParam, lParam);
        return true;
    }
    return false;
}

int MessageWindow::RunModal() {
    ended_ = false;
    if (!initialised_) {
        initialised_ = true;
        Send(kWmInitDialog, 0, 0);
        if (ended_)
            return result_;
    }
    running_ = true;
    const int result = exec();
    running_ = false;
    return result;
}

void MessageWindow::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    if (running_)
        done(result);
    else
        hide();
}

bool MessageWindow::SetTimer(uint32_t id, uint32_t periodMs) {
    KillTimer(id);
    const int qtId = startTimer(static_cast<int>(periodMs));
    if (qtId == 0)
        return false;
    timers_[id] = qtId;
    return true;
}

bool MessageWindow::KillTimer(uint32_t id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return false;
    killTimer(it->second);
    timers_.erase(it);
    return true;
}

void MessageWindow::SetOkButtonShown(bool shown) {
    if (shown && !okButton_) {
        okButton_ = new QToolButton(this);
        okButton_->setText(QStringLiteral("ok"));
        okButton_->setFocusPolicy(Qt::NoFocus);
        okButton_->setAutoRaise(false);
        QObject::connect(okButton_, &QToolButton::clicked, this,
                         [this] { Send(kWmCommand, kIdOk, 0); });
        PlaceOkButton();
    }
    if (okButton_)
        okButton_->setVisible(shown);
}

void MessageWindow::PlaceOkButton() {
    if (okButton_)
        okButton_->setGeometry(width() - kOkButtonWidth - 1, 0, kOkButtonWidth, kOkButtonHeight);
}

bool MessageWindow::event(QEvent* e) {
    if (e->type() == MessageEvent::Type()) {
        const auto* m = static_cast<MessageEvent*>(e);
        m->Received();
        Send(m->message_, m->wParam_, m->lParam_);
        return true;
    }
    if (e->type() == QEvent::WindowActivate)
        Send(kWmActivate, kWaActive, 0);
    else if (e->type() == QEvent::WindowDeactivate)
        Send(kWmActivate, kWaInactive, 0);
    return QDialog::event(e);
}

void MessageWindow::timerEvent(QTimerEvent* e) {
    for (const auto& [id, qtId] : timers_) {
        if (qtId == e->timerId()) {
            Send(kWmTimer, id, 0);
            return;
        }
    }
    QDialog::timerEvent(e);
}

void MessageWindow::keyPressEvent(QKeyEvent* e) {
    // Key messages go to the table first and are never consumed by it.
    if (const uint16_t vk = VirtualKeyFromQt(e->key()))
        Send(kWmKeyDown, vk, e->isAutoRepeat() ? kKeyWasDown : 0);
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && !qobject_cast<QPushButton*>(focusWidget())) {
        // The OK command; a focused push button takes Enter for itself, as it would here.
        Send(kWmCommand, kIdOk, 0);
        return;
    }
    QDialog::keyPressEvent(e);
}

void MessageWindow::keyReleaseEvent(QKeyEvent* e) {
    // An auto-repeating key sends more key-downs only; its one key-up comes when it is let go.
    if (!e->isAutoRepeat()) {
        if (const uint16_t vk = VirtualKeyFromQt(e->key()))
            Send(kWmKeyUp, vk, 0);
    }
    QDialog::keyReleaseEvent(e);
}

bool MessageWindow::SendPen(uint32_t message, const QMouseEvent* e) {
    if (e->button() != Qt::LeftButton && message != kWmMouseMove)
        return false;
    const QPoint p = e->position().toPoint();
    return Send(message, 0, MakeLParam(p.x(), p.y()));
}

void MessageWindow::mousePressEvent(QMouseEvent* e) {
    if (!SendPen(kWmLButtonDown, e))
        QDialog::mousePressEvent(e);
}

void MessageWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (!SendPen(kWmLButtonUp, e))
        QDialog::mouseReleaseEvent(e);
}

void MessageWindow::mouseMoveEvent(QMouseEvent* e) {
    if (!SendPen(kWmMouseMove, e))
        QDialog::mouseMoveEvent(e);
}

void MessageWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    // A window without a double-tap handler sees the second tap as a tap of its own.
    const uint32_t message = messages_.count(kWmLButtonDblClk) ? kWmLButtonDblClk : kWmLButtonDown;
    if (!SendPen(message, e))
        QDialog::mouseDoubleClickEvent(e);
}

void MessageWindow::resizeEvent(QResizeEvent* e) {
    PlaceOkButton();
    QDialog::resizeEvent(e);
}

void MessageWindow::reject() {
    Send(kWmCommand, kIdCancel, 0);
}

void MessageWindow::accept() {
    Send(kWmCommand, kIdOk, 0);
}

}  // namespace tarn::platform
