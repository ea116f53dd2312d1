/*
 * Serves pictures from a memory cache and downloads the missing ones in the background. image
 * answers at once with the present state and starts fetch when needed; the caller asks again after
 * loaded arrives. An address moves from m_pending either into the cache or into m_failed, and the
 * latter is not cleared during the loader's life.
 */
#include "core/ui/image_loader.h"

#include "core/api.h"
#include "core/owner_mobile.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

ImageLoader& ImageLoader::of(OwnerMobile& root) {
    if (auto* loader = root.findChild<ImageLoader*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *loader;
    }
    return *new ImageLoader(&root);
}

ImageLoader::ImageLoader(QObject* parent) : QObject(parent) {
    m_cache.setMaxCost(kCacheBytes);
}

QUrl ImageLoader::resolve(const QString& photoUrl) {
    if (photoUrl.trimmed().isEmpty()) {
        return {};
    }
    const QUrl url(photoUrl.trimmed());
    if (!url.isRelative()) {
        return url;
    }
    QString base = api::serviceBaseAddress();
    // Without the final slash, resolving replaces the last path segment: photos/a.jpg against /v1
    // would give /photos/a.jpg instead of /v1/photos/a.jpg.
    if (!base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    return QUrl(base).resolved(url);
}

ImageLoader::Result ImageLoader::image(const QUrl& url) {
    if (const QImage* cached = m_cache.object(url)) {
        return {State::Ready, *cached};
    }
    if (m_failed.contains(url) || !url.isValid() ||
        (url.scheme() != u"https" && url.scheme() != u"http")) {
        return {State::Failed, {}};
    }
    // A picture evicted from the cache is in neither set, so asking for it again downloads it
    // again.
    if (!m_pending.contains(url)) {
        fetch(url);
    }
    return {State::Loading, {}};
}

void ImageLoader::fetch(const QUrl& url) {
    if (m_network == nullptr) {
        m_network = api::createServiceNetwork(this);
    }
    m_pending.insert(url);
    ++m_started;
    QNetworkRequest request(url);
    request.setTransferTimeout(20000);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // The abort makes the reply finish with an error, so an oversized picture ends up in
        // m_failed.
        if (received > kMaxDownload) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        // The pending mark goes and the outcome is stored before loaded is emitted, so a slot that
        // calls image at once sees the result.
        m_pending.remove(url);
        QImage image;
        if (reply->error() == QNetworkReply::NoError) {
            const QByteArray bytes = reply->readAll();
            image = QImage::fromData(bytes);
        }
        // Kept no larger than a photo the program uploads, so the cache holds many.
        if (image.width() > 1280 || image.height() > 1280) {
            // A 4000 x 3000 photo becomes 1280 x 960. At four bytes a pixel that is 4,915,200
            // bytes, so ten such pictures fit the cache.
            image = image.scaled(1280, 1280, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        if (image.isNull()) {
            m_failed.insert(url);
        } else {
            // The size is read before the image is moved away on the next line.
            const qint64 cost = std::max<qint64>(1, image.sizeInBytes());
            m_cache.insert(url, new QImage(std::move(image)), cost);
        }
        Q_EMIT loaded(url);
    });
}
