#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

// Reads a platform's iCal link for a connected channel: http(s) only, no
// redirects, at most 1 000 000 bytes, the whole exchange within 15 seconds.
// Unless private addresses are allowed (--allow-private-ical), a link whose
// host resolves to a loopback, private, link-local or otherwise non-public
// address is refused before anything is sent, so the service cannot be made
// to read its own network.
class IcalFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 1000000;
    static constexpr int kTimeoutMs = 15000;

    struct Result {
        bool ok = false;
        QByteArray body;
        QString error; // Uzbek text for the person when not ok
    };
    using Done = std::function<void(const Result&)>;

    IcalFetcher(bool allowPrivate, QObject* parent = nullptr);

    // The link's own checks (scheme and host), before any lookup; "" when fine.
    static QString checkLink(const QUrl& url);
    // True for addresses a public link must not reach.
    static bool isNonPublic(const QHostAddress& address);

    // Calls `done` exactly once, later, from the event loop.
    void fetch(const QUrl& url, Done done);

private:
    void get(const QUrl& url, const Done& done);

    bool m_allowPrivate;
    QNetworkAccessManager* m_network;
    QNetworkAccessManager* m_loopback;
};
