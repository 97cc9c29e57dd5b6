// AboutDialog: icon, "Tarnview" and its version; closed with OK.
#include "ui/dialogs/about_dialog.h"

#include <QLabel>

namespace tarn::ui {

// Adds the icon, the bold name and the version at dialog-unit rectangles under the title line and
// banner that DeviceDialog already placed; no control of its own ends the dialog.
AboutDialog::AboutDialog(QWidget* parent) : DeviceDialog(parent, QStringLiteral("About")) {
    icon_ = AddBitmap(kAboutIconBitmap, 7, 16);
    // The label is kept so that its font can be made bold once it exists.
    QLabel* name = AddStatic(kAboutName, QStringLiteral("Tarnview"), 35, 17, 110, 9);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    AddStatic(kAboutVersion, QStringLiteral("Version 1.0.0.3"), 35, 27, 110, 8);
    SetOkButtonShown(true);
}

AboutDialog::~AboutDialog() = default;

}  // namespace tarn::ui
