// UnitsListDialog: the configured units as a list (name, address, data port, live port) with
// Add, Edit and Delete; a double tap on a row edits it. Every change goes to the settings store,
// which applies it to the file as it is then and saves it at once; the list then shows what the
// file holds (a unit another program added meanwhile included), keeping the texts as typed for
// rows whose values did not change. Edit and Delete take the row that carries the selection, its
// texts whole.
#pragma once

#include "ui/dialogs/device_dialog.h"
#include "ui/dialogs/unit_dialog.h"

class QTreeWidget;

namespace tarn::settings {
class SettingsStore;
}

namespace tarn::ui {

inline constexpr int kUnitsBannerBitmap = 156;
inline constexpr int kUnitIconBitmap = 145;
inline constexpr int kUnitsList = 1500;
inline constexpr int kUnitsAdd = 1501;
inline constexpr int kUnitsEdit = 1502;
inline constexpr int kUnitsDelete = 1503;

// Column widths in pixels: the icon column is there but not shown.
inline constexpr int kUnitColumnWidths[5] = {0, 70, 85, 40, 40};

class UnitsListDialog : public DeviceDialog {
public:
    UnitsListDialog(settings::SettingsStore& settings, QWidget* parent);
    ~UnitsListDialog() override;

    QTreeWidget* List() const { return list_; }
    // The row that carries the selection, -1 for none.
    int SelectionMark() const;
    // The four texts of a row as the list holds them; empty texts for a row that is not there.
    UnitTexts Row(int row) const;

protected:
    void OnInitDialog() override;

private:
    void Fill();
    // The rows made to show the store's units; a row whose texts give its unit's values stays
    // as it is (a port typed with leading zeros keeps them).
    void SyncRows();
    // Whether the store's unit at `row` has the values these texts give.
    bool StoreHolds(int row, const UnitTexts& texts) const;
    // Said when Edit or Delete finds its unit gone from the file.
    void UnitGone();
    void AddUnit();
    void EditUnit();
    void DeleteUnit();
    void SetRow(int row, const UnitTexts& texts);
    void Mark(int row);

    settings::SettingsStore& settings_;
    QTreeWidget* list_;
};

}  // namespace tarn::ui
