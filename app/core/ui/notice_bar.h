#pragma once

#include <QFrame>

class QLabel;
class QTimer;

// The transient bar at the bottom of the window: one short notice at a time,
// gone by itself after a few seconds. A new notice replaces the one shown.
class NoticeBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kShownMs = 4000;

    explicit NoticeBar(QWidget* parent);

    void showNotice(const QString& text);
    void dismiss();
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* m_label;
    QTimer* m_timer;
};
