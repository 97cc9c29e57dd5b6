// Every dialog and form on the 240 x 320 device screen: written as PNG pictures into the build
// folder (dialogs/NAME.png), and checked as a person looking at them would: the dialog fills the
// screen with its title line as its window title, no control reaches outside the screen, no two
// controls cover each other, and no text is cut by its control.
#include "tests/ui/dialogs/dialog_harness.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/delete_unit_dialog.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/dialogs/security_dialog.h"
#include "ui/dialogs/setup_dialog.h"
#include "ui/dialogs/unit_dialog.h"
#include "ui/dialogs/units_list_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace tarn::ui {
namespace {

using platform::kIdCancel;
using platform::MessageWindow;

// The part of a control that shows something: a label's text or picture where it is drawn, the
// whole of any other control.
QRect Shows(const QWidget* w) {
    const QRect g = w->geometry();
    // A picture counts only where it overlaps the label's geometry. A 300 x 50 pixmap in a 240 x
    // 30 label counts as 240 x 30, so the overlap check never sees a picture reaching beyond its
    // own label.
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (!label->pixmap().isNull())
            return QRect(g.topLeft(), label->pixmap().size()) & g;
        // An empty label shows nothing, and the empty rectangle makes Inspect skip it, so blank
        // static controls may lie under other controls without failing.
        if (label->text().isEmpty())
            return {};
        // The label's own alignment and wrapping go into the measure, so a wrapping label is
        // measured as lines of its own width, placed as it would draw them.
        const int flags = static_cast<int>(label->alignment()) |
                          (label->wordWrap() ? Qt::TextWordWrap : 0);
        // The 10000-pixel height gives the text unlimited room downward, so the height returned is
        // what the text needs and may exceed the label's height.
        QRect text = label->fontMetrics().boundingRect(QRect(0, 0, g.width(), 10000), flags,
                                                       label->text());
        // The result is moved into dialog coordinates so labels can be compared with other
        // controls. A short or centred text yields a rectangle narrower than its label, so two
        // labels touching only through blank space do not count as overlapping.
        return text.translated(g.topLeft());
    }
    // Every control other than a label counts with its whole geometry, blank margins included.
    return g;
}

// A text that does not fit its control, described; empty when everything fits.
std::string Cut(const QWidget* w) {
    const QRect g = w->geometry();
    // For example, a 44 x 17 need in a 40 x 21 button gives "Cancel" needs 44 x 17, has 40 x 21.
    auto describe = [&](const QString& text, QSize need) {
        return "\"" + text.toStdString() + "\" needs " + std::to_string(need.width()) + " x " +
               std::to_string(need.height()) + ", has " + std::to_string(g.width()) + " x " +
               std::to_string(g.height());
    };
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty())
            return {};
        // The need comes from Shows, which measures at the label's own width. A long wrapped text
        // therefore fails mostly through extra height, and through extra width only when a word
        // cannot be broken or wrapping is off.
        const QSize need = Shows(w).size();
        if (need.width() > g.width() || need.height() > g.height())
            return describe(label->text(), need);
        return {};
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        // Both kinds derive from QAbstractButton, so the cast holds for either branch.
        const auto* b = static_cast<const QAbstractButton*>(w);
        const QSize need = b->sizeHint();
        // The box and its text in one line; the hint's height includes the focus frame.
        if (need.width() > g.width() || b->fontMetrics().height() > g.height())
            return describe(b->text(), need);
        return {};
    }
    if (const auto* b = qobject_cast<const QPushButton*>(w)) {
        // The text advance plus 8 pixels across and the font height plus 4 down stand for the
        // button's frame. A 36-pixel text in a 13-pixel-high font needs 44 x 17.
        const QSize need(b->fontMetrics().horizontalAdvance(b->text()) + 8,
                         b->fontMetrics().height() + 4);
        if (need.width() > g.width() || need.height() > g.height())
            return describe(b->text(), need);
    }
    // Edits and every other kind of control get no text check.
    return {};
}

// Looks at the dialog as shown and writes its picture.
void Inspect(MessageWindow& d, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    // A wrong size fails here, yet every later check still runs and the picture is still written,
    // so the PNG shows what went wrong.
    EXPECT_EQ(d.size(), QSize(240, 320));
    // Only a DeviceDialog has a title line; other message windows skip this comparison.
    if (auto* device = dynamic_cast<DeviceDialog*>(&d)) {
        EXPECT_EQ(device->TitleLine()->text(), d.windowTitle());
    }
    EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);

    std::vector<QWidget*> shown;
    // Only direct children are judged. A control nested in a child container counts only as part
    // of that container's rectangle.
    for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden controls, such as those of the form a dialog is not showing, and controls that
        // show nothing are left out of every check below.
        if (w->isVisible() && !Shows(w).isEmpty())
            shown.push_back(w);
    }
    auto nameOf = [](const QWidget* w) {
        std::string text;
        if (const auto* l = qobject_cast<const QLabel*>(w))
            text = l->pixmap().isNull() ? l->text().toStdString() : "(picture)";
        else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            text = b->text().toStdString();
        return std::string(w->metaObject()->className()) + " \"" + text + "\" at " +
               std::to_string(w->x()) + "," + std::to_string(w->y()) + " " +
               std::to_string(w->width()) + "x" + std::to_string(w->height());
    };
    // Each pair is compared once because j starts after i. Four shown controls give six overlap
    // checks.
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(d.rect().contains(shown[i]->geometry())) << nameOf(shown[i]) << " leaves the screen";
        const std::string cut = Cut(shown[i]);
        EXPECT_TRUE(cut.empty()) << nameOf(shown[i]) << ": " << cut;
        for (size_t j = i + 1; j < shown.size(); ++j) {
            // The overlap test uses the drawn parts, so a label whose geometry runs under a button
            // passes as long as its text does not.
            EXPECT_FALSE(Shows(shown[i]).intersects(Shows(shown[j])))
                << nameOf(shown[i]) << " and " << nameOf(shown[j]) << " overlap";
        }
    }

    // grab renders the dialog itself, so the picture has the dialog's size; a size mismatch here
    // repeats the earlier one.
    const QImage picture = d.grab().toImage();
    EXPECT_EQ(picture.size(), QSize(240, 320));
    // The folder is created before saving because QImage::save does not create missing folders.
    // TARN_BUILD_DIR is a string literal joined at compile time.
    QDir().mkpath(QStringLiteral(TARN_BUILD_DIR "/dialogs"));
    EXPECT_TRUE(picture.save(QStringLiteral(TARN_BUILD_DIR "/dialogs/") + name + ".png"));
}

class DialogScreensTest : public ::testing::Test {
protected:
    // One application object serves the whole suite, created before the first dialog.
    static void SetUpTestSuite() { test::TestApp(); }

    void SetUp() override {
        const std::string longName(40, 'N');
        // Two units are stored: a short one, and one with a long name and address and ports at the
        // top of the port range. The units list then has both extremes to lay out.
        file_.Write(test::FileOf({"<ClientData>", "<Units>", "<Unit>", "<Name>Lobby</Name>",
                                  "<Addr>10.0.0.7</Addr>", "<LivePort>5001</LivePort>",
                                  "<DataPort>5000</DataPort>", "</Unit>", "<Unit>",
                                  "<Name>North entrance camera group</Name>",
                                  "<Addr>north-entrance.cameras.example.org</Addr>",
                                  "<LivePort>65535</LivePort>", "<DataPort>65534</DataPort>",
                                  "</Unit>", "</Units>", "</ClientData>"}));
    }

    // A store on the file writes a Security element of the given type with a user, a domain and
    // the remember flag set. The PIN form gets 1234 and the other forms s3cret. The store goes out
    // of scope before any dialog reads the file.
    void SetType(int type) {
        settings::SettingsStore store(file_.path);
        settings::SecurityInfo info;
        info.Type = type;
        info.User = u"Ann";
        info.Domain = u"HQ";
        info.Password = type == 1 ? u"1234" : u"s3cret";
        info.Remember = true;
        info.LastUser = u"Ann";
        info.LastDomain = u"HQ";
        store.SetSecurity(info);
    }

    // Runs the dialog, inspects it when shown (after `prepare`), and closes it.
    void Show(MessageWindow& d, const QString& name,
              const std::function<void(MessageWindow&)>& prepare = {}) {
        test::Watchdog dog;
        // Capturing by reference holds because RunModal below does not return until this step has
        // ended the dialog.
        test::WhenShown(d.windowTitle(), [&](MessageWindow& w) {
            if (prepare)
                prepare(w);
            // Layout and geometry changes made by prepare are handled before anything is measured.
            QCoreApplication::processEvents();
            Inspect(w, name);
            // Ending the dialog makes RunModal return; without this the watchdog would close it
            // and fail the test.
            w.EndDialog(kIdCancel);
        });
        d.RunModal();
    }

    test::SettingsFile file_;
    test::BoxCatcher boxes_;
};

TEST_F(DialogScreensTest, LoginForms) {
    SetType(settings::SimplePassword);
    {
        // A fresh store for each type lets the login read the Security element just written.
        settings::SettingsStore store(file_.path);
        LoginDialog login(store, nullptr);
        // Two pad taps put digits into the PIN edit, so its text is part of the picture and the
        // checks.
        Show(login, "login-pin", [&](MessageWindow&) {
            test::Tap(login.Keypad()->Key(kKeyDigit0 + 1));
            test::Tap(login.Keypad()->Key(kKeyDigit0 + 2));
        });
    }
    SetType(settings::AdvancedPassword);
    {
        settings::SettingsStore store(file_.path);
        LoginDialog login(store, nullptr);
        Show(login, "login-advanced");
    }
}

TEST_F(DialogScreensTest, SetupUnitsAndAbout) {
    // One store serves every dialog in this test; none of them is expected to change its file.
    settings::SettingsStore store(file_.path);
    {
        SetupDialog setup(store, nullptr);
        Show(setup, "setup");
    }
    {
        UnitsListDialog list(store, nullptr);
        Show(list, "units-list");
    }
    {
        UnitDialog add(nullptr, UnitDialog::Kind::Add);
        Show(add, "unit-add");
    }
    {
        // The edit form is filled with the longest unit from SetUp so its edits hold more text
        // than fits.
        UnitDialog edit(nullptr, UnitDialog::Kind::Edit,
                        {"North entrance camera group", "north-entrance.cameras.example.org",
                         "65534", "65535"});
        Show(edit, "unit-edit");
    }
    {
        DeleteUnitDialog remove(nullptr, {"North entrance camera group",
                                          "north-entrance.cameras.example.org", "65534", "65535"});
        Show(remove, "unit-delete");
    }
    {
        // A 60-character name and an 80-character address test the delete form's line layout.
        DeleteUnitDialog remove(nullptr, {QString(60, u'N'), QString(80, u'h'), "5000", "5001"});
        Show(remove, "unit-delete-long");
    }
    {
        // Texts far longer than the room: every line still shows, the long ones elided, each
        // whole text in its line's tool tip.
        const QString name(150, u'N');
        const QString address = QString(300, u'h') + ".example.org";
        DeleteUnitDialog remove(nullptr, {name, address, "5000", "5001"});
        Show(remove, "unit-delete-longest");
        const struct {
            int id;
            QString whole;
        } lines[] = {{kDeleteName, "Name: " + name},
                     {kDeleteAddress, "Address: " + address},
                     {kDeleteDataPort, "Data Port: 5000"},
                     {kDeleteLivePort, "Live Port: 5001"}};
        // below holds the bottom of the previous line. QRect::bottom is y + height - 1, so each
        // label must start at or after the row where the one before it ends, in table order.
        int below = 0;
        for (const auto& line : lines) {
            const auto* label = static_cast<const QLabel*>(remove.Item(line.id));
            // Each line must be at least one font line high, so no line is cut vertically however
            // long its text.
            EXPECT_GE(label->height(), label->fontMetrics().height()) << line.whole.left(20).toStdString();
            EXPECT_GE(label->y(), below);
            below = label->geometry().bottom();
            EXPECT_EQ(label->toolTip(), line.whole);
            // LineText gives the whole text even where the label shows an elided one.
            EXPECT_EQ(remove.LineText(line.id), line.whole);
        }
        // The last line must end above the Yes button.
        EXPECT_LT(below, remove.Item(kDeleteYes)->y());
        EXPECT_EQ(static_cast<const QLabel*>(remove.Item(kDeleteLivePort))->text(), "Live Port: 5001");
        // The 312-character address is elided with a trailing ellipsis, while the short Live Port
        // line above keeps its full text.
        EXPECT_TRUE(static_cast<const QLabel*>(remove.Item(kDeleteAddress))->text().endsWith(u'\u2026'));
    }
    {
        AboutDialog about(nullptr);
        Show(about, "about");
    }
}

TEST_F(DialogScreensTest, SecurityForms) {
    const struct {
        int type;
        const char* name;
    } forms[] = {{0, "security-none"}, {1, "security-simple"}, {2, "security-advanced"}};
    for (const auto& form : forms) {
        // Each iteration rewrites the Security element and opens a new store, so each form reads
        // its own type.
        SetType(form.type);
        settings::SettingsStore store(file_.path);
        SecurityDialog security(store, nullptr);
        Show(security, form.name);
    }
}

}  // namespace
}  // namespace tarn::ui
