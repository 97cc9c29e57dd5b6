// DeleteUnitDialog: the unit's four lines and the Yes and No buttons.
#include "ui/dialogs/delete_unit_dialog.h"

#include "platform/dialog_units.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <iterator>

namespace tarn::ui {

namespace {

using platform::kIdCancel;
using platform::kIdOk;

// The lines of the unit stand between the question and the buttons.
constexpr int kFirstLineY = 26;  // dialog units
constexpr int kLinesBottomY = 106;
constexpr int kLineGap = 2;  // pixels between two lines

}  // namespace

QString BreakAnywhere(const QString& text, const QFontMetrics& metrics, int width) {
    QString out;
    QString line;
    for (const QChar c : text) {
        if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
            out += line + QChar(u'\n');
            line.clear();
        }
        line += c;
    }
    return out + line;
}

DeleteUnitDialog::DeleteUnitDialog(QWidget* parent, const UnitTexts& unit)
    : DeviceDialog(parent, QStringLiteral("Delete Corvane Unit")) {
    AddStatic(kDeleteText, QStringLiteral("Delete the Corvane Unit:"), 5, 14, 150, 8);
    const struct {
        int id;
        const char* label;
        const QString& value;
    } lines[] = {
        {kDeleteName, "Name: ", unit.name},
        {kDeleteAddress, "Address: ", unit.address},
        {kDeleteDataPort, "Data Port: ", unit.dataPort},
        {kDeleteLivePort, "Live Port: ", unit.livePort},
    };
    // Each line takes the rows its text needs, broken anywhere (a host name has no spaces), as
    // long as every line after it keeps one row: a line that gets fewer rows than it needs shows
    // its last row elided, and its whole text as its tool tip. So no line is ever pushed off
    // the dialog, whatever the lengths.
    const int bottom = platform::DialogUnits::Y(kLinesBottomY);
    int top = platform::DialogUnits::Y(kFirstLineY);
    const int count = static_cast<int>(std::size(lines));
    for (int i = 0; i < count; ++i) {
        QLabel* label = AddStatic(lines[i].id, QString(), 5, kFirstLineY, 150, 8);
        label->setWordWrap(false);
        const QFontMetrics metrics(label->font());
        const int rowHeight = metrics.lineSpacing();
        const QString text = QString::fromLatin1(lines[i].label) + lines[i].value;
        QStringList rows = BreakAnywhere(text, metrics, label->width()).split(QChar(u'\n'));
        const int linesAfter = count - 1 - i;
        const int roomRows = (bottom - top - linesAfter * (rowHeight + kLineGap)) / rowHeight;
        const int shownRows = std::max(1, std::min(static_cast<int>(rows.size()), roomRows));
        if (shownRows < rows.size()) {
            const QString rest = rows.mid(shownRows - 1).join(QString());
            rows = rows.mid(0, shownRows - 1);
            rows << metrics.elidedText(rest, Qt::ElideRight, label->width());
        }
        label->setText(rows.join(QChar(u'\n')));
        label->setToolTip(text);
        const int height = shownRows * rowHeight;
        label->setGeometry(label->x(), top, label->width(), height);
        top += height + kLineGap;
    }
    AddButton(kDeleteYes, QStringLiteral("Yes"), 33, 110, 40, 14);
    AddButton(kDeleteNo, QStringLiteral("No"), 87, 110, 40, 14);
    // Yes and No are the dialog's OK and cancel, which Enter and Escape give as well; neither
    // takes the keyboard focus, so that Enter never seems to answer for the other.
    Item(kDeleteYes)->setFocusPolicy(Qt::NoFocus);
    Item(kDeleteNo)->setFocusPolicy(Qt::NoFocus);
    OnCommand(kDeleteYes, [this](uint32_t) { EndDialog(kIdOk); });
    OnCommand(kDeleteNo, [this](uint32_t) { EndDialog(kIdCancel); });
}

DeleteUnitDialog::~DeleteUnitDialog() = default;

QString DeleteUnitDialog::LineText(int id) const {
    const auto* label = static_cast<const QLabel*>(Item(id));
    return label ? label->toolTip() : QString();
}

}  // namespace tarn::ui
