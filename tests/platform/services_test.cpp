// Dialog units, message boxes, popup menus, the shell's full-screen flags and the idle time-outs.
#include "platform/dialog_units.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/power.h"
#include "platform/shell.h"

#include "platform/device_screen.h"
#include "platform/message_window.h"
#include "tests/platform/qt_app.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarn::platform {
namespace {

// Each test calls only static services, so the fixture's one job is to make the shared
// QApplication before any widget is built.
class ServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TestApp(); }
};

// The expectations fit x times 3/2 and y times 13/8, rounded down: X(119) is 178.5 → 178, Y(125)
// is 203.125 → 203, Y(154) is 250.25 → 250, and Y(1) stays 1.
TEST_F(ServicesTest, DialogUnits) {
    EXPECT_EQ(DialogUnits::X(4), 6);
    EXPECT_EQ(DialogUnits::Y(8), 13);
    // The separator line and the banner of the dialogs.
    EXPECT_EQ(DialogUnits::Rect(0, 10, 160, 1), QRect(0, 16, 240, 1));
    EXPECT_EQ(DialogUnits::Rect(20, 125, 119, 16), QRect(30, 203, 178, 26));
    // The login dialog: 138 x 154 units.
    EXPECT_EQ(DialogUnits::X(138), 207);
    EXPECT_EQ(DialogUnits::Y(154), 250);
}

// Full-screen windows cover the main window's place, also while the main window is hidden (the
// full-screen view hides it).
TEST_F(ServicesTest, DeviceScreenFollowsTheMainWindow) {
    MessageWindow main;
    main.resize(240, 320);
    DeviceScreen::SetScreenWindow(&main);
    main.show();
    // Moving the window off the origin makes the expected rectangle differ from the local one, so
    // Geometry must report global coordinates.
    main.move(100, 50);
    // Lets the show and the move take effect before mapToGlobal reads the window's place.
    QCoreApplication::processEvents();
    const QRect seen(main.mapToGlobal(QPoint(0, 0)), QSize(240, 320));
    // Hiding before asking Geometry is what proves the rectangle is still the main window's while
    // it is hidden.
    main.hide();
    EXPECT_EQ(DeviceScreen::Geometry(), seen);
    MessageWindow full(nullptr, Qt::FramelessWindowHint);
    DeviceScreen::Place(&full);
    full.show();
    EXPECT_EQ(QRect(full.mapToGlobal(QPoint(0, 0)), full.size()), seen);
    EXPECT_EQ(DeviceScreen::ToGlobal(QPoint(36, 32)), seen.topLeft() + QPoint(36, 32));
    // DeviceScreen keeps the window it was given in shared state; clearing it keeps later tests
    // from reaching main after it is destroyed at the end of this scope.
    DeviceScreen::SetScreenWindow(nullptr);
}

TEST_F(ServicesTest, MessageBoxShowsTheExactTextAndCaption) {
    // Through the hook.
    QString text, caption;
    // While a hook is set, ShowMessageBox passes the text and caption to it, and the hook's return
    // value becomes the result.
    SetMessageBoxHook([&](const QString& t, const QString& c) {
        text = t;
        caption = c;
        return kIdOk;
    });
    EXPECT_EQ(ShowMessageBox(nullptr, u"Pin number incorrect", u"Login error"), kIdOk);
    // Clearing the hook makes the second call build a real box.
    SetMessageBoxHook({});
    EXPECT_EQ(text, QStringLiteral("Pin number incorrect"));
    EXPECT_EQ(caption, QStringLiteral("Login error"));

    // On screen: a box with that text, caption and one OK button.
    QString shownText, shownCaption;
    int buttons = 0;
    // ShowMessageBox blocks in the box's modal loop, so this zero-delay timer fires inside that
    // loop while the box is the active modal widget; clicking OK ends the loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed ASSERT here leaves only this lambda, not the test, and the box would then stay
        // open.
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        shownCaption = box->windowTitle();
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ShowMessageBox(nullptr, u"Passwords do not match", u"Password error"), kIdOk);
    EXPECT_EQ(shownText, QStringLiteral("Passwords do not match"));
    EXPECT_EQ(shownCaption, QStringLiteral("Password error"));
    EXPECT_EQ(buttons, 1);
}

TEST_F(ServicesTest, PopupMenuSendsTheChosenCommandToItsOwner) {
    MessageWindow owner;
    std::vector<uint32_t> commands;
    owner.OnCommandRange(1000, 1128, [&](uint32_t id) { commands.push_back(id); });

    PopupMenu menu;
    for (int i = 0; i < 3; ++i)
        menu.AppendItem(1000 + static_cast<uint32_t>(i), QStringLiteral("Unit %1").arg(i));
    ASSERT_EQ(menu.ItemCount(), 3);
    // There are three items, indexes 0 to 2, so index 3 is rejected and nothing is checked.
    EXPECT_TRUE(menu.CheckItem(1, true));
    EXPECT_FALSE(menu.CheckItem(3, true));
    EXPECT_EQ(menu.ItemText(2), QStringLiteral("Unit 2"));
    EXPECT_EQ(menu.ItemCommand(2), 1002u);

    // Through the hook: it sees the device-screen point.
    QPoint asked;
    // The hook takes the place of the on-screen menu; the point it gets is the one passed to
    // Track, still in device-screen coordinates.
    SetPopupMenuHook([&](const PopupMenu& m, QPoint p) {
        asked = p;
        return m.ItemCommand(2);
    });
    EXPECT_EQ(menu.Track(&owner, QPoint(36, 32)), 1002u);
    SetPopupMenuHook({});
    EXPECT_EQ(asked, QPoint(36, 32));
    // Track posts the chosen command to the owner, so the handler runs only once the posted events
    // are delivered.
    EXPECT_TRUE(commands.empty());  // posted, not sent
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(commands, std::vector<uint32_t>{1002});

    // On screen: the menu opens at the point of the device screen; choosing an item leaves the
    // check marks as they were.
    QPoint openedAt;
    // As with the message box, this runs inside Track's menu loop; the first Down highlights the
    // first item and Return chooses it, so the expected command is 1000.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(shown, nullptr);
        openedAt = shown->pos();
        QTest::keyClick(shown, Qt::Key_Down);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    const uint32_t chosen = menu.Track(&owner, QPoint(36, 60));
    EXPECT_EQ(openedAt, DeviceScreen::ToGlobal(QPoint(36, 60)));
    EXPECT_EQ(chosen, 1000u);
    // Item 1 stays checked from the earlier CheckItem, and choosing item 0 leaves it unchecked.
    EXPECT_TRUE(menu.IsChecked(1));
    EXPECT_FALSE(menu.IsChecked(0));
}

TEST_F(ServicesTest, ShellFullScreenFlags) {
    // Clears the recorded calls and flags so that CallCount counts only this test's three calls.
    Shell::ResetRecord();
    EXPECT_EQ(kShfsHideAll, 0x2Au);
    EXPECT_EQ(kShfsShowAll, 0x15u);
    Shell::FullScreen(nullptr, 0x2A);
    EXPECT_TRUE(Shell::TaskBarHidden() && Shell::SipButtonHidden() && Shell::StartIconHidden());
    Shell::FullScreen(nullptr, 0x15);
    EXPECT_FALSE(Shell::TaskBarHidden() || Shell::SipButtonHidden() || Shell::StartIconHidden());
    // A single flag changes only its own part: the task bar is hidden, while the start icon keeps
    // the shown state left by the previous call.
    Shell::FullScreen(nullptr, kShfsHideTaskBar);
    EXPECT_TRUE(Shell::TaskBarHidden());
    EXPECT_FALSE(Shell::StartIconHidden());
    EXPECT_EQ(Shell::LastFlags(), kShfsHideTaskBar);
    EXPECT_EQ(Shell::CallCount(), 3);
}

// The variable holds up to three comma-separated fields, battery, external and wakeup, in that
// order.
TEST_F(ServicesTest, IdleTimeouts) {
    const struct {
        const char* env;
        IdleTimeouts expected;
    } cases[] = {{nullptr, {0, 0, 0}},       {"180,60,30", {180, 60, 30}}, {"180", {180, 0, 0}},
                 {"180,,30", {180, 0, 30}},  {"x,60", {0, 60, 0}},         {"99999999999,1", {0, 1, 0}}};
    // Each field that is missing, empty, not a number or too large reads as 0 on its own without
    // spoiling the others: "x,60" still gives 60, and "99999999999,1" still gives 1.
    for (const auto& c : cases) {
        if (c.env)
            setenv("TARNVIEW_IDLE_TIMEOUTS", c.env, 1);
        else
            unsetenv("TARNVIEW_IDLE_TIMEOUTS");
        const IdleTimeouts t = Power::ReadIdleTimeouts();
        EXPECT_EQ(t.battery, c.expected.battery) << (c.env ? c.env : "unset");
        EXPECT_EQ(t.external, c.expected.external) << (c.env ? c.env : "unset");
        EXPECT_EQ(t.wakeup, c.expected.wakeup) << (c.env ? c.env : "unset");
    }
    // Unsetting the variable keeps later tests from inheriting the last case's value.
    unsetenv("TARNVIEW_IDLE_TIMEOUTS");
}

}  // namespace
}  // namespace tarn::platform
