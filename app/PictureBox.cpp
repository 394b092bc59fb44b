/*
 * Draws a stored image scaled over the control's whole rectangle and turns a left-button release
 * inside it into the clicked signal. The splash subclass adds Enter and Space clicks and a
 * keyboard focus frame.
 */
#include "app/PictureBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <utility>

// The paint fills every pixel with the stretched image, so Qt is told not to erase the background
// first.
PictureBox::PictureBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void PictureBox::SetPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture_);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the control cancels the click, as a push button does.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

SplashPicture::SplashPicture(QWidget* parent) : PictureBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void SplashPicture::paintEvent(QPaintEvent* event) {
    PictureBox::paintEvent(event);
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    QPainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    // The focus frame is inset 3 pixels so that it lies on the picture.
    frame.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void SplashPicture::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!event->isAutoRepeat()) Click();
            return;
        case Qt::Key_Space:
            // Space only arms the click here; its release fires it, and auto-repeated presses are
            // ignored.
            if (!event->isAutoRepeat()) spaceDown_ = true;
            return;
        default:
            PictureBox::keyPressEvent(event);
    }
}

void SplashPicture::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        PictureBox::keyReleaseEvent(event);
        return;
    }
    // Reading and clearing the flag in one step means one press gives at most one click.
    const bool wasDown = std::exchange(spaceDown_, false);
    if (wasDown) Click();
}

void SplashPicture::focusOutEvent(QFocusEvent* event) {
    // Focus lost with Space held disarms it, so a later release back on the picture clicks
    // nothing.
    spaceDown_ = false;
    PictureBox::focusOutEvent(event);
}
