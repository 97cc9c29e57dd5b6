// LoginDialog: the PIN pad and the advanced form driven by taps and keys, the comparisons and
// their boxes, the remembered login, and a start-up with each password type that checks the
// settings file's bytes after each run.
#include "ui/dialogs/login_dialog.h"

#include "tests/ui/dialogs/dialog_harness.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>

#include <memory>

namespace tarn::ui {
namespace {

using platform::kIdCancel;
using platform::kIdOk;
using platform::MessageWindow;
using test::Box;

// When the steps leave the dialog open, Run ends it with this result, so Seen::result equal to
// kStillOpen means no step closed it.
constexpr int kStillOpen = 0;

// One step a word: "pad:12c4k" taps pad keys (c clear, k OK); "pin:", "user:", "domain:",
// "password:" type into that edit; "remember" taps the check box; "focus:cancel" and
// "focus:remember" move the keyboard focus; "enter", "escape", "ok" (the title strip), "cancel".
void Do(LoginDialog& d, const QString& step) {
    // This takes the text after the first colon and keeps later colons. "pad:12c4k" gives "12c4k",
    // and a step with no colon gives an empty argument.
    const QString arg = step.section(u':', 1);
    if (step.startsWith(u"pad:")) {
        for (QChar c : arg) {
            // The letter c maps to clear, k to OK, and a digit d to kKeyDigit0 + d, so '7' sends
            // kKeyDigit0 + 7.
            const uint32_t message = c == u'c' ? kKeyClear
                                     : c == u'k' ? kKeyOk
                                                 : kKeyDigit0 + static_cast<uint32_t>(c.digitValue());
            // The advanced form has no keypad, so a pad step there fails the test and leaves Do.
            ASSERT_NE(d.Keypad(), nullptr);
            test::Tap(d.Keypad()->Key(message));
            // An OK that accepts closes the dialog. Any keys left in the argument would then tap
            // hidden buttons, which Tap rejects.
            if (!d.isVisible())
                return;
        }
    } else if (step.startsWith(u"pin:")) {
        test::Type(d.Item(kLoginPin), arg);
    } else if (step.startsWith(u"user:")) {
        test::Type(d.Item(kLoginUser), arg);
    } else if (step.startsWith(u"domain:")) {
        test::Type(d.Item(kLoginDomain), arg);
    } else if (step.startsWith(u"password:")) {
        test::Type(d.Item(kLoginPassword), arg);
    } else if (step == u"remember") {
        test::Tap(d.Item(kLoginRemember));
    } else if (step == u"focus:cancel") {
        // Focus moves without a tap, so the next enter or escape lands on that control as a
        // keyboard user's would.
        d.Item(kLoginCancel)->setFocus();
    } else if (step == u"focus:remember") {
        d.Item(kLoginRemember)->setFocus();
    } else if (step == u"enter") {
        test::Press(d, Qt::Key_Return);
    } else if (step == u"escape") {
        test::Press(d, Qt::Key_Escape);
    } else if (step == u"ok") {
        test::Tap(d.OkButton());
    } else if (step == u"cancel") {
        test::Tap(d.Item(kLoginCancel));
    } else {
        // FAIL returns from Do, and Run goes on with the next step.
        FAIL() << "unknown step " << step.toStdString();
    }
}

// What the dialog showed when the steps were done.
struct Seen {
    int result = kStillOpen;
    QString pin;
    // caret stays -1 when the dialog closed before the fields were read.
    int caret = -1;
    // pinSelected is true only for a non-empty PIN whose whole text is selected, as after a wrong
    // PIN.
    bool pinSelected = false;
    QString user;
    QString domain;
    bool remember = false;
    // focus stays 0 when none of the listed controls holds the focus.
    int focus = 0;  // control id of the focus
};

class LoginDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TestApp(); }

    // A start-up as the viewer makes it: the store loads the file, and the login runs the steps.
    Seen Run(const QString& steps) {
        // The store is kept as a member, not a local, so it outlives the dialog as the viewer's
        // would. The next Run or StoreSecurity replaces it, and only then does it go.
        store_ = std::make_unique<settings::SettingsStore>(file_.path);
        LoginDialog dialog(*store_, nullptr);
        Seen seen;
        test::Watchdog dog;
        test::WhenShown(QStringLiteral("Login"), [&](MessageWindow&) {
            // Steps are split at spaces, so no typed text in a step can hold a space.
            for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
                Do(dialog, step);
                // Once a step closes the dialog, only result is filled in; the other fields keep
                // their defaults.
                if (!dialog.isVisible())
                    return;
            }
            auto* pin = static_cast<QLineEdit*>(dialog.Item(kLoginPin));
            seen.pin = pin->text();
            seen.caret = pin->cursorPosition();
            seen.pinSelected = !pin->text().isEmpty() && pin->selectedText() == pin->text();
            seen.user = test::TextOf(dialog.Item(kLoginUser));
            seen.domain = test::TextOf(dialog.Item(kLoginDomain));
            seen.remember = static_cast<QCheckBox*>(dialog.Item(kLoginRemember))->isChecked();
            // At most one control has the focus, so at most one id matches.
            for (int id : {kLoginPin, kLoginUser, kLoginDomain, kLoginPassword, kLoginRemember,
                           kLoginCancel})
                if (dialog.focusWidget() == dialog.Item(id))
                    seen.focus = id;
            // This closes a dialog the steps left open, so RunModal returns in every case.
            dialog.EndDialog(kStillOpen);
        });
        // RunModal blocks until the dialog ends; the fields of seen are filled by the step above
        // before it returns.
        seen.result = dialog.RunModal();
        return seen;
    }

    void StoreSecurity(int type, const std::u16string& password, bool remember = false) {
        store_.reset();  // a store of an earlier run would save over the file when it goes
        settings::SettingsStore store(file_.path);
        settings::SecurityInfo info;
        info.Type = type;
        info.User = u"Ann";
        info.Domain = u"HQ";
        info.Password = password;
        info.Remember = remember;
        // Without remember, LastUser and LastDomain stay empty in the file.
        if (remember) {
            info.LastUser = u"Ann";
            info.LastDomain = u"HQ";
        }
        store.SetSecurity(info);
    }

    test::SettingsFile file_;
    std::unique_ptr<settings::SettingsStore> store_;
    test::BoxCatcher boxes_;
};

const Box kWrongPin{QStringLiteral("Pin number incorrect"), QStringLiteral("Login error")};
const Box kWrongLogin{QStringLiteral("Username, password or domain incorrect"),
                      QStringLiteral("Login error")};

TEST_F(LoginDialogTest, PinFormShowsThePadAndItsPrompt) {
    StoreSecurity(settings::SimplePassword, u"1234");
    store_ = std::make_unique<settings::SettingsStore>(file_.path);
    LoginDialog dialog(*store_, nullptr);
    test::WhenShown(QStringLiteral("Login"), [&](MessageWindow&) {
        EXPECT_EQ(static_cast<QLabel*>(dialog.Item(kLoginPrompt))->text(),
                  QStringLiteral("Please enter your PIN code:"));
        EXPECT_TRUE(dialog.Item(kLoginPinLabel)->isVisible());
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.Item(kLoginPin))->echoMode(),
                  QLineEdit::Password);
        // The advanced form's fields are all hidden while the PIN form shows.
        for (int id : {kLoginUser, kLoginDomain, kLoginPassword, kLoginRemember})
            EXPECT_FALSE(dialog.Item(id)->isVisible()) << id;
        // The pad: digit d at its place, sending 0x14C8 + d; clear and OK beside the 0.
        const struct {
            uint32_t message;
            QPoint at;
        } keys[] = {{0x14C9, {45, 75}},   {0x14CA, {94, 75}},   {0x14CB, {143, 75}},
                    {0x14CC, {45, 103}},  {0x14CD, {94, 103}},  {0x14CE, {143, 103}},
                    {0x14CF, {45, 131}},  {0x14D0, {94, 131}},  {0x14D1, {143, 131}},
                    {0x14D2, {45, 159}},  {0x14C8, {94, 159}},  {0x14D3, {143, 159}}};
        // Each key must sit at its pixel position on the pad and be a visible push button. Rows
        // are 28 pixels apart and columns 49.
        for (const auto& key : keys) {
            PictureButton* button = dialog.Keypad()->Key(key.message);
            ASSERT_NE(button, nullptr) << key.message;
            EXPECT_EQ(button->pos(), key.at) << key.message;
            EXPECT_EQ(button->Kind(), ButtonKind::Push);
            EXPECT_TRUE(button->isVisible());
        }
        dialog.EndDialog(kIdCancel);
    });
    dialog.RunModal();
}

// pin, caret and selected are compared only for cases that leave the dialog open.
struct PinCase {
    const char* name;
    const char* steps;
    int result;
    const char* pin;  // when still open
    int caret;
    bool selected;
    std::vector<Box> boxes;
};

TEST_F(LoginDialogTest, PinPadAndKeys) {
    const PinCase cases[] = {
        {"three digits", "pad:123", kStillOpen, "123", 3, false, {}},
        {"clear then a digit", "pad:123c4", kStillOpen, "4", 1, false, {}},
        {"right PIN, pad OK", "pad:1234k", kIdOk, "", 0, false, {}},
        {"right PIN, Enter", "pad:1234 enter", kIdOk, "", 0, false, {}},
        {"right PIN, title OK", "pad:1234 ok", kIdOk, "", 0, false, {}},
        {"right PIN typed", "pin:1234 enter", kIdOk, "", 0, false, {}},
        {"Enter on the Cancel button is OK", "pad:1234 focus:cancel enter", kIdOk, "", 0, false,
         {}},
        {"wrong PIN keeps the dialog, text selected", "pad:12k", kStillOpen, "12", 2, true,
         {kWrongPin}},
        {"a digit after a wrong PIN replaces the text", "pad:12k5", kStillOpen, "5", 1, false,
         {kWrongPin}},
        {"wrong then right", "pad:12k pad:1234k", kIdOk, "", 0, false, {kWrongPin}},
        {"a longer PIN is wrong", "pin:12345 enter", kStillOpen, "12345", 5, true, {kWrongPin}},
        {"a leading zero counts", "pin:01234 enter", kStillOpen, "01234", 5, true, {kWrongPin}},
        {"empty is wrong", "enter", kStillOpen, "", 0, false, {kWrongPin}},
        {"Cancel", "pad:1234 cancel", kIdCancel, "", 0, false, {}},
        {"Escape", "pad:1234 escape", kIdCancel, "", 0, false, {}},
    };
    // The file is written once for all cases, and every case compares against this snapshot.
    StoreSecurity(settings::SimplePassword, u"1234");
    const std::string before = file_.Bytes();
    for (const PinCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes are cleared for each case so each compares only its own.
        boxes_.boxes.clear();
        const Seen seen = Run(QString::fromLatin1(c.steps));
        EXPECT_EQ(seen.result, c.result);
        if (c.result == kStillOpen) {
            EXPECT_EQ(seen.pin, QString::fromLatin1(c.pin));
            EXPECT_EQ(seen.caret, c.caret);
            EXPECT_EQ(seen.pinSelected, c.selected);
        }
        // The boxes must match in number and order; a case that expects none fails on any box.
        EXPECT_EQ(boxes_.boxes, c.boxes);
        // Each Run replaces the previous case's store, so a write by that store on going would
        // show here one case later.
        EXPECT_EQ(file_.Bytes(), before) << "a PIN login writes nothing";
    }
}

TEST_F(LoginDialogTest, AdvancedFormShowsTheRememberedLogin) {
    for (bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "remembered" : "not remembered");
        // StoreSecurity drops the previous iteration's store before writing, so that store cannot
        // save over the new file.
        StoreSecurity(settings::AdvancedPassword, u"s3cret", remember);
        store_ = std::make_unique<settings::SettingsStore>(file_.path);
        LoginDialog dialog(*store_, nullptr);
        test::WhenShown(QStringLiteral("Login"), [&](MessageWindow&) {
            EXPECT_EQ(static_cast<QLabel*>(dialog.Item(kLoginPrompt))->text(),
                      QStringLiteral("Please enter your username and password:"));
            for (int id : {kLoginUser, kLoginDomain, kLoginPassword, kLoginRemember,
                           kLoginUserLabel, kLoginDomainLabel, kLoginPasswordLabel})
                EXPECT_TRUE(dialog.Item(id)->isVisible()) << id;
            EXPECT_FALSE(dialog.Item(kLoginPin)->isVisible());
            // The advanced form creates no keypad at all, not just a hidden one.
            EXPECT_EQ(dialog.Keypad(), nullptr);
            EXPECT_EQ(static_cast<QLineEdit*>(dialog.Item(kLoginPassword))->echoMode(),
                      QLineEdit::Password);
            EXPECT_EQ(static_cast<QCheckBox*>(dialog.Item(kLoginRemember))->isChecked(),
                      remember);
            EXPECT_EQ(test::TextOf(dialog.Item(kLoginUser)), remember ? "Ann" : "");
            EXPECT_EQ(test::TextOf(dialog.Item(kLoginDomain)), remember ? "HQ" : "");
            // Focus starts on the user edit whether or not a login was remembered.
            EXPECT_EQ(dialog.focusWidget(), dialog.Item(kLoginUser));
            dialog.EndDialog(kIdCancel);
        });
        dialog.RunModal();
    }
}

struct AdvancedCase {
    const char* name;
    bool storedRemember;
    const char* steps;
    int result;
    std::vector<Box> boxes;
    // The file after an accepted login: remember flag, last user and domain.
    bool remember;
    const char* lastUser;
    const char* lastDomain;
    // While the dialog stays open: the user and domain edits keep what they showed.
    const char* shownUser = "";
    const char* shownDomain = "";
};

TEST_F(LoginDialogTest, AdvancedComparisonsAndTheRememberedLoginWritten) {
    const AdvancedCase cases[] = {
        {"remember kept", true, "password:s3cret enter", kIdOk, {}, true, "Ann", "HQ"},
        {"remember set", false, "user:Ann domain:HQ password:s3cret remember enter", kIdOk, {},
         true, "Ann", "HQ"},
        {"remember cleared empties the last login", true, "password:s3cret remember enter", kIdOk,
         {}, false, "", ""},
        {"not remembered", false, "user:Ann domain:HQ password:s3cret ok", kIdOk, {}, false, "",
         ""},
        {"Enter on the check box is OK", true, "password:s3cret focus:remember enter", kIdOk, {},
         true, "Ann", "HQ"},
        {"user in another letter case", true, "user:ann password:s3cret enter", kStillOpen,
         {kWrongLogin}, false, "", "", "ann", "HQ"},
        {"wrong password", true, "password:S3cret enter", kStillOpen, {kWrongLogin}, false, "",
         "", "Ann", "HQ"},
        {"wrong domain", true, "domain:hq password:s3cret enter", kStillOpen, {kWrongLogin},
         false, "", "", "Ann", "hq"},
        {"empty entries", false, "enter", kStillOpen, {kWrongLogin}, false, "", "", "", ""},
        {"wrong, then right", true, "password:x enter password:s3cret enter", kIdOk,
         {kWrongLogin}, true, "Ann", "HQ"},
        {"Cancel", true, "password:s3cret cancel", kIdCancel, {}, false, "", ""},
        {"Escape", true, "password:s3cret escape", kIdCancel, {}, false, "", ""},
    };
    // Each case stores its own Security element and snapshot, so no case depends on what an
    // earlier one wrote.
    for (const AdvancedCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoreSecurity(settings::AdvancedPassword, u"s3cret", c.storedRemember);
        const std::string before = file_.Bytes();
        boxes_.boxes.clear();
        const Seen seen = Run(QString::fromLatin1(c.steps));
        EXPECT_EQ(seen.result, c.result);
        EXPECT_EQ(boxes_.boxes, c.boxes);
        // An accepted login leaves only ClientData and the Security element with the stored user,
        // domain and password. Only the remember flag and the last login change: for "remember
        // cleared", Remember becomes 0 and LastUser and LastDomain empty.
        if (c.result == kIdOk) {
            EXPECT_EQ(file_.Bytes(),
                      test::Join({{"<ClientData>"},
                                  test::SecurityLines(2, "Ann", "HQ", u"s3cret", c.remember,
                                                      c.lastUser, c.lastDomain),
                                  {"</ClientData>"}}));
        } else {
            // A rejected or cancelled login must leave the file byte for byte as stored.
            EXPECT_EQ(file_.Bytes(), before) << "only a successful login writes";
        }
        // A rejected login keeps what the user typed: "user:ann" leaves "ann" in the edit and the
        // stored "HQ" in the domain.
        if (c.result == kStillOpen) {
            EXPECT_EQ(seen.user, QString::fromLatin1(c.shownUser));
            EXPECT_EQ(seen.domain, QString::fromLatin1(c.shownDomain));
        }
    }
}

// A start-up with each password type: the wrong entry keeps the dialog and writes nothing,
// cancelling ends the start-up with the file as it was, the right entry opens the viewer.
struct StartCase {
    const char* name;
    int type;
    const char* wrong;  // null: nothing is wrong for this type
    const char* right;
    std::vector<Box> wrongBoxes;
};

TEST_F(LoginDialogTest, StartUpWithEachPasswordType) {
    const StartCase cases[] = {
        {"no password", settings::NoPassword, nullptr, "enter", {}},
        {"PIN", settings::SimplePassword, "pad:4321k", "pad:1234k", {kWrongPin}},
        {"advanced", settings::AdvancedPassword, "user:Ann domain:HQ password:secret enter",
         "user:Ann domain:HQ password:s3cret enter", {kWrongLogin}},
        {"unknown type", 7, nullptr, "enter", {}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The PIN type gets 1234 and every other type s3cret, matching the right steps below.
        StoreSecurity(c.type, c.type == settings::SimplePassword ? u"1234" : u"s3cret");
        const std::string stored = file_.Bytes();
        // Types with a null wrong entry have nothing to reject and go straight to the right entry.
        if (c.wrong) {
            boxes_.boxes.clear();
            const Seen wrong = Run(QString::fromLatin1(c.wrong));
            EXPECT_EQ(wrong.result, kStillOpen);
            EXPECT_EQ(boxes_.boxes, c.wrongBoxes);
            boxes_.boxes.clear();
            // Each Run opens a new dialog, so the wrong entry is repeated here before cancel.
            EXPECT_EQ(Run(QString::fromLatin1(c.wrong) + " cancel").result, kIdCancel);
            store_.reset();  // the program ends: the store goes with its window
            EXPECT_EQ(file_.Bytes(), stored);
        }
        boxes_.boxes.clear();
        // For the no-password and unknown types, a plain enter is expected to accept.
        EXPECT_EQ(Run(QString::fromLatin1(c.right)).result, kIdOk);
        EXPECT_TRUE(boxes_.boxes.empty());
        // Dropping the store lets any save it makes on going reach the file before the comparison.
        store_.reset();
        // Only the advanced type is left out here, since its accepted login writes the
        // remembered-login fields, as the previous test checks.
        if (c.type != settings::AdvancedPassword) {
            EXPECT_EQ(file_.Bytes(), stored);
        }
    }
}

// The advanced form as its resource lays it out: every control by id, kind, text and place.
TEST_F(LoginDialogTest, FormControlsInDialogUnits) {
    // The dialog is built but never run, so ExpectForm checks the layout as constructed.
    StoreSecurity(settings::AdvancedPassword, u"s3cret");
    store_ = std::make_unique<settings::SettingsStore>(file_.path);
    LoginDialog dialog(*store_, nullptr);
    // Positions are in dialog units: the PIN edit's 45, 27, 42 x 14 becomes pixels from (67, 43)
    // to (129, 65), since 45 * 6 / 4 = 67, 27 * 13 / 8 = 43 and (45 + 42) * 6 / 4 - 1 = 129.
    test::ExpectForm(dialog, {
                                 {1059, "static", "", 12, 16, 122, 26},
                                 {1063, "static", "Pin:", 26, 30, 14, 8},
                                 {1060, "edit", "", 45, 27, 42, 14},
                                 {1064, "static", "Username:", 5, 47, 36, 8},
                                 {1061, "edit", "", 45, 44, 76, 14},
                                 {1067, "static", "Domain:", 7, 63, 27, 8},
                                 {1068, "edit", "", 45, 60, 76, 14},
                                 {1065, "static", "Password:", 7, 79, 34, 8},
                                 {1062, "edit", "", 45, 76, 76, 14},
                                 {1069, "check", "Remember username and domain", 7, 95,
                                  122, 10},
                                 {1066, "button", "Cancel", 48, 107, 40, 14},
                             });
}

}  // namespace
}  // namespace tarn::ui
