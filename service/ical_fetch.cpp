/*
 * Downloads a calendar over HTTP and hands the outcome to a callback. A request passes through
 * checkLink, a host lookup and, unless private addresses are allowed, isNonPublic for each
 * resolved address; then get sends it. Inside get, the timeout, the arriving data and the end of
 * the reply share one state object, and the first of them to settle the result wins.
 */
#include "ical_fetch.h"

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

QString unreadable() {
    return QStringLiteral("Kanal havolasi o‘qilmadi. Havolani tekshiring.");
}

} // namespace

IcalFetcher::IcalFetcher(bool allowPrivate, QObject* parent)
    : QObject(parent), m_allowPrivate(allowPrivate), m_network(new QNetworkAccessManager(this)) {
    // With the manual policy a redirect is not followed: a 302 ends as an ordinary reply, which
    // get refuses because its status is outside 200 to 299.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_loopback = new QNetworkAccessManager(this);
    m_loopback->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_loopback->setProxy(QNetworkProxy::NoProxy);
}

QString IcalFetcher::checkLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
        return QStringLiteral("iCal havolasi http:// yoki https:// bilan boshlansin.");
    }
    // The limit counts characters of the URL's text form: 2000 pass, 2001 do not.
    if (url.toString().size() > 2000) {
        return QStringLiteral("iCal havolasi juda uzun.");
    }
    return {};
}

bool IcalFetcher::isNonPublic(const QHostAddress& given) {
    QHostAddress address = given;
    bool mapped = false;
    const quint32 v4 = given.toIPv4Address(&mapped);
    if (mapped) {
        address = QHostAddress(v4); // IPv4-mapped IPv6 is judged as IPv4
    }
    if (address.isNull() || address.isLoopback() || address.isMulticast() ||
        address.isLinkLocal() || address.isBroadcast() || address == QHostAddress::AnyIPv4 ||
        address == QHostAddress::AnyIPv6) {
        return true;
    }
    static const char* const ranges[] = {
        "0.0.0.0/8",       "10.0.0.0/8",     "100.64.0.0/10", "127.0.0.0/8",    "169.254.0.0/16",
        "172.16.0.0/12",   "192.0.0.0/24",   "192.0.2.0/24",  "192.168.0.0/16", "198.18.0.0/15",
        "198.51.100.0/24", "203.0.113.0/24", "224.0.0.0/4",   "240.0.0.0/4",    "::/128",
        "::1/128",         "64:ff9b::/96",   "100::/64",      "2001:db8::/32",  "fc00::/7",
        "fe80::/10",       "fec0::/10",      "ff00::/8",
    };
    for (const char* range : ranges) {
        const auto subnet = QHostAddress::parseSubnet(QString::fromLatin1(range));
        if (address.isInSubnet(subnet)) {
            return true;
        }
    }
    return false;
}

void IcalFetcher::fetch(const QUrl& url, Done done) {
    const QString problem = checkLink(url);
    if (!problem.isEmpty()) {
        // Posted through the event loop, so a caller never sees its callback run before fetch has
        // returned.
        QTimer::singleShot(0, this, [done, problem] { done({false, {}, problem}); });
        return;
    }
    QPointer<IcalFetcher> self(this);
    QHostInfo::lookupHost(url.host(), this, [self, url, done](const QHostInfo& info) {
        if (!self) {
            return;
        }
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            done({false, {}, QStringLiteral("iCal havolasining manzili topilmadi.")});
            return;
        }
        if (!self->m_allowPrivate) {
            // One non-public address is enough to refuse the host, even when its other addresses
            // are public.
            for (const QHostAddress& address : info.addresses()) {
                if (isNonPublic(address)) {
                    done({false,
                          {},
                          QStringLiteral("Ichki tarmoq manzillaridagi iCal havolalari qabul "
                                         "qilinmaydi.")});
                    return;
                }
            }
        }
        self->get(url, done);
    });
}

void IcalFetcher::get(const QUrl& url, const Done& done) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("Yolvora-demo-calendar/1.0"));
    request.setRawHeader("Accept", "text/calendar, */*;q=0.5");
    // Loopback traffic (allowed only with --allow-private-ical) never goes
    // through a proxy.
    const bool loopback = QHostAddress(url.host()).isLoopback() || url.host() == u"localhost";
    // A host name gives a null QHostAddress, which is not loopback; that is why localhost is also
    // compared by name.
    QNetworkReply* reply = (loopback ? m_loopback : m_network)->get(request);
    struct State {
        QByteArray body;
        bool finished = false;
        QString error;
    };
    // Shared by the handlers below, which all read or change the same body and finished flag.
    auto state = std::make_shared<State>();
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    // Settles the request once; later calls return at the flag. An empty error means success and
    // passes the body on.
    auto finish = [state, done, reply](const QString& error) {
        if (state->finished) {
            return;
        }
        state->finished = true;
        if (error.isEmpty()) {
            done({true, state->body, {}});
        } else {
            done({false, {}, error});
        }
        reply->deleteLater();
    };
    connect(timer, &QTimer::timeout, reply, [finish, reply] {
        // finish must come before abort: abort emits finished at once, and that handler would
        // otherwise report the unreadable-link text instead of the timeout.
        finish(QStringLiteral("iCal havolasi 15 soniyada javob bermadi."));
        reply->abort();
    });
    timer->start(kTimeoutMs);
    connect(reply, &QNetworkReply::readyRead, reply, [state, reply, finish] {
        state->body.append(reply->readAll());
        // Checked on every chunk, so an oversized download stops early. Exactly 1000000 bytes
        // still pass.
        if (state->body.size() > kMaxBytes) {
            finish(QStringLiteral("iCal kalendar hajmi 1 MB dan oshmasin."));
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, reply, [state, reply, finish] {
        if (state->finished) {
            return;
        }
        // Picks up bytes not yet taken by readyRead, which is why the size is tested again below.
        // A reply without an HTTP status reads as 0 and is refused.
        state->body.append(reply->readAll());
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            finish(unreadable());
        } else if (state->body.size() > kMaxBytes) {
            finish(QStringLiteral("iCal kalendar hajmi 1 MB dan oshmasin."));
        } else {
            finish({});
        }
    });
}
