#pragma once
// Centres a top-level window on the screen by its frame, title bar included: centring the
// client area alone leaves a window half a title bar too low. A window manager tells the
// frame's extent only once it has framed the window, before it first shows it: the window
// is then centred once more, with the frame it has. Where the display places windows
// itself, it ignores the request.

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
    void Centre(QSize frameExtent);
    QSize FrameExtent() const;

    QWidget* window_;
    // The frame's extent beyond the client area when the window was centred.
    std::optional<QSize> centredFrame_;
    bool recentred_ = false;
};
