// SecurityDialog: the stored choice shown when it opens, the type switches, the keypad, the checks
// with their boxes and the settings file's bytes after each confirmed change, driven by taps and
// keys.
#include "ui/dialogs/security_dialog.h"

#include "tests/ui/dialogs/dialog_harness.h"

#include <QRadioButton>
#include <QToolButton>

#include <memory>

namespace tarn::ui {
namespace {

using platform::kIdCancel;
using platform::kIdOk;
using platform::MessageWindow;
using test::Box;

// Result code the harness passes to EndDialog when the steps leave the dialog open, so a test can
// tell a dialog that was still open from a result the dialog gave itself, such as kIdOk or
// kIdCancel.
constexpr int kStillOpen = 0;

// One step a word: "pad:12c4k" taps keys (c clear, k the enter key); "none", "simple",
// "advanced" tap the radio buttons; "pin:", "user:", "domain:", "password:", "confirm:" type into
// that edit ("password:" and "confirm:" also take "#N", N times "p"); "focus:simple" puts the
// focus on that radio button; "enter", "escape", "ok" (the title strip).
void Do(SecurityDialog& d, const QString& step) {
    // The argument is the text after the first colon, so "pad:12c4k" gives "12c4k"; a step without
    // a colon, such as "enter" or "advanced", gets an empty argument.
    QString arg = step.section(u':', 1);
    // "#99" becomes a run of 99 letters "p", which keeps long passwords out of the step strings
    // while still reaching the 99 and 100 character limits.
    if (arg.startsWith(u'#'))
        arg = QString(arg.mid(1).toInt(), u'p');
    const std::map<QString, int> radios = {
        {"none", kSecurityNone}, {"simple", kSecuritySimple}, {"advanced", kSecurityAdvanced}};
    const std::map<QString, int> edits = {{"pin", kSecurityPin},
                                          {"user", kSecurityUser},
                                          {"domain", kSecurityDomain},
                                          {"password", kSecurityPassword},
                                          {"confirm", kSecurityConfirm}};
    // Only the text before the first colon chooses the action, so "focus:simple" is handled as
    // "focus", with "simple" looked up in the radio map.
    const QString verb = step.section(u':', 0, 0);
    if (verb == u"pad") {
        for (QChar c : arg) {
            // Each character becomes one key message: 'c' the clear key, 'k' the enter key, and a
            // digit its offset from kKeyDigit0, so '4' taps kKeyDigit0 + 4.
            const uint32_t message = c == u'c' ? kKeyClear
                                     : c == u'k' ? kKeyOk
                                                 : kKeyDigit0 + static_cast<uint32_t>(c.digitValue());
            test::Tap(d.Keypad()->Key(message));
        }
    } else if (radios.count(verb)) {
        test::Tap(d.Item(radios.at(verb)));
    } else if (edits.count(verb)) {
        test::Type(d.Item(edits.at(verb)), arg);
    } else if (verb == u"focus") {
        // Only radio buttons can be focused this way; the argument is looked up in the same map
        // the tap verbs use.
        d.Item(radios.at(arg))->setFocus();
    } else if (verb == u"enter") {
        test::Press(d, Qt::Key_Return);
    } else if (verb == u"escape") {
        test::Press(d, Qt::Key_Escape);
    } else if (verb == u"ok") {
        test::Tap(d.OkButton());
    } else {
        // FAIL records a fatal failure and returns from Do only; the caller's loop goes on with
        // the next step.
        FAIL() << "unknown step " << step.toStdString();
    }
}

// What the dialog shows: the checked type (-1 for none), which group is shown, the PIN text.
struct Shown {
    // -1 when no radio button is checked, as with the stored type 7; otherwise the button's offset
    // from kSecurityNone, so 0 for none, 1 for simple and 2 for advanced, matching the stored type
    // numbers.
    int checked = -1;
    // Judged by the PIN edit alone; Look then expects the PIN label and every keypad key to agree
    // with it.
    bool simple = false;
    bool advanced = false;
    QString pin;
    // The id of whichever of the five edits has the focus, or 0 when none of them does, for
    // example when a radio button holds it.
    int focus = 0;

    // The defaulted comparison covers every field, so one EXPECT_EQ checks the whole view; PrintTo
    // gives gtest a readable form on failure.
    bool operator==(const Shown&) const = default;
    friend void PrintTo(const Shown& s, std::ostream* os) {
        *os << "checked " << s.checked << ", simple " << s.simple << ", advanced " << s.advanced
            << ", PIN \"" << s.pin.toStdString() << "\", focus " << s.focus;
    }
};

Shown Look(const SecurityDialog& d) {
    Shown s;
    for (int id : {kSecurityNone, kSecuritySimple, kSecurityAdvanced})
        if (static_cast<QRadioButton*>(d.Item(id))->isChecked())
            s.checked = id - kSecurityNone;
    s.simple = d.Item(kSecurityPin)->isVisible();
    // Every key and label of a group is shown with it, and the groups never show together.
    for (int id : {kSecurityPinLabel})
        EXPECT_EQ(d.Item(id)->isVisible(), s.simple);
    // Walks the key message ids from kKeyDigit0 up to kKeyOk and expects each key to be shown
    // exactly when the PIN edit is.
    for (uint32_t m = kKeyDigit0; m <= kKeyOk; ++m)
        EXPECT_EQ(d.Keypad()->Key(m)->isVisible(), s.simple) << m;
    s.advanced = d.Item(kSecurityUser)->isVisible();
    for (int id : {kSecurityDomainLabel, kSecurityDomain, kSecurityUserLabel,
                   kSecurityPasswordLabel, kSecurityPassword, kSecurityConfirmLabel,
                   kSecurityConfirm})
        EXPECT_EQ(d.Item(id)->isVisible(), s.advanced) << id;
    // Read even while the simple group is hidden, so after switching to advanced the view still
    // reports the PIN text "1234".
    s.pin = test::TextOf(d.Item(kSecurityPin));
    // Only the five edits are considered; the focus on anything else leaves focus at 0.
    for (int id : {kSecurityPin, kSecurityUser, kSecurityDomain, kSecurityPassword,
                   kSecurityConfirm})
        if (d.focusWidget() == d.Item(id))
            s.focus = id;
    return s;
}

class SecurityDialogTest : public ::testing::Test {
protected:
    // Called once before the suite's first test, ahead of any dialog being built.
    static void SetUpTestSuite() { test::TestApp(); }

    void Store(int type, const std::u16string& user, const std::u16string& password) {
        // The store of an earlier Run is dropped before the file is rewritten, so it cannot
        // outlive this write.
        store_.reset();
        settings::SettingsStore store(file_.path);
        settings::SecurityInfo info;
        info.Type = type;
        info.User = user;
        // Only the advanced type gets a domain, which the opening test expects back in the domain
        // edit.
        info.Domain = type == settings::AdvancedPassword ? u"HQ" : u"";
        info.Password = password;
        info.Remember = true;  // a remembered login, which confirming forgets
        // Stored alongside Remember so that the expected file after confirming, built by Confirmed
        // with false and two empty strings, shows these being cleared.
        info.LastUser = u"Ann";
        info.LastDomain = u"HQ";
        store.SetSecurity(info);
    }

    // Opens the dialog on the file, runs the steps, and reports what it showed then.
    int Run(const QString& steps, Shown* shown = nullptr) {
        // A fresh store reads what Store just wrote; it lives in store_ because the dialog is
        // given a reference to it.
        store_ = std::make_unique<settings::SettingsStore>(file_.path);
        SecurityDialog dialog(*store_, nullptr);
        test::Watchdog dog;
        // The steps run inside the dialog's modal loop, once the window titled "Security" is
        // shown.
        test::WhenShown(QStringLiteral("Security"), [&](MessageWindow&) {
            for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
                Do(dialog, step);
                // A step that closed the dialog ends the run: Look is skipped and RunModal returns
                // the dialog's own result, such as kIdOk or kIdCancel.
                if (!dialog.isVisible())
                    return;
            }
            if (shown)
                *shown = Look(dialog);
            // Otherwise the view is taken while the dialog is still open, and the harness closes
            // it with kStillOpen.
            dialog.EndDialog(kStillOpen);
        });
        return dialog.RunModal();
    }

    // The expected file after an accepted change: the type and three texts as confirmed, then
    // false and two empty strings, whatever Store put there before.
    static std::string Confirmed(int type, const std::string& user, const std::string& domain,
                                 const std::u16string& password) {
        return test::Join({{"<ClientData>"},
                           test::SecurityLines(type, user, domain, password, false, "", ""),
                           {"</ClientData>"}});
    }

    test::SettingsFile file_;
    std::unique_ptr<settings::SettingsStore> store_;
    test::BoxCatcher boxes_;
};

TEST_F(SecurityDialogTest, OpensWithTheStoredChoice) {
    const struct {
        const char* name;
        int type;
        std::u16string password;
        Shown shown;
    } cases[] = {
        {"no password", 0, u"", {0, false, false, "", 0}},
        {"PIN", 1, u"1234", {1, true, false, "1234", kSecurityPin}},
        {"advanced", 2, u"s3cret", {2, false, true, "", kSecurityUser}},
        {"unknown type", 7, u"", {-1, false, false, "", 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the advanced case stores a user; the unknown type 7 opens with no radio checked and
        // neither group shown.
        Store(c.type, c.type == 2 ? u"Ann" : u"", c.password);
        Shown shown;
        // No steps, so the dialog is still open when looked at and Run returns kStillOpen.
        EXPECT_EQ(Run("", &shown), kStillOpen);
        EXPECT_EQ(shown, c.shown);
    }
    // The advanced entries as stored, the password in both password edits.
    Store(2, u"Ann", u"s3cret");
    // This part does not go through Run, so its callback can read the edits' texts and echo modes
    // directly.
    store_ = std::make_unique<settings::SettingsStore>(file_.path);
    SecurityDialog dialog(*store_, nullptr);
    test::WhenShown("Security", [&](MessageWindow&) {
        EXPECT_EQ(dialog.Edit(kSecurityUser)->text(), "Ann");
        EXPECT_EQ(dialog.Edit(kSecurityDomain)->text(), "HQ");
        EXPECT_EQ(dialog.Edit(kSecurityPassword)->text(), "s3cret");
        EXPECT_EQ(dialog.Edit(kSecurityConfirm)->text(), "s3cret");
        EXPECT_EQ(dialog.Edit(kSecurityPassword)->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.Edit(kSecurityConfirm)->echoMode(), QLineEdit::Password);
        // The user name opens selected, with the focus on the user edit as the advanced case above
        // expects.
        EXPECT_EQ(dialog.Edit(kSecurityUser)->selectedText(), "Ann");
        // Cancel leaves the stored file as Store wrote it.
        dialog.EndDialog(kIdCancel);
    });
    dialog.RunModal();
}

TEST_F(SecurityDialogTest, KeypadAndTypeSwitches) {
    // The keypad and typing differ at the limit: ten keypad digits give "1234567890", while twelve
    // typed digits stop at "123456789".
    const struct {
        const char* name;
        const char* steps;
        Shown shown;
    } cases[] = {
        {"the first key replaces the stored PIN", "pad:56", {1, true, false, "56", kSecurityPin}},
        {"clear, then a key", "pad:5c7", {1, true, false, "7", kSecurityPin}},
        {"the keypad passes the typing limit", "pad:1234567890",
         {1, true, false, "1234567890", kSecurityPin}},
        {"typing stops at 9 characters", "pin:123456789012",
         {1, true, false, "123456789", kSecurityPin}},
        {"to advanced and back keeps the PIN text", "advanced simple",
         {1, true, false, "1234", kSecurityPin}},
        {"after the way back the next key replaces it", "pad:5 advanced simple pad:9",
         {1, true, false, "9", kSecurityPin}},
        {"advanced hides the keypad", "advanced", {2, false, true, "1234", kSecurityUser}},
        {"no password hides the keypad", "none", {0, false, false, "1234", 0}},
        {"no password after advanced hides its group", "advanced none",
         {0, false, false, "1234", 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case opens on a stored PIN of "1234", so "pad:56" showing "56" rather than
        // "123456" proves the first key replaces the stored text.
        Store(1, u"", u"1234");
        Shown shown;
        EXPECT_EQ(Run(c.steps, &shown), kStillOpen);
        EXPECT_EQ(shown, c.shown);
        // No key press or type switch may bring up a message box.
        EXPECT_TRUE(boxes_.boxes.empty());
    }
}

// One confirming run; an accepted case leaves box empty and focus at 0, a refused one leaves file
// empty.
struct ConfirmCase {
    const char* name;
    const char* steps;
    Box box;           // empty: accepted
    int focus;         // the edit refused
    std::string file;  // accepted: the file afterwards
};

TEST_F(SecurityDialogTest, ConfirmingChecksAndStores) {
    const Box kTooLong{"Passwords is limited to 9 characters", "Password error"};
    const Box kNumeric{"Passwords must be numeric", "Password error"};
    const Box kMismatch{"Passwords do not match", "Password error"};
    // 99 letters is the longest password accepted; the expected file needs the same letters as
    // UTF-16, widened char by char below.
    const std::string longPassword(99, 'p');
    // The password comparison is case sensitive ("Pw" against "pw" is refused), and a password
    // with an empty confirmation is refused as a mismatch before the username and domain rules are
    // applied.
    const ConfirmCase cases[] = {
        {"a PIN from the keypad", "pad:56 pad:k", {}, 0, Confirmed(1, "", "", u"56")},
        {"a PIN of 9 digits", "pin:123456789 enter", {}, 0, Confirmed(1, "", "", u"123456789")},
        {"an empty PIN", "pad:c ok", {}, 0, Confirmed(1, "", "", u"")},
        {"a PIN with a leading zero", "pad:c0042 pad:k", {}, 0, Confirmed(1, "", "", u"0042")},
        {"10 digits from the keypad", "pad:1234567890 pad:k", kTooLong, kSecurityPin, {}},
        {"a letter typed", "pin:12a4 enter", kNumeric, kSecurityPin, {}},
        {"a sign typed", "pin:-12 enter", kNumeric, kSecurityPin, {}},
        {"no password", "none enter", {}, 0, Confirmed(0, "", "", u"")},
        {"Enter on a radio button", "none focus:none enter", {}, 0, Confirmed(0, "", "", u"")},
        {"advanced", "advanced user:Bo domain:Site password:Pw1 confirm:Pw1 enter", {}, 0,
         Confirmed(2, "Bo", "Site", u"Pw1")},
        {"advanced, empty texts", "advanced enter", {}, 0, Confirmed(2, "", "", u"")},
        {"advanced, 99 characters", "advanced user:Bo password:#99 confirm:#99 enter", {}, 0,
         Confirmed(2, "Bo", "", std::u16string(longPassword.begin(), longPassword.end()))},
        {"passwords differ in letter case", "advanced user:Bo password:Pw confirm:pw enter",
         kMismatch, kSecurityPassword, {}},
        // A login that can never authenticate, refused after the mismatch check.
        {"a user without a password", "advanced user:Bo domain:Site enter",
         {"A username needs a password", "Password error"}, kSecurityPassword, {}},
        {"a password without a user", "advanced password:p confirm:p enter",
         {"A password needs a username", "Password error"}, kSecurityUser, {}},
        {"a domain without both", "advanced domain:Site enter",
         {"A domain needs a username and a password", "Password error"}, kSecurityUser, {}},
        {"a user and a password that differs from its confirmation",
         "advanced user:Bo password:p enter", kMismatch, kSecurityPassword, {}},
        {"100 characters", "advanced user:Bo password:#100 confirm:#100 enter",
         {"Passwords are limited to 99 characters", "Password error"}, kSecurityPassword, {}},
        {"\"<\" in the user name", "advanced user:B<o password:p confirm:p enter",
         {"A username cannot contain \"<\"", "Password error"}, kSecurityUser, {}},
        {"\"<\" in the domain", "advanced user:Bo domain:<S> password:p confirm:p enter",
         {"A domain cannot contain \"<\"", "Password error"}, kSecurityDomain, {}},
        {"a password the code page cannot hold",
         "advanced user:Bo password:p\u0142 confirm:p\u0142 enter",
         {"The password has characters that cannot be stored", "Password error"},
         kSecurityPassword, {}},
        {"a user name the code page cannot hold", "advanced user:\u0410nn password:p confirm:p ok",
         {"The username has characters that cannot be stored", "Password error"}, kSecurityUser,
         {}},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a stored PIN of "1234" and records its exact bytes, so a refusal
        // can be checked as leaving the file untouched.
        Store(1, u"", u"1234");
        const std::string before = file_.Bytes();
        boxes_.boxes.clear();
        // A store of its own per case, read from the file just rewritten.
        store_ = std::make_unique<settings::SettingsStore>(file_.path);
        SecurityDialog dialog(*store_, nullptr);
        test::Watchdog dog;
        test::WhenShown("Security", [&](MessageWindow&) {
            std::map<int, QString> typed;
            for (const QString& step : QString::fromUtf8(c.steps).split(u' ', Qt::SkipEmptyParts)) {
                // Before each confirming step all five edits are recorded; a refusal must leave
                // each of them with the text it had then.
                if (step == u"enter" || step == u"ok" || step == u"pad:k") {
                    for (int id : {kSecurityPin, kSecurityUser, kSecurityDomain,
                                   kSecurityPassword, kSecurityConfirm})
                        typed[id] = dialog.Edit(id)->text();
                }
                Do(dialog, step);
                // Accepted: the dialog closed itself, and the refusal checks below do not apply.
                if (!dialog.isVisible())
                    return;
            }
            // Refused: the entries are as they were and the refused edit has the focus.
            for (const auto& [id, text] : typed)
                EXPECT_EQ(dialog.Edit(id)->text(), text) << id;
            // Reached only by refused cases, so c.focus always names the edit that was refused.
            EXPECT_EQ(dialog.focusWidget(), dialog.Item(c.focus));
            dialog.EndDialog(kStillOpen);
        });
        const int result = dialog.RunModal();
        // An empty box text marks an accepted case.
        if (c.box.text.isEmpty()) {
            EXPECT_EQ(result, kIdOk);
            EXPECT_TRUE(boxes_.boxes.empty());
            EXPECT_EQ(file_.Bytes(), c.file);
        } else {
            EXPECT_EQ(result, kStillOpen);
            // Refused: exactly the one expected box, and the file byte for byte as before.
            EXPECT_EQ(boxes_.boxes, std::vector<Box>{c.box});
            EXPECT_EQ(file_.Bytes(), before);
        }
    }
}

TEST_F(SecurityDialogTest, AnUnknownTypeIsStoredAgainWithEmptyTexts) {
    // Type 7 stored with a user and a password; Enter keeps the type but writes empty user, domain
    // and password.
    Store(7, u"Ann", u"1234");
    EXPECT_EQ(Run("enter"), kIdOk);
    EXPECT_EQ(file_.Bytes(), Confirmed(7, "", "", u""));
}

TEST_F(SecurityDialogTest, CancelStoresNothing) {
    Store(1, u"", u"1234");
    const std::string before = file_.Bytes();
    // A complete, matching login is typed and then Escape: the result is cancel and the bytes stay
    // as Store left them.
    EXPECT_EQ(Run("advanced user:Bo password:p confirm:p escape"), kIdCancel);
    EXPECT_EQ(file_.Bytes(), before);
}

// The form as its resource lays it out: every control by id, kind, text and place (the PIN
// edit and the domain edit share their place; only one group shows at a time).
TEST_F(SecurityDialogTest, FormControlsInDialogUnits) {
    // The dialog is only built, never run; the controls are checked as constructed.
    store_ = std::make_unique<settings::SettingsStore>(file_.path);
    SecurityDialog dialog(*store_, nullptr);
    test::ExpectForm(dialog, {
                                 {1045, "radio", "No Password", 7, 13, 57, 10},
                                 {1046, "radio", "Simple Password", 7, 23, 69, 10},
                                 {1047, "radio", "Advanced Password", 7, 33, 81, 10},
                                 {1058, "static", "Pin:", 26, 47, 14, 8},
                                 {1057, "edit", "", 45, 44, 42, 14},
                                 {1059, "static", "Domain:", 14, 46, 27, 8},
                                 {1060, "edit", "", 45, 43, 76, 14},
                                 {1054, "static", "Username:", 5, 64, 36, 8},
                                 {1051, "edit", "", 45, 61, 76, 14},
                                 {1055, "static", "Password:", 7, 80, 34, 8},
                                 {1052, "edit", "", 45, 77, 76, 14},
                                 {1056, "static", "Confirm:", 13, 96, 28, 8},
                                 {1053, "edit", "", 45, 93, 76, 14},
                             });
}

}  // namespace
}  // namespace tarn::ui
