// The 16-bit display memory of the device screen and its repaint.
#include "platform/direct_display.h"

#include "platform/device_screen.h"

#include <QCoreApplication>
#include <QPainter>

namespace tarn::platform {

DirectDisplay::DirectDisplay()
    : memory_(kDeviceScreenWidth, kDeviceScreenHeight, QImage::Format_RGB16) {
    memory_.fill(0);
}

DirectDisplay::~DirectDisplay() = default;

bool DirectDisplay::Open(QWidget* /*window*/, uint32_t /*flags*/) {
    std::lock_guard guard(lock_);
    if (!available_)
        return false;
    if (!open_)
        memory_.fill(0);
    open_ = true;
    return true;
}

void DirectDisplay::Close() {
    std::lock_guard guard(lock_);
    open_ = false;
}

bool DirectDisplay::IsOpen() const {
    std::lock_guard guard(lock_);
    return open_;
}

void DirectDisplay::SetAvailable(bool available) {
    std::lock_guard guard(lock_);
    available_ = available;
}

bool DirectDisplay::OpenInput() {
    std::lock_guard guard(lock_);
    inputOpen_ = true;
    return true;
}

void DirectDisplay::CloseInput() {
    std::lock_guard guard(lock_);
    inputOpen_ = false;
}

bool DirectDisplay::IsInputOpen() const {
    std::lock_guard guard(lock_);
    return inputOpen_;
}

DisplayRecord DirectDisplay::Properties() const {
    std::lock_guard guard(lock_);
    DisplayRecord record;
    if (!open_)
        return record;
    record.cxWidth = static_cast<uint32_t>(memory_.width());
    record.cyHeight = static_cast<uint32_t>(memory_.height());
    record.cbxPitch = 2;
    record.cbyPitch = static_cast<int32_t>(memory_.bytesPerLine());
    record.cBPP = 16;
    record.ffFormat = kfDirect | kfDirect565;
    return record;
}

uint8_t* DirectDisplay::BeginDraw() {
    lock_.lock();
    if (!open_ || suspended_) {
        lock_.unlock();
        return nullptr;
    }
    // bits() of a non-const image may detach; memory_ is never shared (Snapshot copies), so it
    // does not, and the address stays the same for the display's life.
    return memory_.bits();
}

void DirectDisplay::EndDraw() {
    // The surface is attached and detached under the lock, so it exists while we post to it; Qt
    // drops the event if the surface is destroyed before it runs.
    if (surface_ && !repaintPosted_.exchange(true))
        QCoreApplication::postEvent(surface_, new QEvent(DisplaySurface::ChangedEventType()));
    lock_.unlock();
}

void DirectDisplay::Suspend() {
    std::lock_guard guard(lock_);
    suspended_ = true;
}

void DirectDisplay::Resume() {
    std::lock_guard guard(lock_);
    suspended_ = false;
}

void DirectDisplay::PaintTo(QPainter& painter) const {
    std::lock_guard guard(lock_);
    painter.drawImage(QPoint(0, 0), memory_);
}

QImage DirectDisplay::Snapshot() const {
    std::lock_guard guard(lock_);
    return memory_.copy();
}

void DirectDisplay::Attach(DisplaySurface* surface) {
    std::lock_guard guard(lock_);
    surface_ = surface;
    repaintPosted_ = false;  // a request to a former surface died with it
}

void DirectDisplay::Detach(DisplaySurface* surface) {
    std::lock_guard guard(lock_);
    if (surface_ == surface)
        surface_ = nullptr;
}

DisplaySurface::DisplaySurface(DirectDisplay& display, QWidget* parent, Qt::WindowFlags flags)
    : MessageWindow(parent, flags), display_(display) {
    (void)ChangedEventType();
    setAttribute(Qt::WA_OpaquePaintEvent);
    display_.Attach(this);
}

DisplaySurface::~DisplaySurface() {
    display_.Detach(this);
}

QEvent::Type DisplaySurface::ChangedEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool DisplaySurface::event(QEvent* e) {
    if (e->type() == ChangedEventType()) {
        display_.repaintPosted_ = false;
        update();
        return true;
    }
    return MessageWindow::event(e);
}

void DisplaySurface::paintEvent(QPaintEvent* /*e*/) {
    QPainter painter(this);
    display_.PaintTo(painter);
}

}  // namespace tarn::platform
