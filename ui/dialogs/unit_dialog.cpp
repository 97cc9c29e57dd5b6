// UnitDialog: the Add and Edit unit forms and their checks.
#include "ui/dialogs/unit_dialog.h"

#include "platform/message_box.h"
#include "settings/entry_checks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarn::ui {

namespace {

using platform::kIdCancel;
using platform::kIdOk;
using settings::EntryField;

// Turns the field a failed check names into the id of its edit; 0 leaves focus where it is.
int FieldControl(EntryField field) {
    switch (field) {
    case EntryField::Name: return kUnitName;
    case EntryField::Address: return kUnitAddress;
    case EntryField::LivePort: return kUnitLivePort;
    case EntryField::DataPort: return kUnitDataPort;
    default: return 0;
    }
}

}  // namespace

UnitDialog::UnitDialog(QWidget* parent, Kind kind, const UnitTexts& initial)
    : DeviceDialog(parent, kind == Kind::Add ? QStringLiteral("Add Corvane Unit")
                                             : QStringLiteral("Edit Corvane Unit")) {
    AddStatic(kUnitText,
              kind == Kind::Add
                  ? QStringLiteral("Enter the name, the network address, the data port and the "
                                   "live video port for the Corvane unit.")
                  : QStringLiteral("Edit the name, the network address, the data port and the "
                                   "live video port for the Corvane unit."),
              5, 13, 150, 32);
    struct Row {
        int labelId;
        const char* label;
        int editId;
        QString text;
    };
    // Add starts with an empty name and address, data port 5000 and live port 5001. Edit starts
    // from initial for all four fields.
    const Row rows[] = {
        {kUnitNameLabel, "Name:", kUnitName, kind == Kind::Add ? QString() : initial.name},
        {kUnitAddressLabel, "Address:", kUnitAddress,
         kind == Kind::Add ? QString() : initial.address},
        {kUnitDataPortLabel, "Data Port:", kUnitDataPort,
         kind == Kind::Add ? QStringLiteral("5000") : initial.dataPort},
        {kUnitLivePortLabel, "Live Port:", kUnitLivePort,
         kind == Kind::Add ? QStringLiteral("5001") : initial.livePort},
    };
    // Rows stand 16 apart from 46: name at 46, address at 62, data port at 78 and live port at 94.
    // Each label sits 3 lower to line up with its edit's text, and Cancel follows at 110.
    int y = 46;
    for (const Row& row : rows) {
        AddStatic(row.labelId, QString::fromLatin1(row.label), 5, y + 3, 40, 8,
                  Qt::AlignRight | Qt::AlignTop);
        QLineEdit* edit = AddEdit(row.editId, 48, y, 105, 14);
        edit->setText(row.text);
        edit->setCursorPosition(0);  // a long host name shows from its start
        y += 16;
    }
    AddButton(kUnitCancel, QStringLiteral("Cancel"), 60, 110, 40, 14);
    SetOkButtonShown(true);

    OnCommand(kIdOk, [this](uint32_t) { Confirm(); });
    OnCommand(kUnitCancel, [this](uint32_t) { EndDialog(kIdCancel); });
}

UnitDialog::~UnitDialog() = default;

// Each time the form opens, the name edit takes focus.
void UnitDialog::OnInitDialog() { Edit(kUnitName)->setFocus(Qt::OtherFocusReason); }

QLineEdit* UnitDialog::Edit(int id) const { return static_cast<QLineEdit*>(Item(id)); }

// The texts are returned in UnitTexts order: name, address, data port, live port.
UnitTexts UnitDialog::Texts() const {
    return {Edit(kUnitName)->text(), Edit(kUnitAddress)->text(), Edit(kUnitDataPort)->text(),
            Edit(kUnitLivePort)->text()};
}

void UnitDialog::Confirm() {
    const UnitTexts texts = Texts();
    // CheckUnitEntry takes the live port before the data port, the reverse of the UnitTexts order.
    const settings::EntryCheck check =
        settings::CheckUnitEntry(texts.name.toStdU16String(), texts.address.toStdU16String(),
                                 texts.livePort.toStdU16String(), texts.dataPort.toStdU16String());
    // When every entry passes, the dialog ends with kIdOk and the edits keep the texts as entered.
    if (check.Ok()) {
        EndDialog(kIdOk);
        return;
    }
    // On failure the dialog stays open for another try, and the edit of the field the check names
    // gets focus with its text selected.
    platform::ShowMessageBox(this, check.message, check.caption);
    if (const int field = FieldControl(check.field); field != 0)
        FocusAndSelect(Edit(field));
}

}  // namespace tarn::ui
