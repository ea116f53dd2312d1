/*
 * Carries photos both ways between image files and Base64 text. choosePhoto() gets a path,
 * converts the file in a coroutine and delivers the text or raises a notice; picture() turns such
 * text into a label through decodedPicture().
 */
#include "catalog/ui/owner_photo_ui.h"

#include "catalog/owner_photo.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/ui/material_icons.h"
#include "core/ui/workspace_blocks.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

QImage decodedPicture(const QString& base64, int width) {
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > width) {
        // Scaling while reading avoids holding the full-size image: at width 310, 1240 × 800
        // becomes 310 × 200. The minimum of 1 matters for very flat images, where 4000 × 5 would
        // round down to height 0. The limit applies to the stored width, before any rotation.
        reader.setScaledSize(QSize(width, std::max(1, size.height() * width / size.width())));
    }
    return reader.read();
}

QCoro::Task<> choosePhoto(OwnerMobile& root, QWidget* caller,
                          std::function<void(const QString& base64)> deliver) {
    QPointer<QWidget> guard(caller);
    QPointer<OwnerMobile> rootGuard(&root);
    QString path;
    if (root.platform().chooseImage) {
        path = root.platform().chooseImage(caller);
    } else {
        path = QFileDialog::getOpenFileName(
            caller, root.t(QStringLiteral("Rasm tanlash")), QString(),
            root.t(QStringLiteral("Rasmlar")) +
                QStringLiteral(" (*.jpg *.jpeg *.png *.webp *.bmp *.gif *.tif *.tiff)"));
    }
    // Cancelling ends here without calling deliver, as does a null caller or one destroyed while
    // the dialog was open.
    if (path.isEmpty() || !guard || !rootGuard) {
        co_return;
    }
    QByteArray jpeg;
    std::exception_ptr failure;
    try {
        jpeg = co_await photoFromFile(path);
    } catch (...) {
        // The exception is kept for later because root may be gone by now; the guards must be
        // checked before it is used for the notice.
        failure = std::current_exception();
    }
    if (!guard || !rootGuard) {
        co_return;
    }
    if (failure) {
        Q_EMIT root.notice(root.t(photoFailureMessage(failure)));
        co_return;
    }
    deliver(QString::fromLatin1(jpeg.toBase64()));
}

QWidget* picture(OwnerMobile& root, const QString& base64, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("photoPreview"));
    label->setFixedHeight(104);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QImage image = decodedPicture(base64, 310);
    if (image.isNull()) {
        const Theme& theme = workspace_blocks::currentTheme(root);
        label->setPixmap(
            material_icons::icon(QStringLiteral("broken_image"), theme.colors.onSurfaceVariant)
                .pixmap(48, 48));
        label->setAccessibleName(root.t(QStringLiteral("Rasm ochilmadi.")));
        return label;
    }
    // The image is fitted into 310 × 104, so 310 × 200 becomes 161 × 104; smaller images are
    // enlarged.
    const QImage scaled = image.scaled(310, 104, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap rounded(scaled.size());
    // A new pixmap has undefined content, which would show in the corners outside the clip.
    rounded.fill(Qt::transparent);
    {
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), scaled.size()), 8, 8);
        painter.setClipPath(path);
        painter.drawImage(0, 0, scaled);
    }
    label->setPixmap(rounded);
    label->setAccessibleName(root.t(QStringLiteral("Rasm")));
    return label;
}
