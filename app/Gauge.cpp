/*
 * Keeps a clamped 0..100 value and draws it as a bordered bar. The percentage is drawn twice
 * through complementary clip rectangles, so the text changes colour exactly where the bar ends.
 */
#include "app/Gauge.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>

// The paint covers every pixel with the white-filled border rectangle, so Qt can skip erasing the
// background first.
Gauge::Gauge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void Gauge::SetProgress(int progress) {
    progress = std::clamp(progress, 0, 100);
    if (progress == progress_) return;
    progress_ = progress;
    repaint();
    QAccessibleValueChangeEvent change(this, progress_);
    QAccessible::updateAccessibility(&change);
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect inside = rect().adjusted(1, 1, -1, -1);
    QRect bar = inside;
    // Integer width: at 50% an interior 480 pixels wide gives a 240-pixel bar, and 0% gives an
    // empty bar.
    bar.setWidth(inside.width() * progress_ / 100);
    painter.fillRect(bar, QColor(0, 0, 255));

    // The percentage reads black on white and white on the bar.
    const QString text = QString::number(progress_) + QLatin1Char('%');
    painter.setClipRect(bar);
    painter.setPen(Qt::white);
    painter.drawText(inside, Qt::AlignCenter, text);
    // The second pass clips to the interior right of the bar.
    painter.setClipRect(inside.adjusted(bar.width(), 0, 0, 0));
    painter.setPen(Qt::black);
    painter.drawText(inside, Qt::AlignCenter, text);
}
