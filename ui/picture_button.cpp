// PictureButton: drawing from bitmaps, pen tracking and capture, messages to the parent.
#include "ui/picture_button.h"

#include "platform/bitmaps.h"

#include <QMouseEvent>
#include <QPainter>

namespace tarn::ui {

PictureButton::PictureButton(platform::MessageWindow* parent, int firstBitmap, int secondBitmap,
                             int thirdBitmap, int x, int y, uint32_t message, ButtonKind kind,
                             ButtonState initialState)
    : QWidget(parent), kind_(kind), message_(message), parent_(parent) {
    // Converted once: painting copies a ready pixmap and allocates nothing.
    const int ids[3] = {firstBitmap, secondBitmap, thirdBitmap};
    for (size_t i = 0; i < bitmaps_.size(); ++i) {
        if (ids[i] != 0)
            bitmaps_[i] = QPixmap::fromImage(platform::Bitmaps::Load(ids[i]));
    }
    width_ = bitmaps_[0].width();
    height_ = bitmaps_[0].height();
    setGeometry(x, y, width_, height_);
    setFocusPolicy(Qt::NoFocus);
    SetState(initialState);
    show();
}

PictureButton::~PictureButton() = default;

void PictureButton::SetState(ButtonState state) {
    state_ = state;
    switch (state) {
    case ButtonState::Normal: current_ = &bitmaps_[0]; break;
    case ButtonState::Pressed: current_ = &bitmaps_[1]; break;
    case ButtonState::Disabled: current_ = &bitmaps_[2]; break;
    }
    if (isVisible())
        repaint();
}

void PictureButton::paintEvent(QPaintEvent* /*e*/) {
    if (!current_ || current_->isNull())
        return;  // what lies under the button shows
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, *current_, 0, 0, width_, height_);
}

void PictureButton::PenDown() {
    if (state_ == ButtonState::Disabled)
        return;
    if (kind_ == ButtonKind::Toggle && state_ == ButtonState::Pressed)
        SetState(ButtonState::Normal);
    else
        SetState(ButtonState::Pressed);
    // The pen is captured by the widget it went down on until it comes up.
    tracking_ = true;
    inside_ = true;
}

void PictureButton::Flip() {
    if (state_ == ButtonState::Normal)
        SetState(ButtonState::Pressed);
    else if (state_ == ButtonState::Pressed)
        SetState(ButtonState::Normal);
}

void PictureButton::mousePressEvent(QMouseEvent* e) {
    // Taps on the button, also ignored ones, stay with the button: the parent never sees them.
    if (e->button() == Qt::LeftButton)
        PenDown();
}

void PictureButton::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second tap of a double tap is a tap like the first: a Toggle button flips twice.
    if (e->button() == Qt::LeftButton)
        PenDown();
}

void PictureButton::mouseMoveEvent(QMouseEvent* e) {
    if (!tracking_)
        return;
    const bool over = rect().contains(e->position().toPoint());
    if (inside_ && !over) {
        Flip();
        inside_ = false;
    } else if (!inside_ && over) {
        Flip();
        inside_ = true;
    }
}

void PictureButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !tracking_)
        return;
    if (state_ == ButtonState::Disabled) {
        // Disabled while held: the pen is let go, nothing is reported.
        tracking_ = false;
        inside_ = false;
        return;
    }
    if (kind_ == ButtonKind::Push)
        SetState(ButtonState::Normal);
    tracking_ = false;
    if (inside_) {
        inside_ = false;
        parent_->Post(message_, static_cast<uintptr_t>(kind_), static_cast<intptr_t>(state_));
    }
}

}  // namespace tarn::ui
