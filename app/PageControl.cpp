/*
 * Lays out and draws the window's containers. A plain panel keeps its fill child over its whole
 * area on every resize. A page control stacks its pages in one inset rectangle, shows only the
 * active one, and paints push-button selectors across its top band.
 */
#include "app/PageControl.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace {

// The 26-pixel band holds a 22-pixel selector drawn at y 2, leaving 2 pixels above the pages.
constexpr int kSelectorBand = 26;
constexpr int kInset = 4;
constexpr int kSelectorHeight = 22;

}  // namespace

void PlainPanel::SetFillChild(QWidget* child) {
    fillChild_ = child;
    child->setGeometry(rect());
}

void PlainPanel::resizeEvent(QResizeEvent*) {
    if (fillChild_) fillChild_->setGeometry(rect());
}

QWidget* PageControl::AddPage(const QString& caption) {
    auto* page = new QWidget(this);
    page->setGeometry(PageRect());
    // Only the first page starts visible and active; later ones stay hidden until ShowPage.
    page->setVisible(pages_.isEmpty());
    if (pages_.isEmpty()) active_ = page;
    pages_.append(page);
    captions_.append(caption);
    return page;
}

void PageControl::ShowPage(QWidget* page) {
    if (page == active_) return;
    // Show the new page before hiding the old one, so that the focus is not sent to some
    // other control of the window in between.
    if (page) page->setVisible(true);
    if (active_) active_->setVisible(false);
    active_ = page;
}

QRect PageControl::PageRect() const {
    return rect().adjusted(kInset, kSelectorBand, -kInset, -kInset);
}

void PageControl::resizeEvent(QResizeEvent*) {
    for (QWidget* page : pages_) page->setGeometry(PageRect());
}

void PageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton selector;
    selector.initFrom(this);
    int x = kInset;
    for (qsizetype i = 0; i < pages_.size(); ++i) {
        // A selector is its caption's width plus 12, with 3 pixels between selectors: captions 40
        // and 60 wide start at x 4 and x 59.
        const int width = fontMetrics().horizontalAdvance(captions_[i]) + 12;
        selector.rect = QRect(x, 2, width, kSelectorHeight);
        selector.text = captions_[i];
        selector.state = QStyle::State_Enabled |
                         (pages_[i] == active_ ? QStyle::State_Sunken : QStyle::State_Raised);
        style()->drawControl(QStyle::CE_PushButton, &selector, &painter, this);
        x += width + 3;
    }
}
