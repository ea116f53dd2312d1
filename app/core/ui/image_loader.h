#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

class OwnerMobile;
class QNetworkAccessManager;

// The program's one loader of pictures from the service (thumbnails of
// stored photos): one HTTP client, an in-memory cache bounded in bytes, no
// second request for an address while one runs, and a failed address
// remembered as failed. It belongs to the root state and goes with it.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    enum class State { Loading, Ready, Failed };
    struct Result {
        State state = State::Loading;
        QImage image;
    };

    // The loader of this root (made on first use, a child of the root).
    static ImageLoader& of(OwnerMobile& root);

    explicit ImageLoader(QObject* parent = nullptr);

    // The picture at `url` when it is in the cache; otherwise it is requested
    // (unless a request for it runs) and `loaded(url)` follows.
    Result image(const QUrl& url);

    // A photo address of the service: absolute as it is, relative resolved
    // against the service's base address; empty for "".
    static QUrl resolve(const QString& photoUrl);

    // Bytes the cache keeps at most.
    static constexpr qint64 kCacheBytes = 48LL * 1024 * 1024;
    // Larger answers are refused while they are read.
    static constexpr qint64 kMaxDownload = 16LL * 1024 * 1024;

    int requestsStarted() const { return m_started; }

Q_SIGNALS:
    // The picture at `url` is ready or failed.
    void loaded(const QUrl& url);

private:
    void fetch(const QUrl& url);

    QNetworkAccessManager* m_network = nullptr;
    QCache<QUrl, QImage> m_cache;
    QSet<QUrl> m_pending;
    QSet<QUrl> m_failed;
    int m_started = 0;
};
