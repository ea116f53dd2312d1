#pragma once

#include <QUrl>
#include <QWidget>

class OwnerMobile;

// One stored picture of a venue as a 160 × 107 thumbnail (cover), drawn from
// the program's shared image loader: a grey box while it loads, a
// broken-image icon when it cannot be loaded.
class VenueThumbnail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 107;

    VenueThumbnail(OwnerMobile& root, const QUrl& address, QWidget* parent = nullptr);

    QUrl address() const { return m_address; }
    bool ready() const { return !m_picture.isNull(); }
    bool failed() const { return m_failed; }

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void take();

    OwnerMobile& m_root;
    QUrl m_address;
    QImage m_picture;
    bool m_failed = false;
};
