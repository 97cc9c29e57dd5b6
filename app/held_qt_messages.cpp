// The hold on Qt's messages. Qt calls a message handler as a plain function, possibly from any
// thread, so what is held lives in one guarded place of this file.
#include "app/held_qt_messages.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <vector>

namespace tarn::app {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> held;
QtMessageHandler passOn = nullptr;

void PassOn(const HeldMessage& m) {
    const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(),
                                     m.category.constData());
    passOn(m.type, context, m.text);
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    std::unique_lock lock(heldMutex);
    HeldMessage message{type, context.file, context.function, context.category, context.line, text};
    if (type != QtFatalMsg) {
        held.push_back(std::move(message));
        return;
    }
    // A fatal message ends the program: what came before it tells why, so it goes out first.
    for (const HeldMessage& m : held)
        PassOn(m);
    held.clear();
    lock.unlock();
    PassOn(message);
}

}  // namespace

HeldQtMessages::HeldQtMessages() {
    passOn = qInstallMessageHandler(Hold);
}

HeldQtMessages::~HeldQtMessages() {
    Release();
}

void HeldQtMessages::Release() {
    if (!holding_)
        return;
    holding_ = false;
    qInstallMessageHandler(passOn);
    std::vector<HeldMessage> messages;
    {
        std::lock_guard lock(heldMutex);
        messages.swap(held);
    }
    for (const HeldMessage& m : messages)
        PassOn(m);
}

void HeldQtMessages::Drop() {
    if (!holding_)
        return;
    holding_ = false;
    qInstallMessageHandler(passOn);
    std::lock_guard lock(heldMutex);
    held.clear();
}

}  // namespace tarn::app
