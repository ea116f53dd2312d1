#pragma once

#include <QByteArray>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Clock;

// A planned misbehaviour of one API path.
struct Fault {
    QString method; // "" for any method
    QString path;   // path after /api/owner/; a trailing "*" matches any rest
    QString mode;   // "status", "junk", "stall" or "close"
    int status = 500;
    QJsonObject body;
    QByteArray raw; // sent as is instead of `body` when hasRaw
    bool hasRaw = false;
    int remaining = -1; // answers left; -1 until cleared
};

// Every field of the object turned into a value of another JSON type.
QJsonObject junkified(const QJsonObject& body);

// Control requests for tests, only served when the service was started with
// --test-hooks, and only to loopback peers:
//   POST /test-hooks/fault  {"path", "method"?, "mode", "status"?, "body"?, "raw"?, "times"?}
//   POST /test-hooks/reset  drops every fault and gives the clock back
//   POST /test-hooks/clock  {"now": ISO time or null, "frozen"?: flag}
//   GET  /test-hooks/clock  the service's present time
//   POST /test-hooks/<name> an action another part of the service added
class TestHooks {
public:
    explicit TestHooks(Clock& clock) : m_clock(clock) {}

    std::optional<Fault> take(const QString& method, const QString& path);
    QJsonObject control(const QHttpServerRequest& request, const QString& action);
    // A further control request POST /test-hooks/<name> served by `action`
    // with the request's JSON body.
    void addAction(const QString& name, std::function<QJsonObject(const QJsonObject&)> action);

private:
    Clock& m_clock;
    QList<Fault> m_faults;
    QList<QPair<QString, std::function<QJsonObject(const QJsonObject&)>>> m_actions;
};
