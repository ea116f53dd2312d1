/*
 * Shows a short plain text over the bottom edge of its parent and hides itself when a one-shot
 * timer runs out. The bar sits in no layout, so it places itself for each notice and, through an
 * event filter on the parent, whenever the parent is resized while the bar is visible.
 */
#include "core/ui/notice_bar.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QTimer>

NoticeBar::NoticeBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("noticeBar"));
    setAccessibleName(QStringLiteral("notice"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &NoticeBar::dismiss);
    parent->installEventFilter(this);
    hide();
}

void NoticeBar::showNotice(const QString& text) {
    m_label->setText(text);
    place();
    show();
    raise();
    // Starting a running timer begins its time again, so a replacing notice gets the full period.
    m_timer->start(kShownMs);
}

void NoticeBar::dismiss() {
    m_timer->stop();
    hide();
}

QString NoticeBar::text() const { return isVisible() ? m_label->text() : QString(); }

bool NoticeBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QFrame::eventFilter(watched, event);
}

void NoticeBar::place() {
    // Centred at the bottom, at most 560 wide.
    QWidget* host = parentWidget();
    // A host 1000 wide gives a bar of 560 at x = 220; a host 400 wide gives 368 at x = 16.
    const int width = qMin(560, host->width() - 32);
    m_label->setFixedWidth(width - 32);
    adjustSize();
    setFixedWidth(width);
    move((host->width() - width) / 2, host->height() - height() - 16);
}
