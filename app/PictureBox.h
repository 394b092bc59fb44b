#pragma once
// A picture drawn stretched to the control (the splash, the header strip, the installation
// and finish pictures). A left click released over it is a click.

#include <QImage>
#include <QWidget>

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent);
    void SetPicture(QImage picture);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
};

// The splash: a picture that works as a button. It takes the keyboard focus; Enter clicks
// it when pressed, Space when released after a press on it, as on a push button. A focus
// frame shows only once the keyboard has moved the focus in the window.
class SplashPicture : public PictureBox {
    Q_OBJECT
public:
    explicit SplashPicture(QWidget* parent);
    // What a click, Enter or Space does; a screen reader's press action too.
    void Click() { emit clicked(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool spaceDown_ = false;
};
