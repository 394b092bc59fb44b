#include "app/ScreenCentring.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Until the window manager has framed a new window, its frame is taken to be that of
// another window of the program it has framed already: the main window's, for a box shown
// over it. A first window has none to go by.
QSize ExpectedFrameExtent(const QWidget* window) {
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible()) continue;
        const QSize extent = other->frameGeometry().size() - other->size();
        if (!extent.isNull()) return extent;
    }
    return {};
}

}  // namespace

QSize ScreenCentring::FrameExtent() const {
    return window_->frameGeometry().size() - window_->size();
}

void ScreenCentring::Centre(QSize frameExtent) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(), window_->size() + frameExtent);
    frame.moveCenter(screen->availableGeometry().center());
    // A top-level widget's position is that of its frame.
    window_->move(frame.topLeft());
    centredFrame_ = frameExtent;
}

void ScreenCentring::Shown() {
    if (centredFrame_) return;
    const QSize known = FrameExtent();
    Centre(known.isNull() ? ExpectedFrameExtent(window_) : known);
    if (QWindow* window = window_->windowHandle()) window->installEventFilter(this);
}

bool ScreenCentring::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_->windowHandle() && event->type() == QEvent::Expose && !recentred_ &&
        FrameExtent() != centredFrame_) {
        recentred_ = true;
        Centre(FrameExtent());
    }
    return QObject::eventFilter(watched, event);
}
