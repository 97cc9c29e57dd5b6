// Message boxes with the exact text and caption, and their test hook.
#include "platform/message_box.h"

#include "platform/window_messages.h"

#include <QMessageBox>

namespace tarn::platform {

namespace {

// The hook is a function-local static, made on first use and shared by both overloads and
// SetMessageBoxHook.
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

int ShowMessageBox(QWidget* parent, const QString& text, const QString& caption) {
    // An empty std::function tests false, so only a set hook skips the real box, and its return
    // value reaches the caller unchanged.
    if (Hook())
        return Hook()(text, caption);
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
    return kIdOk;
}

int ShowMessageBox(QWidget* parent, std::u16string_view text, std::u16string_view caption) {
    return ShowMessageBox(parent, ToQString(text), ToQString(caption));
}

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

}  // namespace tarn::platform
