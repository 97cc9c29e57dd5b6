// The units list with its Add, Edit and Delete dialogs, and Setup, driven by taps and keys: the
// checks of a unit's entries in their order, the rows given back whole, the selection after Add
// and Delete, and the settings file's bytes after each confirmed change.
#include "ui/dialogs/units_list_dialog.h"

#include "platform/bitmaps.h"
#include "tests/ui/dialogs/dialog_harness.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/delete_unit_dialog.h"
#include "ui/dialogs/setup_dialog.h"
#include "ui/dialogs/unit_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace tarn::ui {
namespace {

using platform::kIdCancel;
using platform::kIdOk;
using platform::MessageWindow;
using test::Box;

std::vector<std::string> UnitLines(const std::string& name, const std::string& addr, int live,
                                   int data) {
    return {"<Unit>",
            "<Name>" + name + "</Name>",
            "<Addr>" + addr + "</Addr>",
            "<LivePort>" + std::to_string(live) + "</LivePort>",
            "<DataPort>" + std::to_string(data) + "</DataPort>",
            "</Unit>"};
}

// The settings file holding these units.
std::string UnitsFile(const std::vector<std::vector<std::string>>& units) {
    // The unit blocks go between the opening ClientData and Units tags and their closing tags, in
    // the order given.
    std::vector<std::vector<std::string>> parts = {{"<ClientData>", "<Units>"}};
    parts.insert(parts.end(), units.begin(), units.end());
    parts.push_back({"</Units>", "</ClientData>"});
    return test::Join(parts);
}

const std::string kLobby = "Lobby";
const std::string kYard = "Yard";

class UnitsListDialogTest : public ::testing::Test {
protected:
    // Called once before the suite's first test, ahead of any dialog being built.
    static void SetUpTestSuite() { test::TestApp(); }

    void SetUp() override {
        store_.reset();  // a store of an earlier run would save over the file when it goes
        // Two units, Lobby at row 0 and Yard at row 1; tests call SetUp again by hand to restore
        // this file between cases.
        file_.Write(UnitsFile({UnitLines(kLobby, "10.0.0.7", 5001, 5000),
                               UnitLines(kYard, "yard.example", 6001, 6000)}));
    }

    // Opens the units list on the file and runs the steps in it; the list is closed afterwards.
    void WithList(const std::function<void(UnitsListDialog&)>& steps) {
        // The list gets a fresh store on the file for each call, so it shows whatever the file
        // holds now.
        store_ = std::make_unique<settings::SettingsStore>(file_.path);
        UnitsListDialog list(*store_, nullptr);
        test::Watchdog dog;
        // The steps run once the list window shows; a list the steps leave open is closed here
        // with its OK button.
        test::WhenShown(QStringLiteral("Corvane Units"), [&](MessageWindow&) {
            steps(list);
            if (list.isVisible())
                test::Tap(list.OkButton());
        });
        // Every list run must end with OK, whether the steps or this helper closed it.
        EXPECT_EQ(list.RunModal(), kIdOk);
    }

    // Taps a button of the list and runs the steps in the unit dialog it opens.
    static void InUnitDialog(QWidget* button, const QString& title,
                             const std::function<void(UnitDialog&)>& steps) {
        // shown catches a tap that opened no dialog with the given title.
        bool shown = false;
        // The handler is registered before the tap, because the tap opens the dialog modally and
        // returns only once it has closed.
        test::WhenShown(title, [&](MessageWindow& w) {
            shown = true;
            // The reference cast throws std::bad_cast if the window shown is not a UnitDialog.
            steps(dynamic_cast<UnitDialog&>(w));
        });
        test::Tap(button);
        EXPECT_TRUE(shown) << title.toStdString();
    }

    // Types in UnitTexts order: name, address, data port, live port.
    static void Fill(UnitDialog& d, const UnitTexts& t) {
        test::Type(d.Item(kUnitName), t.name);
        test::Type(d.Item(kUnitAddress), t.address);
        test::Type(d.Item(kUnitDataPort), t.dataPort);
        test::Type(d.Item(kUnitLivePort), t.livePort);
    }

    test::SettingsFile file_;
    std::unique_ptr<settings::SettingsStore> store_;
    test::BoxCatcher boxes_;
};

TEST_F(UnitsListDialogTest, ListShowsTheUnitsInTheirColumns) {
    WithList([&](UnitsListDialog& list) {
        QTreeWidget* view = list.List();
        EXPECT_TRUE(view->isHeaderHidden());
        EXPECT_EQ(view->columnCount(), 5);
        // One width from kUnitColumnWidths for each of the five columns.
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(view->columnWidth(column), kUnitColumnWidths[column]) << column;
        EXPECT_EQ(view->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(view->font().pixelSize(), 9);
        EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
        ASSERT_EQ(view->topLevelItemCount(), 2);
        // Row gives name, address, data port and live port, so Lobby's DataPort 5000 and LivePort
        // 5001 show as "5000", "5001".
        EXPECT_EQ(list.Row(0), (UnitTexts{"Lobby", "10.0.0.7", "5000", "5001"}));
        EXPECT_EQ(list.Row(1), (UnitTexts{"Yard", "yard.example", "6000", "6001"}));
        EXPECT_FALSE(view->topLevelItem(0)->icon(0).isNull());
        // The first row is marked as soon as the list opens.
        EXPECT_EQ(list.SelectionMark(), 0);
        // Each button is found by its text among all the list's push buttons and must also be
        // visible.
        for (const char* text : {"Add", "Edit", "Delete"}) {
            bool found = false;
            for (const auto* b : list.findChildren<QPushButton*>())
                found |= b->text() == QString::fromLatin1(text) && b->isVisible();
            EXPECT_TRUE(found) << text;
        }
    });
}

// The checks of the Add dialog on OK, in their order; each refusal names the first fault, keeps
// the dialog open and selects the failing edit's text.
struct EntryCase {
    const char* name;
    UnitTexts typed;
    Box box;          // empty text: accepted
    int focus;        // the edit that takes the focus after the box
    std::string file;  // accepted: the file afterwards
};

TEST_F(UnitsListDialogTest, AddChecksTheEntriesInOrder) {
    const std::vector<std::vector<std::string>> two = {UnitLines(kLobby, "10.0.0.7", 5001, 5000),
                                                       UnitLines(kYard, "yard.example", 6001, 6000)};
    // The expected file after an accepted Add: the two starting units, then the new one appended
    // at the end.
    auto with = [&](std::vector<std::string> unit) {
        auto units = two;
        units.push_back(std::move(unit));
        return UnitsFile(units);
    };
    const Box kNoName{"Enter a unit name", "Error"};
    const Box kLive{"Invalid Live Port", "Error"};
    const Box kData{"Invalid Data Port", "Error"};
    // An empty name is reported before a bad live port, and a bad live port before a bad data port
    // even though the data port is typed first; ports lose their leading zeros in the file
    // ("005000" is stored as 5000, and the 16 characters "0000000000065535" still pass as 65535)
    // while 65536, letters and a sign are refused; a duplicate name is accepted; é and € are
    // stored as their Windows-1252 bytes 0xE9 and 0x80.
    const EntryCase cases[] = {
        {"accepted", {"Gate", "10.0.0.9", "5000", "5001"}, {}, 0,
         with(UnitLines("Gate", "10.0.0.9", 5001, 5000))},
        {"highest port", {"Gate", "h", "65535", "65535"}, {}, 0,
         with(UnitLines("Gate", "h", 65535, 65535))},
        {"empty ports are 0", {"Gate", "", "", ""}, {}, 0, with(UnitLines("Gate", "", 0, 0))},
        {"leading zeros", {"Gate", "h", "005000", "05001"}, {}, 0,
         with(UnitLines("Gate", "h", 5001, 5000))},
        {"a name already there", {"Lobby", "h", "1", "2"}, {}, 0,
         with(UnitLines("Lobby", "h", 2, 1))},
        {"Windows-1252 text", {"Caf\u00e9 \u20ac", "h", "1", "2"}, {}, 0,
         with(UnitLines("Caf\xe9 \x80", "h", 2, 1))},
        {"no name, bad live port", {"", "h", "1", "65536"}, kNoName, kUnitName, {}},
        {"live port 65536", {"Gate", "h", "1", "65536"}, kLive, kUnitLivePort, {}},
        {"live port with a letter", {"Gate", "h", "1", "50a1"}, kLive, kUnitLivePort, {}},
        {"live port with a sign", {"Gate", "h", "1", "+5001"}, kLive, kUnitLivePort, {}},
        {"both ports bad: live first", {"Gate", "h", "x", "y"}, kLive, kUnitLivePort, {}},
        {"data port 65536", {"Gate", "h", "65536", "1"}, kData, kUnitDataPort, {}},
        {"a long run of zeros", {"Gate", "h", "0000000000065535", "1"}, {}, 0,
         with(UnitLines("Gate", "h", 1, 65535))},
        {"\"<\" in the name", {"Ga<te", "h", "1", "2"},
         {"A unit name cannot contain \"<\"", "Error"}, kUnitName, {}},
        {"\"<\" in the address", {"Gate", "<h>", "1", "2"},
         {"An address cannot contain \"<\"", "Error"}, kUnitAddress, {}},
        {"a name the code page cannot hold", {"Gate \u2713", "h", "1", "2"},
         {"The unit name has characters that cannot be stored", "Error"}, kUnitName, {}},
        {"an address the code page cannot hold", {"Gate", "\u4e0a.example", "1", "2"},
         {"The address has characters that cannot be stored", "Error"}, kUnitAddress, {}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores the two-unit file, since accepted cases add a third unit.
        SetUp();
        const std::string before = file_.Bytes();
        boxes_.boxes.clear();
        WithList([&](UnitsListDialog& list) {
            InUnitDialog(list.Item(kUnitsAdd), "Add Corvane Unit", [&](UnitDialog& add) {
                Fill(add, c.typed);
                // Enter in the Add dialog confirms it.
                test::Press(add, Qt::Key_Return);
                if (c.box.text.isEmpty()) {
                    // Accepted: the dialog closed itself and nothing more is checked inside it.
                    EXPECT_FALSE(add.isVisible());
                    return;
                }
                EXPECT_TRUE(add.isVisible());
                EXPECT_EQ(add.Texts(), c.typed) << "entries kept";
                QLineEdit* failing = add.Edit(c.focus);
                EXPECT_EQ(add.focusWidget(), failing);
                // The refused edit's whole text is selected, so the next typing replaces it.
                EXPECT_EQ(failing->selectedText(), failing->text());
                // Cancel closes Add after a refusal without another attempt.
                test::Tap(add.Item(kUnitCancel));
            });
            if (c.box.text.isEmpty()) {
                // The new row goes to the end as row 2 and shows the texts as typed, for example
                // "005000" with its zeros, while the file holds 5000.
                EXPECT_EQ(list.Row(2), c.typed) << "the row shows the texts as typed";
                EXPECT_EQ(list.SelectionMark(), 2);
            } else {
                EXPECT_EQ(list.List()->topLevelItemCount(), 2);
            }
            // The list has the focus back whether Add was accepted or cancelled.
            EXPECT_EQ(list.focusWidget(), list.List());
        });
        if (c.box.text.isEmpty()) {
            EXPECT_TRUE(boxes_.boxes.empty());
            EXPECT_EQ(file_.Bytes(), c.file);
        } else {
            EXPECT_EQ(boxes_.boxes, std::vector<Box>{c.box});
            EXPECT_EQ(file_.Bytes(), before);
        }
    }
}

TEST_F(UnitsListDialogTest, AddProposesThePortsAndCancelStoresNothing) {
    const std::string before = file_.Bytes();
    // Both ways of leaving Add run against the same unchanged file.
    for (const char* how : {"Cancel", "Escape"}) {
        SCOPED_TRACE(how);
        WithList([&](UnitsListDialog& list) {
            InUnitDialog(list.Item(kUnitsAdd), "Add Corvane Unit", [&](UnitDialog& add) {
                // Add proposes data port 5000 and live port 5001, with empty name and address.
                EXPECT_EQ(add.Texts(), (UnitTexts{"", "", "5000", "5001"}));
                EXPECT_EQ(static_cast<QLabel*>(add.Item(kUnitText))->text(),
                          "Enter the name, the network address, the data port and the live "
                          "video port for the Corvane unit.");
                EXPECT_EQ(add.focusWidget(), add.Item(kUnitName));
                // A typed name is thrown away: the list keeps its two rows and the mark on row 0.
                test::Type(add.Item(kUnitName), "Gate");
                if (QString::fromLatin1(how) == "Cancel")
                    test::Tap(add.Item(kUnitCancel));
                else
                    test::Press(add, Qt::Key_Escape);
            });
            EXPECT_EQ(list.List()->topLevelItemCount(), 2);
            EXPECT_EQ(list.SelectionMark(), 0);
        });
        EXPECT_EQ(file_.Bytes(), before);
    }
}

TEST_F(UnitsListDialogTest, EditRightAfterAddEditsTheNewUnit) {
    WithList([&](UnitsListDialog& list) {
        InUnitDialog(list.Item(kUnitsAdd), "Add Corvane Unit", [&](UnitDialog& add) {
            // Ports typed with leading zeros, to see whether Edit gets them back as typed.
            Fill(add, {"Gate", "gate.example", "05000", "05001"});
            test::Tap(add.OkButton());
        });
        // After Add the new row is the marked one, so Edit opens it.
        InUnitDialog(list.Item(kUnitsEdit), "Edit Corvane Unit", [&](UnitDialog& edit) {
            EXPECT_EQ(static_cast<QLabel*>(edit.Item(kUnitText))->text(),
                      "Edit the name, the network address, the data port and the live video "
                      "port for the Corvane unit.");
            // The row as typed: the leading zeros are still there.
            EXPECT_EQ(edit.Texts(), (UnitTexts{"Gate", "gate.example", "05000", "05001"}));
            test::Type(edit.Item(kUnitLivePort), "7001");
            // Enter with the focus on Cancel is still the OK command.
            edit.Item(kUnitCancel)->setFocus();
            test::Press(edit, Qt::Key_Return);
        });
        // The unchanged data port keeps its typed "05000"; the live port shows the new "7001".
        EXPECT_EQ(list.Row(2), (UnitTexts{"Gate", "gate.example", "05000", "7001"}));
    });
    // The file holds numbers only: data port 5000 and live port 7001 for the added unit.
    EXPECT_EQ(file_.Bytes(), UnitsFile({UnitLines(kLobby, "10.0.0.7", 5001, 5000),
                                        UnitLines(kYard, "yard.example", 6001, 6000),
                                        UnitLines("Gate", "gate.example", 7001, 5000)}));
    // Opened again, the list shows the ports as numbers.
    WithList([&](UnitsListDialog& list) {
        EXPECT_EQ(list.Row(2), (UnitTexts{"Gate", "gate.example", "5000", "7001"}));
    });
}

TEST_F(UnitsListDialogTest, LongTextsComeBackWholeThroughEditAndDelete) {
    const std::string name(40, 'N');
    const std::string host = "camera-" + std::string(29, 'h') + ".org";  // 40 characters
    // A second unit with a 40-character name and host, the texts that must come back unshortened.
    file_.Write(UnitsFile({UnitLines(kLobby, "10.0.0.7", 5001, 5000),
                           UnitLines(name, host, 5001, 5000)}));
    const std::string before = file_.Bytes();
    const UnitTexts whole{QString::fromStdString(name), QString::fromStdString(host), "5000",
                          "5001"};
    WithList([&](UnitsListDialog& list) {
        // A double tap on the row edits it.
        QTreeWidget* view = list.List();
        // The row's rectangle in the view, so the clicks land on its centre.
        const QRect row = view->visualItemRect(view->topLevelItem(1));
        bool shown = false;
        test::WhenShown("Edit Corvane Unit", [&](MessageWindow& w) {
            shown = true;
            auto& edit = dynamic_cast<UnitDialog&>(w);
            EXPECT_EQ(edit.Texts(), whole);
            test::Press(edit, Qt::Key_Return);
        });
        // The single click marks row 1 first; the double click then opens Edit on it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row.center());
        EXPECT_TRUE(shown);
        // After Edit the mark stays on the edited row and its texts are whole.
        EXPECT_EQ(list.SelectionMark(), 1);
        EXPECT_EQ(list.Row(1), whole);

        // The delete question shows the full name and address; No keeps both rows.
        test::WhenShown("Delete Corvane Unit", [&](MessageWindow& w) {
            auto& confirm = dynamic_cast<DeleteUnitDialog&>(w);
            EXPECT_EQ(confirm.LineText(kDeleteName), "Name: " + whole.name);
            EXPECT_EQ(confirm.LineText(kDeleteAddress), "Address: " + whole.address);
            EXPECT_EQ(confirm.LineText(kDeleteDataPort), "Data Port: 5000");
            EXPECT_EQ(confirm.LineText(kDeleteLivePort), "Live Port: 5001");
            test::Tap(confirm.Item(kDeleteNo));
        });
        test::Tap(list.Item(kUnitsDelete));
        EXPECT_EQ(view->topLevelItemCount(), 2);
    });
    // Edited and saved again without a change, the unit is exactly as it was.
    EXPECT_EQ(file_.Bytes(), before);
}

TEST_F(UnitsListDialogTest, DeleteAsksAndRemovesTheMarkedUnit) {
    WithList([&](UnitsListDialog& list) {
        // Marks row 0 so Delete acts on Lobby.
        list.List()->setCurrentItem(list.List()->topLevelItem(0));
        test::WhenShown("Delete Corvane Unit", [&](MessageWindow& w) {
            auto& confirm = dynamic_cast<DeleteUnitDialog&>(w);
            EXPECT_EQ(static_cast<QLabel*>(confirm.Item(kDeleteText))->text(),
                      "Delete the Corvane Unit:");
            EXPECT_EQ(confirm.LineText(kDeleteName), "Name: Lobby");
            EXPECT_EQ(confirm.LineText(kDeleteAddress), "Address: 10.0.0.7");
            EXPECT_EQ(static_cast<QPushButton*>(confirm.Item(kDeleteYes))->text(), "Yes");
            EXPECT_EQ(static_cast<QPushButton*>(confirm.Item(kDeleteNo))->text(), "No");
            test::Tap(confirm.Item(kDeleteYes));
        });
        test::Tap(list.Item(kUnitsDelete));
        ASSERT_EQ(list.List()->topLevelItemCount(), 1);
        EXPECT_EQ(list.Row(0).name, "Yard");
        EXPECT_EQ(list.SelectionMark(), 0) << "the next row takes the mark";
        // The deletion is written at once, while the list is still open.
        EXPECT_EQ(file_.Bytes(), UnitsFile({UnitLines(kYard, "yard.example", 6001, 6000)}));

        // Escape in the question is "No"; Enter is "Yes".
        test::WhenShown("Delete Corvane Unit",
                        [&](MessageWindow& w) { test::Press(w, Qt::Key_Escape); });
        test::Tap(list.Item(kUnitsDelete));
        EXPECT_EQ(list.List()->topLevelItemCount(), 1);
        test::WhenShown("Delete Corvane Unit",
                        [&](MessageWindow& w) { test::Press(w, Qt::Key_Return); });
        test::Tap(list.Item(kUnitsDelete));
        EXPECT_EQ(list.List()->topLevelItemCount(), 0);
        // With no rows left, the mark is -1.
        EXPECT_EQ(list.SelectionMark(), -1);
    });
    // The Units element stays, now empty.
    EXPECT_EQ(file_.Bytes(), test::FileOf({"<ClientData>", "<Units>", "</Units>", "</ClientData>"}));
}

TEST_F(UnitsListDialogTest, WithoutAMarkedRowEditAndDeleteChangeNothing) {
    // A file with no Units element at all.
    file_.Write(test::FileOf({"<ClientData>", "</ClientData>"}));
    WithList([&](UnitsListDialog& list) {
        EXPECT_EQ(list.SelectionMark(), -1);
        InUnitDialog(list.Item(kUnitsEdit), "Edit Corvane Unit", [&](UnitDialog& edit) {
            // Edit without a marked row opens with empty texts; OK closes it but adds no row.
            EXPECT_EQ(edit.Texts(), UnitTexts{});
            test::Type(edit.Item(kUnitName), "Gate");
            test::Press(edit, Qt::Key_Return);
            EXPECT_FALSE(edit.isVisible());
        });
        test::WhenShown("Delete Corvane Unit", [&](MessageWindow& w) {
            auto& confirm = dynamic_cast<DeleteUnitDialog&>(w);
            // Delete asks with an empty name, and Yes removes nothing.
            EXPECT_EQ(confirm.LineText(kDeleteName), "Name: ");
            test::Tap(confirm.Item(kDeleteYes));
        });
        test::Tap(list.Item(kUnitsDelete));
        EXPECT_EQ(list.List()->topLevelItemCount(), 0);
    });
    // The file stays byte for byte, with no Units element added.
    EXPECT_EQ(file_.Bytes(), test::FileOf({"<ClientData>", "</ClientData>"}));
}

TEST_F(UnitsListDialogTest, SetupLeadsToTheUnitsAndTheSecurity) {
    store_ = std::make_unique<settings::SettingsStore>(file_.path);
    SetupDialog setup(*store_, nullptr);
    test::Watchdog dog;
    std::vector<QString> opened;
    test::WhenShown("Setup", [&](MessageWindow&) {
        EXPECT_EQ(static_cast<QLabel*>(setup.Item(kSetupText))->text(), "Select a setup option:");
        EXPECT_EQ(static_cast<QPushButton*>(setup.Item(kSetupUnits))->text(), "Corvane Units");
        EXPECT_EQ(static_cast<QPushButton*>(setup.Item(kSetupSecurity))->text(), "Security");
        for (int id : {kSetupUnits, kSetupSecurity}) {
            // Queued before the tap: the tap opens a modal dialog, and this zero-delay timer fires
            // inside its loop, records the active modal window's title and closes it with Escape.
            QTimer::singleShot(0, [&] {
                auto* w = dynamic_cast<MessageWindow*>(QApplication::activeModalWidget());
                // ASSERT_NE returns from this lambda only, not from the test.
                ASSERT_NE(w, nullptr);
                opened.push_back(w->windowTitle());
                test::Press(*w, Qt::Key_Escape);
            });
            test::Tap(setup.Item(id));
        }
        // Enter with the focus on a button that is not OK closes Setup.
        setup.Item(kSetupSecurity)->setFocus();
        test::Press(setup, Qt::Key_Return);
    });
    // Enter gave OK, and opened holds the two titles in tap order.
    EXPECT_EQ(setup.RunModal(), kIdOk);
    EXPECT_EQ(opened, (std::vector<QString>{"Corvane Units", "Security"}));
}

// The dialogs that only close: Enter (wherever the focus is) gives OK, Escape cancel, and the
// title strip's OK is there to tap.
TEST_F(UnitsListDialogTest, DialogsThatOnlyCloseTakeEnterAndEscape) {
    // Setup and the units list need a store; About takes none.
    store_ = std::make_unique<settings::SettingsStore>(file_.path);
    const std::string before = file_.Bytes();
    using Make = std::function<std::unique_ptr<DeviceDialog>()>;
    const std::vector<std::pair<QString, Make>> dialogs = {
        {"About", [] { return std::make_unique<AboutDialog>(nullptr); }},
        {"Setup", [&] { return std::make_unique<SetupDialog>(*store_, nullptr); }},
        {"Corvane Units", [&] { return std::make_unique<UnitsListDialog>(*store_, nullptr); }},
    };
    // Return and the keypad's Enter both give OK; Escape gives cancel.
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Return, kIdOk}, {Qt::Key_Enter, kIdOk},
                                            {Qt::Key_Escape, kIdCancel}};
    for (const auto& [title, make] : dialogs) {
        for (const auto& [key, result] : keys) {
            SCOPED_TRACE(title.toStdString() + " key " + std::to_string(key));
            // A new dialog for each key, since each run ends the dialog it opened.
            std::unique_ptr<DeviceDialog> dialog = make();
            test::Watchdog dog;
            test::WhenShown(title, [&](MessageWindow& w) {
                // The title strip's OK button must exist and be visible.
                EXPECT_TRUE(w.OkButton() && w.OkButton()->isVisible());
                test::Press(w, key);
            });
            EXPECT_EQ(dialog->RunModal(), result);
        }
    }
    AboutDialog about(nullptr);
    EXPECT_EQ(static_cast<QLabel*>(about.Item(kAboutName))->text(), "Tarnview");
    EXPECT_EQ(static_cast<QLabel*>(about.Item(kAboutVersion))->text(), "Version 1.0.0.3");
    // Both images are converted to RGB32 so only the pixels are compared, not their formats.
    EXPECT_EQ(about.Icon()->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              platform::Bitmaps::Load(kAboutIconBitmap).convertToFormat(QImage::Format_RGB32));
    // None of these dialogs writes the file, whatever key closed them.
    EXPECT_EQ(file_.Bytes(), before);
}

// Another program removes the marked unit while the list is open: Edit and Delete change
// nothing, say so, and the list then shows the file as it is (with a unit added meanwhile).
TEST_F(UnitsListDialogTest, EditAndDeleteOfAUnitAnotherProgramRemoved) {
    const Box kGone{"This unit was changed or removed by another program meanwhile; nothing was "
                    "changed. The list shows the settings file as it is now.",
                    "Error"};
    // A second store on the same file removes Lobby and adds Gate while the list still shows Lobby
    // marked at row 0.
    const auto otherProgram = [this] {
        settings::SettingsStore other(file_.path);
        other.DeleteUnit(0);
        other.AddUnit(u"Gate", u"10.0.0.8", u"1", u"2");
    };
    // The names are read from column 1 and joined with commas, for example "Yard,Gate".
    const auto names = [](UnitsListDialog& list) {
        QStringList out;
        for (int i = 0; i < list.List()->topLevelItemCount(); ++i)
            out << list.List()->topLevelItem(i)->text(1);
        return out.join(u',');
    };
    WithList([&](UnitsListDialog& list) {
        otherProgram();
        // The bytes after the other program's change, which the refused Edit must leave as they
        // are.
        const std::string before = file_.Bytes();
        InUnitDialog(list.Item(kUnitsEdit), "Edit Corvane Unit", [&](UnitDialog& edit) {
            test::Type(edit.Item(kUnitName), "Lobby 2");
            test::Press(edit, Qt::Key_Return);
        });
        EXPECT_EQ(boxes_.boxes, std::vector<Box>{kGone});
        EXPECT_EQ(file_.Bytes(), before);
        // The list has been reloaded from the file: Lobby is gone and Gate is shown.
        EXPECT_EQ(names(list), "Yard,Gate");
    });
    // Boxes cleared and the two-unit file restored for the Delete half.
    boxes_.boxes.clear();
    SetUp();
    WithList([&](UnitsListDialog& list) {
        otherProgram();
        const std::string before = file_.Bytes();
        test::WhenShown("Delete Corvane Unit", [](MessageWindow& w) {
            test::Tap(dynamic_cast<DeleteUnitDialog&>(w).Item(kDeleteYes));
        });
        test::Tap(list.Item(kUnitsDelete));
        EXPECT_EQ(boxes_.boxes, std::vector<Box>{kGone});
        EXPECT_EQ(file_.Bytes(), before);
        EXPECT_EQ(names(list), "Yard,Gate");
    });
}

}  // namespace
}  // namespace tarn::ui
