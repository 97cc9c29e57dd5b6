// UnitsListDialog: the report list of units and its Add, Edit and Delete.
#include "ui/dialogs/units_list_dialog.h"

#include "platform/bitmaps.h"
#include "platform/dialog_units.h"
#include "platform/message_box.h"
#include "settings/element_model.h"
#include "settings/settings_store.h"
#include "ui/dialogs/delete_unit_dialog.h"

#include <QBitmap>
#include <QHeaderView>
#include <QPixmap>
#include <QTreeWidget>

namespace tarn::ui {

namespace {

using platform::kIdOk;

QString ToQ(const std::u16string& text) { return QString::fromStdU16String(text); }

std::u16string ToU16(const QString& text) { return text.toStdU16String(); }

QFont ListFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(9);
    font.setWeight(QFont::Normal);
    return font;
}

// Bitmap 145 with its magenta background made transparent.
QIcon UnitIcon() {
    QPixmap pixmap = QPixmap::fromImage(platform::Bitmaps::Load(kUnitIconBitmap));
    pixmap.setMask(pixmap.createMaskFromColor(QColor(0xff, 0x00, 0xff), Qt::MaskInColor));
    return QIcon(pixmap);
}

}  // namespace

// The buttons and a double tap on a row reach the handlers below; the store is refreshed before
// the first Fill, so the opening list already shows the file as it is then.
UnitsListDialog::UnitsListDialog(settings::SettingsStore& settings, QWidget* parent)
    : DeviceDialog(parent, QStringLiteral("Corvane Units")), settings_(settings) {
    AddBitmap(kUnitsBannerBitmap, 0, 11);
    list_ = new QTreeWidget(this);
    list_->setGeometry(platform::DialogUnits::Rect(0, 26, 160, 80));
    AddButton(kUnitsAdd, QStringLiteral("Add"), 12, 108, 40, 14);
    AddButton(kUnitsEdit, QStringLiteral("Edit"), 60, 108, 40, 14);
    AddButton(kUnitsDelete, QStringLiteral("Delete"), 108, 108, 40, 14);
    SetOkButtonShown(true);
    // What the file holds now, also what another program changed since the viewer started.
    settings_.Refresh();
    Fill();

    OnCommand(kUnitsAdd, [this](uint32_t) { AddUnit(); });
    OnCommand(kUnitsEdit, [this](uint32_t) { EditUnit(); });
    OnCommand(kUnitsDelete, [this](uint32_t) { DeleteUnit(); });
    QObject::connect(list_, &QTreeWidget::itemDoubleClicked, this,
                     [this](QTreeWidgetItem*, int) { EditUnit(); });
}

UnitsListDialog::~UnitsListDialog() = default;

void UnitsListDialog::OnInitDialog() { list_->setFocus(Qt::OtherFocusReason); }

// Column 0 holds only the icon and is 0 pixels wide from kUnitColumnWidths. The fixed resize mode
// and no stretched last section keep every width as set. After the rows are made, the first row
// carries the selection, or none when the store has no unit.
void UnitsListDialog::Fill() {
    list_->setIconSize(QSize(20, 16));
    list_->setRootIsDecorated(false);
    list_->setIndentation(0);
    list_->setHeaderHidden(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    list_->setUniformRowHeights(true);
    list_->setFont(ListFont());
    list_->setColumnCount(5);
    list_->header()->setMinimumSectionSize(0);
    list_->header()->setStretchLastSection(false);
    for (int column = 0; column < 5; ++column) {
        list_->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        list_->setColumnWidth(column, kUnitColumnWidths[column]);
    }
    SyncRows();
    Mark(0);
}

// False when the store has no unit at that row. Names and addresses must match character for
// character, while ports match when WideToLong reads both texts as the same number, so a port
// typed with leading zeros still counts as unchanged.
bool UnitsListDialog::StoreHolds(int row, const UnitTexts& texts) const {
    settings::UnitInfo unit;
    return settings_.GetUnit(row, unit) && ToU16(texts.name) == unit.Name &&
           ToU16(texts.address) == unit.Addr &&
           settings::WideToLong(ToU16(texts.dataPort)) == unit.DataPort &&
           settings::WideToLong(ToU16(texts.livePort)) == unit.LivePort;
}

// Walks the store's positions in order. A position past the list's end gets a new row with the
// icon. An existing row is rewritten only when its texts no longer give the stored values. Rows
// past the store's count are removed from the end. Example: 5 rows and 3 stored units keeps or
// rewrites rows 0 to 2, then deletes row 4, then row 3.
void UnitsListDialog::SyncRows() {
    const int32_t count = settings_.UnitCount();
    const QIcon icon = UnitIcon();
    for (int32_t position = 0; position < count; ++position) {
        if (position >= list_->topLevelItemCount()) {
            auto* item = new QTreeWidgetItem(list_);
            item->setIcon(0, icon);
        } else if (StoreHolds(position, Row(position))) {
            continue;
        }
        // Reached for new rows and for rows that differ; these show the stored numbers as
        // QString::number writes them.
        settings::UnitInfo unit;
        settings_.GetUnit(position, unit);
        SetRow(position, {ToQ(unit.Name), ToQ(unit.Addr), QString::number(unit.DataPort),
                          QString::number(unit.LivePort)});
    }
    while (list_->topLevelItemCount() > count)
        delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
}

void UnitsListDialog::UnitGone() {
    platform::ShowMessageBox(this,
                             u"This unit was changed or removed by another program meanwhile; "
                             u"nothing was changed. The list shows the settings file as it is now.",
                             u"Error");
}

int UnitsListDialog::SelectionMark() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    // With SingleSelection at most one item is selected, and its top-level index is the row.
    return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.front());
}

UnitTexts UnitsListDialog::Row(int row) const {
    // A negative or past-end row gives empty texts, which the Edit and Delete dialogs then start
    // with.
    const QTreeWidgetItem* item = row >= 0 ? list_->topLevelItem(row) : nullptr;
    if (!item)
        return {};
    // Whole texts: a long host name or unit name must come back as it was stored.
    return {item->text(1), item->text(2), item->text(3), item->text(4)};
}

void UnitsListDialog::SetRow(int row, const UnitTexts& texts) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item)
        return;
    item->setText(1, texts.name);
    item->setText(2, texts.address);
    item->setText(3, texts.dataPort);
    item->setText(4, texts.livePort);
}

// An out-of-range row, such as -1 after the only unit is deleted, leaves the list with no
// selection.
void UnitsListDialog::Mark(int row) {
    list_->clearSelection();
    if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
        list_->setCurrentItem(item);
        item->setSelected(true);
        list_->scrollToItem(item);
    }
}

void UnitsListDialog::AddUnit() {
    UnitDialog add(this, UnitDialog::Kind::Add);
    if (add.RunModal() == kIdOk) {
        const UnitTexts texts = add.Texts();
        settings_.AddUnit(ToU16(texts.name), ToU16(texts.address), ToU16(texts.livePort),
                          ToU16(texts.dataPort));
        SyncRows();
        // The new unit is the file's last; its row shows the texts as typed.
        const int row = list_->topLevelItemCount() - 1;
        // Only when the store's last unit has the typed values; otherwise the row keeps what
        // SyncRows wrote from the file.
        if (StoreHolds(row, texts))
            SetRow(row, texts);
        Mark(row);
    }
    // Focus returns to the list whether or not OK was taken.
    list_->setFocus(Qt::OtherFocusReason);
}

void UnitsListDialog::EditUnit() {
    // -1 when nothing is selected; the dialog then opens with empty texts.
    const int row = SelectionMark();
    UnitDialog edit(this, UnitDialog::Kind::Edit, Row(row));
    if (edit.RunModal() == kIdOk) {
        const UnitTexts texts = edit.Texts();
        // A position out of range changes neither the settings nor the list.
        const bool inList = row >= 0 && row < settings_.UnitCount();
        const bool changed = settings_.ModifyUnit(row, ToU16(texts.name), ToU16(texts.address),
                                                  ToU16(texts.livePort), ToU16(texts.dataPort));
        if (inList) {
            SyncRows();
            if (changed && StoreHolds(row, texts))
                SetRow(row, texts);
            Mark(row);
        }
        // Shown after SyncRows and Mark, so the list behind the box already shows the file as it
        // is now.
        if (inList && !changed)
            UnitGone();
    }
    list_->setFocus(Qt::OtherFocusReason);
}

void UnitsListDialog::DeleteUnit() {
    const int row = SelectionMark();
    DeleteUnitDialog confirm(this, Row(row));
    // Taken from the store's count before the confirmation box runs.
    const bool inList = row >= 0 && row < settings_.UnitCount();
    if (confirm.RunModal() == kIdOk && inList) {
        const bool deleted = settings_.DeleteUnit(row);
        // Example for the mark: with 3 rows, deleting row 2 leaves 2 rows and marks min(2, 1) = 1.
        // Deleting row 0 marks the new row 0. Deleting the only row gives -1, so nothing is
        // selected.
        SyncRows();
        // The row that took the deleted one's place, or the new last row, carries the mark.
        Mark(std::min(row, list_->topLevelItemCount() - 1));
        if (!deleted)
            UnitGone();
    }
    list_->setFocus(Qt::OtherFocusReason);
}

}  // namespace tarn::ui
