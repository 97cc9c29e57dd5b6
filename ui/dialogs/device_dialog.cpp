// DeviceDialog: full-screen forms with a title line, controls in dialog units, Enter as OK.
#include "ui/dialogs/device_dialog.h"

#include "platform/bitmaps.h"
#include "platform/dialog_units.h"
#include "platform/shell.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

namespace tarn::ui {

using platform::DialogUnits;

// The title is set twice, as the window title and as a bold label with id 0, so Item never finds
// it and only TitleLine returns it.
DeviceDialog::DeviceDialog(QWidget* parent, const QString& title) : MessageWindow(parent) {
    setWindowTitle(title);
    // Set before any control is added, so every child label and button inherits the narrowed font
    // unless given its own, as the title line is.
    setFont(DialogFont());
    title_ = AddStatic(0, title, 5, 1, 131, 8);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    AddBitmap(kSeparatorBitmap, 0, 10);
    banner_ = AddBitmap(kBannerBitmap, 20, 125);
    // The platform shell prepares the window first, so a subclass's OnInitDialog sees the dialog
    // already made a full-screen form.
    OnMessage(platform::kWmInitDialog, [this](uintptr_t, intptr_t) {
        platform::Shell::InitDialog(this);
        OnInitDialog();
    });
}

DeviceDialog::~DeviceDialog() = default;

QFont DeviceDialog::DialogFont() {
    // The labels of the forms were measured for the handheld's narrow dialog font; the
    // platform's face, narrowed, keeps "Username:" and its kin inside their rectangles.
    QFont font = DialogUnits::Font();
    // setStretch is a percentage of the normal width, so 80 draws glyphs at four fifths of their
    // width where the face allows it.
    font.setStretch(80);
    return font;
}

// Null for ids never registered, including 0 and every bitmap, since AddBitmap registers nothing.
QWidget* DeviceDialog::Item(int id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

// A repeated id overwrites the earlier entry, so Item then returns the control added last.
void DeviceDialog::Register(int id, QWidget* widget) {
    if (id != 0)
        items_[id] = widget;
}

QLabel* DeviceDialog::AddStatic(int id, const QString& text, int x, int y, int width, int height,
                                Qt::Alignment align) {
    // Parented to the dialog, so Qt deletes it with the dialog; the map only keeps a raw pointer.
    auto* label = new QLabel(text, this);
    label->setGeometry(DialogUnits::Rect(x, y, width, height));
    label->setAlignment(align);
    // On by default; a caller that breaks lines itself turns it off again.
    label->setWordWrap(true);
    Register(id, label);
    return label;
}

QLineEdit* DeviceDialog::AddEdit(int id, int x, int y, int width, int height) {
    auto* edit = new QLineEdit(this);
    edit->setGeometry(DialogUnits::Rect(x, y, width, height));
    Register(id, edit);
    return edit;
}

QPushButton* DeviceDialog::AddButton(int id, const QString& text, int x, int y, int width,
                                     int height) {
    auto* button = new QPushButton(text, this);
    button->setGeometry(DialogUnits::Rect(x, y, width, height));
    // Enter is the dialog's OK command, never a click of the focused button.
    button->setAutoDefault(false);
    button->setDefault(false);
    // A click becomes a command message carrying the id, which the dialog's OnCommand handlers
    // receive like any other command.
    QObject::connect(button, &QPushButton::clicked, this,
                     [this, id] { Send(platform::kWmCommand, static_cast<uintptr_t>(id), 0); });
    Register(id, button);
    return button;
}

QCheckBox* DeviceDialog::AddCheckBox(int id, const QString& text, int x, int y, int width,
                                     int height) {
    auto* box = new QCheckBox(text, this);
    box->setGeometry(DialogUnits::Rect(x, y, width, height));
    QObject::connect(box, &QCheckBox::clicked, this,
                     [this, id] { Send(platform::kWmCommand, static_cast<uintptr_t>(id), 0); });
    Register(id, box);
    return box;
}

QRadioButton* DeviceDialog::AddRadioButton(int id, const QString& text, int x, int y, int width,
                                           int height) {
    auto* radio = new QRadioButton(text, this);
    radio->setGeometry(DialogUnits::Rect(x, y, width, height));
    // The dialog decides which button is checked; a tap only sends the command.
    radio->setAutoExclusive(false);
    QObject::connect(radio, &QRadioButton::clicked, this,
                     [this, id] { Send(platform::kWmCommand, static_cast<uintptr_t>(id), 0); });
    Register(id, radio);
    return radio;
}

QLabel* DeviceDialog::AddBitmap(int bitmapId, int x, int y) {
    auto* label = new QLabel(this);
    const QPixmap pixmap = QPixmap::fromImage(platform::Bitmaps::Load(bitmapId));
    label->setPixmap(pixmap);
    // Only the corner is converted from dialog units; the size is the pixmap's own in pixels,
    // unlike every other Add method.
    label->setGeometry(DialogUnits::X(x), DialogUnits::Y(y), pixmap.width(), pixmap.height());
    return label;
}

void DeviceDialog::FocusAndSelect(QLineEdit* edit) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();  // the caret ends at the text's end, which scrolls it into view
}

void DeviceDialog::keyPressEvent(QKeyEvent* e) {
    // Return and keypad Enter are both caught and accepted, so neither reaches a parent; both send
    // the same OK command an OK button would.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        Send(platform::kWmCommand, platform::kIdOk, 0);
        return;
    }
    // Every other key, Escape included, goes to the base class unchanged.
    MessageWindow::keyPressEvent(e);
}

}  // namespace tarn::ui
