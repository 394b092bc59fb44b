#pragma once
// Centres a top-level window on the screen by its frame, title bar included: centring the
// client area alone leaves a window half a title bar too low. A window manager tells the
// frame's extent only once it has framed the window, and a dialog may still settle its
// size after its show event: when the window is first exposed with a frame of another
// size, it is centred once more. Where the display places windows itself, it ignores the
// request.

#include <QMargins>
#include <QObject>
#include <QSize>
#include <optional>

class QWidget;

class ScreenCentring : public QObject {
public:
    explicit ScreenCentring(QWidget* window) : window_(window) {}

    // Called by the window at the end of its show event, before it is first mapped.
    void Shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Centre(QMargins frame);

    QWidget* window_;
    // The frame's margins, title bar included, and the client size when the window was
    // centred.
    std::optional<QMargins> centredFrame_;
    QSize centredSize_;
    bool recentred_ = false;
};
