// The viewer's own saves of the settings file (the login's "remember", Setup's changes) while
// tarnview-cli changes the same file: each save is applied to what the file holds then, so the
// units the command line added survive; a failed save after the login is said.
#include "ui/main_viewer_window.h"

#include "platform/popup_menu.h"
#include "platform/window_messages.h"
#include "settings/settings_store.h"
#include "tests/ui/dialogs/dialog_harness.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/dialogs/setup_dialog.h"
#include "ui/dialogs/unit_dialog.h"
#include "ui/dialogs/units_list_dialog.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarn::ui {
namespace {

using platform::MessageWindow;
using test::Box;

class ViewerSavesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TestApp(); }

    void SetUp() override {
        // An advanced login with one unit, as a user left it.
        settings::SettingsStore store(file_.path);
        settings::SecurityInfo info;
        info.Type = settings::AdvancedPassword;
        info.User = u"Ann";
        info.Domain = u"HQ";
        info.Password = u"s3cret";
        store.SetSecurity(info);
        store.AddUnit(u"Lobby", u"10.0.0.7", u"5001", u"5000");
    }

    // tarnview-cli units add NAME on the same file, as another program while the viewer runs.
    void CliAdds(const std::string& name) {
        const std::string command = std::string(TARN_CLI) + " units add " + name +
                                    " 10.0.0.9 --config '" + file_.path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    std::vector<std::u16string> UnitsOnDisk() const {
        settings::SettingsStore store(file_.path);
        store.SetSaveOnDestruction(false);
        std::vector<std::u16string> names(static_cast<size_t>(store.UnitCount()));
        for (int32_t i = 0; i < store.UnitCount(); ++i)
            store.GetUnitName(i, names[static_cast<size_t>(i)]);
        return names;
    }

    // The viewer started on the file: the login is shown, `whileOpen` runs, then the right
    // login with "remember" is confirmed.
    std::unique_ptr<MainViewerWindow> StartWithLogin(const std::function<void()>& whileOpen) {
        MainViewerWindow::Options options;
        options.settingsPath = file_.path;
        auto window = std::make_unique<MainViewerWindow>(options);
        test::Watchdog dog;
        test::WhenShown(QStringLiteral("Login"), [&](MessageWindow& w) {
            whileOpen();
            test::Type(w.focusWidget(), "Ann");
            auto& login = dynamic_cast<LoginDialog&>(w);
            test::Type(login.Item(kLoginDomain), "HQ");
            test::Type(login.Item(kLoginPassword), "s3cret");
            test::Tap(login.Item(kLoginRemember));
            test::Press(login, Qt::Key_Return);
        });
        window->Send(platform::kWmInitDialog, 0, 0);
        return window;
    }

    test::SettingsFile file_;
    test::BoxCatcher boxes_;
};

TEST_F(ViewerSavesTest, UnitsAddedByTheCommandLineSurviveTheLoginAndSetup) {
    auto window = StartWithLogin([&] { CliAdds("Gate"); });
    ASSERT_NE(window->Button(kUnitsButton), nullptr);  // the login passed
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(UnitsOnDisk(), (std::vector<std::u16string>{u"Lobby", u"Gate"}));
    settings::SecurityInfo stored;
    settings::SettingsStore(file_.path).GetSecurity(stored);
    EXPECT_TRUE(stored.Remember);
    EXPECT_EQ(stored.LastUser, u"Ann");
    EXPECT_EQ(stored.Password, u"s3cret");
    EXPECT_EQ(window->UnitsMenu()->ItemCount(), 2);

    // Another unit from the command line while the viewer runs; Setup's list shows it and an
    // Add there keeps it.
    CliAdds("Dock");
    QStringList listed;
    test::Watchdog dog;
    test::WhenShown(QStringLiteral("Setup"), [&](MessageWindow& setup) {
        test::WhenShown(QStringLiteral("Corvane Units"), [&](MessageWindow& w) {
            auto& list = dynamic_cast<UnitsListDialog&>(w);
            for (int i = 0; i < list.List()->topLevelItemCount(); ++i)
                listed << list.List()->topLevelItem(i)->text(1);
            CliAdds("Pier");  // while the list is open
            test::WhenShown(QStringLiteral("Add Corvane Unit"), [&](MessageWindow& add) {
                auto& unit = dynamic_cast<DeviceDialog&>(add);
                test::Type(unit.Item(kUnitName), "Yard");
                test::Type(unit.Item(kUnitAddress), "10.0.0.10");
                test::Press(add, Qt::Key_Return);
            });
            test::Tap(list.Item(kUnitsAdd));
            listed << "|";
            for (int i = 0; i < list.List()->topLevelItemCount(); ++i)
                listed << list.List()->topLevelItem(i)->text(1);
            list.EndDialog(platform::kIdOk);
        });
        test::Tap(dynamic_cast<DeviceDialog&>(setup).Item(kSetupUnits));
        setup.EndDialog(platform::kIdOk);
    });
    window->Send(kMsgSetupButton, 0, 0);
    EXPECT_EQ(listed.join(u','), "Lobby,Gate,Dock,|,Lobby,Gate,Dock,Pier,Yard");
    EXPECT_EQ(UnitsOnDisk(),
              (std::vector<std::u16string>{u"Lobby", u"Gate", u"Dock", u"Pier", u"Yard"}));
    EXPECT_EQ(window->UnitsMenu()->ItemCount(), 5);
    EXPECT_TRUE(boxes_.boxes.empty());

    window.reset();  // nothing left unsaved: the file stays as it is
    EXPECT_EQ(UnitsOnDisk(),
              (std::vector<std::u16string>{u"Lobby", u"Gate", u"Dock", u"Pier", u"Yard"}));
}

// The remembered login cannot be saved (the settings lock cannot be taken): said once, with the
// reason, as Setup's failed saves are; the viewer starts all the same.
TEST_F(ViewerSavesTest, AFailedSaveAfterTheLoginIsSaid) {
    std::filesystem::remove(file_.path + ".lock");
    std::filesystem::create_directory(file_.path + ".lock");
    const std::string before = file_.Bytes();
    auto window = StartWithLogin([] {});
    ASSERT_NE(window->Button(kUnitsButton), nullptr);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].caption, "Tarnview");
    EXPECT_TRUE(boxes_.boxes[0].text.startsWith("Not saved: cannot lock the settings file"))
        << boxes_.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes_.boxes[0].text.contains("Is a directory"));
    EXPECT_EQ(file_.Bytes(), before);
}

}  // namespace
}  // namespace tarn::ui
