#include "app/ScreenCentring.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

QMargins FrameMargins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Until the window manager has framed a new window, its frame is taken to be that of
// another window of the program it has framed already: the main window's, for a box shown
// over it. A first window has none to go by.
QMargins ExpectedFrameMargins(const QWidget* window) {
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible()) continue;
        const QMargins margins = FrameMargins(other);
        if (!margins.isNull()) return margins;
    }
    return {};
}

}  // namespace

void ScreenCentring::Centre(QMargins frame) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect framed = QRect(QPoint(), window_->size()).marginsAdded(frame);
    framed.moveCenter(screen->availableGeometry().center());
    // The client area's place inside that frame: a window not yet framed has no frame of
    // its own to place by.
    window_->setGeometry(framed.marginsRemoved(frame));
    centredFrame_ = frame;
    centredSize_ = window_->size();
}

void ScreenCentring::Shown() {
    if (centredFrame_) return;
    const QMargins known = FrameMargins(window_);
    Centre(known.isNull() ? ExpectedFrameMargins(window_) : known);
    if (QWindow* window = window_->windowHandle()) window->installEventFilter(this);
}

bool ScreenCentring::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_->windowHandle() && event->type() == QEvent::Expose && !recentred_ &&
        (FrameMargins(window_) != centredFrame_ || window_->size() != centredSize_)) {
        recentred_ = true;
        Centre(FrameMargins(window_));
    }
    return QObject::eventFilter(watched, event);
}
