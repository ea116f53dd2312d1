/*
 * Shows the QR code of a venue's page link in a dialog that can also copy the link, open its stand
 * page or save the code as a PNG. The link is built once, in the constructor, and the drawn code,
 * the visible text and the clipboard all take the same fully encoded form of it. The view computes
 * the modules once; saving reads them back from the view and draws them anew at print size, so the
 * file does not depend on the screen's scale.
 */
#include "venue/ui/venue_qr_stand.h"

#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/material_icons.h"
#include "core/ui/workspace_blocks.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Light border on each side, counted in modules, so it grows with the code: 29 modules become 29 +
// 2 * 4 = 37 across.
constexpr int kQuietModules = 4;
// About 5 cm at 600 dpi for a usual page link.
constexpr int kPrintModulePixels = 32;

// Plain text keeps a venue name that contains markup, such as "<b>", from being rendered as rich
// text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

QrCodeView::QrCodeView(const QString& text, int side, int margin, QWidget* parent)
    : QWidget(parent), m_matrix(qrMatrix(text)), m_side(side), m_margin(margin) {
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("qr"));
}

void QrCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Without modules the widget stays a white square; the return also keeps the division by the
    // matrix size below from dividing by zero.
    if (m_matrix.size == 0) {
        return;
    }
    // Whole device pixels per module where they fit, so edges stay sharp.
    const qreal area = qMin(width(), height()) - 2 * m_margin;
    const qreal ratio = devicePixelRatioF();
    qreal module = area / m_matrix.size;
    // With side 220, margin 13, 29 modules and ratio 1, the area is 194 and a module 6.69, cut to
    // 6. At ratio 2 it is 13.38 device pixels, cut to 13, which is 6.5 logical units. A module
    // smaller than one device pixel keeps its fraction, as rounding down would make it 0.
    if (module * ratio >= 1) {
        module = std::floor(module * ratio) / ratio;
    }
    // Rounding down leaves space over, which is split evenly: 29 modules of 6 take 174 of 220, so
    // the code starts at 23. The white border can therefore be wider than the margin, but not
    // narrower.
    const qreal offset = (qMin(width(), height()) - module * m_matrix.size) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < m_matrix.size; ++y) {
        for (int x = 0; x < m_matrix.size; ++x) {
            if (m_matrix.at(x, y)) {
                painter.drawRect(QRectF(offset + x * module, offset + y * module, module, module));
            }
        }
    }
}

QImage qrImage(const QrMatrix& matrix, int modulePixels) {
    // For 29 modules at 32 pixels this gives 37 * 32 = 1184 pixels, about 5 cm at the density set
    // below.
    const int side = (matrix.size + 2 * kQuietModules) * modulePixels;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            if (!matrix.at(x, y)) {
                continue;
            }
            for (int dy = 0; dy < modulePixels; ++dy) {
                // Format_Grayscale8 holds one byte per pixel, so a module is filled as a run of
                // modulePixels zero bytes in each of its modulePixels rows. Both coordinates are
                // shifted by the quiet zone before scaling.
                uchar* line = image.scanLine((y + kQuietModules) * modulePixels + dy);
                std::fill_n(line + (x + kQuietModules) * modulePixels, modulePixels, uchar(0));
            }
        }
    }
    // 600 dots per inch.
    image.setDotsPerMeterX(23622);
    image.setDotsPerMeterY(23622);
    return image;
}

VenueQrStandDialog::VenueQrStandDialog(OwnerMobile& root, const QString& venueId,
                                       const QString& venueName, QWidget* parent)
    : QDialog(parent), m_root(root), m_link(placeLink(venueId)) {
    setObjectName(QStringLiteral("venueQrStand"));
    // The stand's texts are shown as written.
    setWindowTitle(QStringLiteral("QR-stend"));
    setFixedWidth(310);
    const Theme& theme = workspace_blocks::currentTheme(root);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    auto* name = plainLabel(venueName, this);
    name->setProperty("role", QStringLiteral("titleMedium"));
    column->addWidget(name);
    column->addWidget(
        plainLabel(QStringLiteral("Skanerlagan mijoz shu joyning sahifasiga o‘tadi."), this));
    // The 13 here is a margin in widget units, unlike the quiet zone of the saved image, which is
    // counted in modules.
    m_code = new QrCodeView(m_link.toString(QUrl::FullyEncoded), 220, 13, this);
    m_code->setAccessibleName(QStringLiteral("Muassasa sahifasining QR-kodi"));
    column->addWidget(m_code, 0, Qt::AlignHCenter);
    auto* link = plainLabel(m_link.toString(QUrl::FullyEncoded), this);
    link->setObjectName(QStringLiteral("qrLink"));
    link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(link);
    auto* copy = new QPushButton(QStringLiteral("Havolani nusxalash"), this);
    copy->setIcon(material_icons::icon(QStringLiteral("content_copy"), theme.colors.primary));
    connect(copy, &QPushButton::clicked, this, &VenueQrStandDialog::copyLink);
    column->addWidget(copy, 0, Qt::AlignLeft);
    m_note = plainLabel(QString(), this);
    m_note->setObjectName(QStringLiteral("qrNote"));
    m_note->hide();
    column->addWidget(m_note);

    auto* actions = new QHBoxLayout();
    auto* savePngButton = new QPushButton(root.t(QStringLiteral("PNG faylga saqlash…")), this);
    savePngButton->setObjectName(QStringLiteral("qrSavePng"));
    connect(savePngButton, &QPushButton::clicked, this, [this] {
        // The file dialog runs its own event loop, in which this dialog may be closed and deleted.
        // The guard is tested before any member is touched, and a cancelled choice gives an empty
        // path, which ends quietly without a note.
        QPointer<VenueQrStandDialog> self(this);
        const QString path = QFileDialog::getSaveFileName(
            this, m_root.t(QStringLiteral("PNG faylga saqlash…")), QStringLiteral("qr-stend.png"),
            QStringLiteral("PNG (*.png)"));
        if (self && !path.isEmpty() && !savePng(path)) {
            showNote(m_root.t(QStringLiteral("Faylni saqlab bo‘lmadi.")));
        }
    });
    actions->addWidget(savePngButton);
    actions->addStretch();
    auto* close = new QPushButton(QStringLiteral("Yopish"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(close);
    auto* print = new QPushButton(QStringLiteral("PNG / chop etish"), this);
    print->setProperty("variant", QStringLiteral("filled"));
    print->setIcon(material_icons::icon(QStringLiteral("print"), theme.colors.onPrimary));
    connect(print, &QPushButton::clicked, this, &VenueQrStandDialog::openStand);
    actions->addWidget(print);
    column->addLayout(actions);
    connect(&root, &OwnerMobile::closeOverlays, this, &QDialog::reject);
}

void VenueQrStandDialog::showNote(const QString& text) {
    m_note->setText(text);
    m_note->show();
    QPointer<QLabel> note(m_note);
    // The timer hides only the text it was started for. If a second, different note replaces the
    // first after 2 s, the first timer fires at 4 s, sees another text and leaves it; the second
    // hides it at 6 s. With the label as context, the timer lapses when the label is destroyed.
    QTimer::singleShot(4000, m_note, [note, text] {
        if (note && note->text() == text) {
            note->hide();
        }
    });
}

void VenueQrStandDialog::copyLink() {
    QGuiApplication::clipboard()->setText(m_link.toString(QUrl::FullyEncoded));
    showNote(QStringLiteral("Havola nusxalandi."));
}

void VenueQrStandDialog::openStand() {
    const QUrl stand = qrStandLink(m_link);
    if (!QDesktopServices::openUrl(stand)) {
        QGuiApplication::clipboard()->setText(stand.toString(QUrl::FullyEncoded));
        showNote(QStringLiteral("Stend havolasi nusxalandi."));
    }
}

bool VenueQrStandDialog::savePng(const QString& path) const {
    // The format is named explicitly, so the file is a PNG whatever extension the user typed.
    return qrImage(m_code->matrix(), kPrintModulePixels).save(path, "PNG");
}
