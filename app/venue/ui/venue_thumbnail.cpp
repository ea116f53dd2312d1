/*
 * Shows one picture from the shared image loader, cropped to a fixed box with rounded corners. The
 * widget asks the loader once when built and again when the loader reports its address, and
 * painting uses only what the last answers left behind.
 */
#include "venue/ui/venue_thumbnail.h"

#include "core/management_theme.h"
#include "core/ui/image_loader.h"
#include "core/ui/material_icons.h"
#include "core/ui/workspace_blocks.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The middle of the picture scaled to cover the whole box.
QImage cover(const QImage& image, QSize box) {
    // A 400 × 300 picture for a 160 × 107 box is scaled to 160 × 120, then 107 rows are copied
    // from row 6, dropping the overhang at top and bottom.
    const QImage scaled =
        image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - box.width()) / 2, (scaled.height() - box.height()) / 2,
                       box.width(), box.height());
}

} // namespace

VenueThumbnail::VenueThumbnail(OwnerMobile& root, const QUrl& address, QWidget* parent)
    : QWidget(parent), m_root(root), m_address(address) {
    setObjectName(QStringLiteral("venueThumbnail"));
    setFixedSize(kWidth, kHeight);
    connect(&ImageLoader::of(root), &ImageLoader::loaded, this, [this](const QUrl& url) {
        // The loader serves all thumbnails, so reports about other addresses are skipped.
        if (url == m_address) {
            take();
        }
    });
    take();
}

void VenueThumbnail::take() {
    const ImageLoader::Result result = ImageLoader::of(m_root).image(m_address);
    // A loaded but null image counts as failed, otherwise the grey box would stay without an icon.
    m_failed = result.state == ImageLoader::State::Failed ||
               (result.state == ImageLoader::State::Ready && result.image.isNull());
    if (result.state == ImageLoader::State::Ready && !result.image.isNull()) {
        const qreal scale = devicePixelRatioF();
        // Cropped in device pixels: at ratio 2 the picture is 320 × 214, and the ratio set on it
        // keeps its logical size at 160 × 107.
        QImage picture = cover(result.image, QSize(kWidth, kHeight) * scale);
        picture.setDevicePixelRatio(scale);
        m_picture = picture;
    }
    update();
}

void VenueThumbnail::paintEvent(QPaintEvent*) {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(box);
    // A picture once taken wins over a later failure, since take() does not clear it.
    if (!m_picture.isNull()) {
        painter.drawImage(rect(), m_picture);
        return;
    }
    painter.fillRect(rect(), theme.colors.surfaceContainerHighest);
    if (m_failed) {
        const QRect icon(rect().center() - QPoint(16, 16), QSize(32, 32));
        material_icons::icon(QStringLiteral("broken_image"), theme.colors.onSurfaceVariant)
            .paint(&painter, icon);
    }
}
