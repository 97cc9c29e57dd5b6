// Driving the viewer's dialogs in tests as a user would: a modal run with the steps to take once
// each dialog shows (nested dialogs included), taps and keys, message boxes caught with their
// text and caption, a watchdog that closes what a failing step left open, and settings files
// written and read back byte for byte.
#pragma once

#include "platform/message_box.h"
#include "platform/message_window.h"
#include "settings/credential_protector.h"
#include "settings/settings_store.h"
#include "tests/platform/qt_app.h"
#include "tests/support/temp_dir.h"
#include "ui/dialogs/device_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarn::test {

// A message box as the user would have seen it.
struct Box {
    QString text;
    QString caption;
    bool operator==(const Box&) const = default;
    friend void PrintTo(const Box& b, std::ostream* os) {
        *os << '"' << b.text.toStdString() << "\" / \"" << b.caption.toStdString() << '"';
    }
};

// Catches every message box while it lives; each is answered with OK.
class BoxCatcher {
public:
    BoxCatcher() {
        platform::SetMessageBoxHook([this](const QString& text, const QString& caption) {
            boxes.push_back({text, caption});
            return platform::kIdOk;
        });
    }
    ~BoxCatcher() { platform::SetMessageBoxHook({}); }
    BoxCatcher(const BoxCatcher&) = delete;
    BoxCatcher& operator=(const BoxCatcher&) = delete;

    std::vector<Box> boxes;
};

// Runs `act` on the dialog that a modal run shows next, once its loop runs (after the messages
// the dialog posted to itself when it opened). A dialog of another title fails the test and is
// left to the watchdog.
inline void WhenShown(const QString& title, std::function<void(platform::MessageWindow&)> act) {
    QTimer::singleShot(0, [title, act] {
        QCoreApplication::sendPostedEvents();
        auto* w = dynamic_cast<platform::MessageWindow*>(QApplication::activeModalWidget());
        if (!w || w->windowTitle() != title) {
            ADD_FAILURE() << "expected the dialog \"" << title.toStdString() << "\", found "
                          << (w ? w->windowTitle().toStdString() : std::string("none"));
            return;
        }
        act(*w);
    });
}

// Closes every modal dialog still open after a while, so that a failing step cannot hang the test.
class Watchdog {
public:
    explicit Watchdog(int ms = 20000) {
        timer_.setInterval(ms);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "dialog \"" << w->windowTitle().toStdString()
                              << "\" was left open";
                w->done(platform::kIdCancel);
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// A tap on a widget; what it posted to its dialog is handled before returning.
inline void Tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << "tapped a hidden control";
    QTest::mouseClick(widget, Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
}

// A key pressed where the dialog's focus is (the dialog itself when nothing has it).
inline void Press(platform::MessageWindow& w, Qt::Key key) {
    QWidget* target = w.focusWidget() ? w.focusWidget() : &w;
    QTest::keyClick(target, key);
    QCoreApplication::sendPostedEvents();
}

// Typing into an edit replaces what it held.
inline void Type(QWidget* edit, const QString& text) {
    auto* line = qobject_cast<QLineEdit*>(edit);
    ASSERT_NE(line, nullptr);
    line->setFocus();
    line->selectAll();
    if (text.isEmpty())
        QTest::keyClick(line, Qt::Key_Delete);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(line, c.toLatin1());
            continue;
        }
        // A character no key of the test's keyboard has, as an input method would give it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(line, &press);
    }
}

inline QString TextOf(const QWidget* edit) { return qobject_cast<const QLineEdit*>(edit)->text(); }

// One control of a dialog's form: its id, kind, text and rectangle in dialog units.
struct FormControl {
    int id;
    const char* kind;  // "static", "edit", "button", "check", "radio"
    const char* text;
    int x, y, width, height;
};

// Every control of the table is there with its kind, its text and its rectangle: dialog units of
// the 8-point system font on the device screen, x * 6 / 4 and y * 13 / 8 pixels.
inline void ExpectForm(const ui::DeviceDialog& d, std::initializer_list<FormControl> form) {
    for (const FormControl& c : form) {
        SCOPED_TRACE(c.id);
        const QWidget* w = d.Item(c.id);
        ASSERT_NE(w, nullptr);
        const QRect want(QPoint(c.x * 6 / 4, c.y * 13 / 8),
                         QPoint((c.x + c.width) * 6 / 4 - 1, (c.y + c.height) * 13 / 8 - 1));
        EXPECT_EQ(w->geometry(), want);
        const std::string kind = c.kind;
        QString text;
        if (kind == "static") {
            ASSERT_NE(qobject_cast<const QLabel*>(w), nullptr);
            text = static_cast<const QLabel*>(w)->text();
        } else if (kind == "edit") {
            ASSERT_NE(qobject_cast<const QLineEdit*>(w), nullptr);
        } else if (kind == "button") {
            ASSERT_NE(qobject_cast<const QPushButton*>(w), nullptr);
        } else if (kind == "check") {
            ASSERT_NE(qobject_cast<const QCheckBox*>(w), nullptr);
        } else {
            ASSERT_NE(qobject_cast<const QRadioButton*>(w), nullptr);
        }
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            text = b->text();
        EXPECT_EQ(text.toStdString(), c.text);
    }
}

// A settings file: each line followed by CR LF.
inline std::string FileOf(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// The protected text of a PIN or password as the settings file holds it.
inline std::string Protected(const std::u16string& password) {
    std::u16string text;
    settings::CredentialProtector().ProtectPassword(password, text);
    return std::string(text.begin(), text.end());  // base64: plain ASCII
}

// The Security element's lines as SetSecurity writes them.
inline std::vector<std::string> SecurityLines(int type, const std::string& user,
                                              const std::string& domain,
                                              const std::u16string& password, bool remember,
                                              const std::string& lastUser,
                                              const std::string& lastDomain) {
    return {"<Security>",
            "<Type>" + std::to_string(type) + "</Type>",
            "<User>" + user + "</User>",
            "<Domain>" + domain + "</Domain>",
            "<PIN>" + Protected(password) + "</PIN>",
            std::string("<Remember>") + (remember ? "1" : "0") + "</Remember>",
            "<LastUser>" + lastUser + "</LastUser>",
            "<LastDomain>" + lastDomain + "</LastDomain>",
            "</Security>"};
}

inline std::string Join(const std::vector<std::vector<std::string>>& parts) {
    std::string bytes;
    for (const auto& part : parts)
        for (const std::string& line : part)
            bytes += line + "\r\n";
    return bytes;
}

// A settings file in a fresh folder, and a store on it.
class SettingsFile {
public:
    SettingsFile() = default;
    void Write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
    std::string Bytes() const { return ReadFileBytes(path); }

    TempDir dir{"tarn-dialogs"};
    std::string path = (dir.Path() / "Tarncfg.xml").string();
};

}  // namespace tarn::test
