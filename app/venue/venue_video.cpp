/*
 * Downloads a venue's clip over HTTP, as a coroutine, into a temporary folder of its own.
 * downloadVenueClip sends the request, waits for the head, checks status and declared length, then
 * copies the body to the file until the reply has finished. ReplyPulse turns the reply's signals
 * into wake-ups for those waits, and ReplyRelease ends the reply on every way out. The owner and
 * the reply may be destroyed during a wait, so both are held by QPointer and looked at again
 * afterwards.
 */
#include "venue/venue_video.h"

#include "venue/venue_media.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <coroutine>
#include <utility>

namespace {

// Wakes the awaiting coroutine when the reply has news (head, data, end), when
// it or the owner is destroyed, or when the wait ran out. Resumes from the
// event loop, never from inside a signal of the reply.
class ReplyPulse final : public QObject {
public:
    ReplyPulse(QNetworkReply* reply, QObject* owner) {
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyPulse::wake);
        connect(reply, &QIODevice::readyRead, this, &ReplyPulse::wake);
        connect(reply, &QNetworkReply::finished, this, &ReplyPulse::wake);
        connect(reply, &QObject::destroyed, this, &ReplyPulse::wake);
        if (owner) {
            connect(owner, &QObject::destroyed, this, &ReplyPulse::wake);
        }
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            wake();
        });
    }

    struct Awaiter {
        ReplyPulse* pulse;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { pulse->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    // Waits for the next piece of news, at most `limit`.
    Awaiter next(std::chrono::milliseconds limit) {
        m_timedOut = false;
        // Starts afresh for each wait, so the limit bounds one silence and not the whole download:
        // a piece every 10 seconds never trips a limit of 30.
        m_timer.start(limit);
        return Awaiter{this};
    }
    bool timedOut() const { return m_timedOut; }

private:
    void wake() {
        // Several signals before the event loop runs are folded into one wake-up. It says only
        // that something happened, so the waiting code checks the reply's state again.
        if (m_queued) {
            return;
        }
        m_queued = true;
        // The pulse lives in the coroutine's frame and can be gone before the queued call runs,
        // which then does nothing.
        QPointer<ReplyPulse> self(this);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (!self) {
                    return;
                }
                // Cleared before resuming, so that news arriving while the coroutine runs queues
                // another wake-up.
                self->m_queued = false;
                if (self->m_waiter) {
                    self->m_timer.stop();
                    // The handle is taken out first, because the resumed coroutine may store a new
                    // one through next(), or end and destroy this pulse. Nothing may touch `self`
                    // after this.
                    std::exchange(self->m_waiter, {}).resume();
                }
            },
            Qt::QueuedConnection);
    }

    QTimer m_timer;
    bool m_timedOut = false;
    bool m_queued = false;
    std::coroutine_handle<> m_waiter;
};

// Aborts and hands the reply back to the event loop however the download ends.
struct ReplyRelease {
    QPointer<QNetworkReply> reply;
    ~ReplyRelease() {
        if (reply) {
            if (!reply->isFinished()) {
                reply->abort();
            }
            reply->deleteLater();
        }
    }
};

bool headerSafe(const QString& text) {
    for (const QChar c : text) {
        // Accepts printable ASCII only. A line break would end the header early, and characters
        // beyond Latin-1 would be lost in toLatin1().
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

} // namespace

std::shared_ptr<QTemporaryDir> newVideoFolder() {
    auto folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') +
                                                  QLatin1String(kVideoFolderPrefix) +
                                                  QStringLiteral("XXXXXX"));
    if (!folder->isValid()) {
        throw VideoFailure("no temporary folder");
    }
    folder->setAutoRemove(true);
    return folder;
}

QCoro::Task<std::shared_ptr<QTemporaryDir>>
downloadVenueClip(QNetworkAccessManager* network, ClipRequest request, QPointer<QObject> owner) {
    if (!network || !owner) {
        throw VideoFailure("the player is gone");
    }
    if (!headerSafe(request.token) || !headerSafe(request.scope)) {
        throw VideoFailure("the session token cannot be sent");
    }
    QNetworkRequest http(request.url);
    // A redirect then arrives as its own status, such as 302, and fails the check for 200; the
    // token is not sent on to another address.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    http.setRawHeader("X-Sadorik-Owner-Type", request.scope.toLatin1());
    http.setRawHeader("Authorization", QByteArray("Bearer ") + request.token.toLatin1());
    QNetworkReply* reply = network->get(http);
    // Declared before the pulse and so destroyed after it: signals from abort() no longer reach
    // the pulse.
    ReplyRelease release{reply};
    ReplyPulse pulse(reply, owner);
    QPointer<QNetworkReply> live(reply);

    // The head: its status decides before anything is written.
    while (live && !live->isFinished() &&
           !live->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        co_await pulse.next(request.gap);
        if (!owner) {
            throw VideoFailure("the player is gone");
        }
        if (pulse.timedOut()) {
            throw VideoFailure("no answer in time");
        }
    }
    // A reply that finished without a status, as when the connection is refused, reads as 0 and
    // fails here too.
    if (!live || live->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        throw VideoFailure("the clip was not served");
    }
    bool declaredOk = false;
    const qint64 declared =
        live->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declaredOk);
    // Only an early way out: without a usable length the download goes on, and the count of bytes
    // read keeps the limit.
    if (declaredOk && declared > kVenueVideoLimit) {
        throw VideoFailure("the clip is too large");
    }

    // Declared before the file: on a failure the file closes first, then the folder goes.
    std::shared_ptr<QTemporaryDir> folder = newVideoFolder();
    QFile file(folder->filePath(QLatin1String(kVideoFileName)));
    if (!file.open(QIODevice::WriteOnly)) {
        throw VideoFailure("the clip cannot be written");
    }
    qint64 total = 0;
    while (true) {
        if (!owner) {
            throw VideoFailure("the player is gone");
        }
        if (!live) {
            throw VideoFailure("the exchange was closed");
        }
        while (live->bytesAvailable() > 0) {
            // Asks for one byte more than is still allowed. With the limit exactly reached it
            // reads 1 byte, which is enough to show that the clip is too large.
            const QByteArray piece = live->read(kVenueVideoLimit - total + 1);
            if (piece.isEmpty()) {
                break;
            }
            total += piece.size();
            if (total > kVenueVideoLimit) {
                throw VideoFailure("the clip is too large");
            }
            if (file.write(piece) != piece.size()) {
                throw VideoFailure("the clip cannot be written");
            }
        }
        // A finished reply can still hold unread bytes, so both conditions are needed before the
        // end.
        if (live->isFinished() && live->bytesAvailable() == 0) {
            break;
        }
        co_await pulse.next(request.gap);
        if (pulse.timedOut()) {
            throw VideoFailure("the clip stalled");
        }
    }
    // A broken connection also finishes the reply, so the loop's end alone proves nothing. flush()
    // brings out write errors still hidden in the file's buffer.
    if (live->error() != QNetworkReply::NoError || !file.flush()) {
        throw VideoFailure("the clip did not arrive whole");
    }
    file.close();
    if (!owner) {
        throw VideoFailure("the player is gone");
    }
    co_return folder;
}
