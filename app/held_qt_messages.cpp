// The hold on Qt's messages. Qt calls a message handler as a plain function, possibly from any
// thread, so what is held lives in one guarded place of this file.
#include "app/held_qt_messages.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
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
bool holding = false;
std::vector<HeldMessage> held;
std::string noDisplay;
QtMessageHandler passOn = nullptr;

void PassOn(const HeldMessage& m) {
    const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(),
                                     m.category.constData());
    passOn(m.type, context, m.text);
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (HeldQtMessages::Unactionable(text.toStdString()))
        return;
    std::unique_lock lock(heldMutex);
    HeldMessage message{type, context.file, context.function, context.category, context.line, text};
    if (!holding) {
        lock.unlock();
        PassOn(message);
        return;
    }
    if (type != QtFatalMsg) {
        held.push_back(std::move(message));
        return;
    }
    // Fatal while the application is made: the platform could not start, and what Qt said
    // about it names plugins, not what the user can do. The program ends here, before Qt's abort.
    std::fprintf(stderr, "%s\n", noDisplay.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

HeldQtMessages::HeldQtMessages(std::string noDisplayLine) {
    {
        std::lock_guard lock(heldMutex);
        holding = true;
        noDisplay = std::move(noDisplayLine);
    }
    passOn = qInstallMessageHandler(Handle);
}

HeldQtMessages::~HeldQtMessages() {
    Release();
    if (installed_) {
        installed_ = false;
        qInstallMessageHandler(passOn);
    }
}

bool HeldQtMessages::Unactionable(std::string_view text) {
    // Qt then uses a folder of its own under /tmp; the remark comes at every start of a session
    // without a login manager (a console, ssh, a service).
    return text.substr(0, 39) == "QStandardPaths: XDG_RUNTIME_DIR not set";
}

void HeldQtMessages::Release() {
    std::vector<HeldMessage> messages;
    {
        std::lock_guard lock(heldMutex);
        holding = false;
        messages.swap(held);
    }
    for (const HeldMessage& m : messages)
        PassOn(m);
}

void HeldQtMessages::Drop() {
    std::lock_guard lock(heldMutex);
    holding = false;
    held.clear();
}

}  // namespace tarn::app
