// DeleteUnitDialog: the unit's four lines and the Yes and No buttons.
#include "ui/dialogs/delete_unit_dialog.h"

#include "platform/dialog_units.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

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
    // Each line takes the height its text needs, so that long names and addresses show whole.
    const int bottom = platform::DialogUnits::Y(kLinesBottomY);
    int top = platform::DialogUnits::Y(kFirstLineY);
    for (const auto& line : lines) {
        QLabel* label = AddStatic(line.id, QString(), 5, kFirstLineY, 150, 8);
        label->setWordWrap(false);
        const QString text = QString::fromLatin1(line.label) + line.value;
        label->setText(BreakAnywhere(text, QFontMetrics(label->font()), label->width()));
        const int height = std::min(label->sizeHint().height(), std::max(bottom - top, 0));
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
    return label ? QString(label->text()).remove(QChar(u'\n')) : QString();
}

}  // namespace tarn::ui
