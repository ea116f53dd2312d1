#pragma once

#include "venue/owner_location.h"

#include <QDialog>
#include <QImage>
#include <QUrl>
#include <QWidget>

class OwnerMobile;
class QLabel;

// The QR code of a text drawn from its modules: white ground, a margin, black
// modules scaled to the widget, crisp at any size.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    QrCodeView(const QString& text, int side, int margin, QWidget* parent);
    const QrMatrix& matrix() const { return m_matrix; }
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QrMatrix m_matrix;
    int m_side;
    int m_margin;
};

// The code as an image `modulePixels` per module with the four-module quiet zone.
QImage qrImage(const QrMatrix& matrix, int modulePixels);

// "QR-stend": the venue's name, the code of its page link, the link to copy,
// "PNG / chop etish" opening the printable stand page, and saving the code as
// a PNG file at print resolution.
class VenueQrStandDialog : public QDialog {
    Q_OBJECT
public:
    VenueQrStandDialog(OwnerMobile& root, const QString& venueId, const QString& venueName,
                       QWidget* parent);

    QUrl link() const { return m_link; }
    QrCodeView* code() const { return m_code; }

    void copyLink();
    // Opens the stand page; when that fails its link is copied instead.
    void openStand();
    // Writes the code to `path` as PNG; false when it could not be written.
    bool savePng(const QString& path) const;

private:
    void showNote(const QString& text);

    OwnerMobile& m_root;
    QUrl m_link;
    QrCodeView* m_code;
    QLabel* m_note;
};
