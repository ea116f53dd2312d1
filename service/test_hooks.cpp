/*
 * Lets tests disturb the service on purpose by setting its clock, running named actions and
 * planting faults for chosen requests. control() changes the shared state, and take() looks up the
 * fault for a given request and uses up its count. Faults are kept newest first, and those without
 * a count stay until "reset".
 */
#include "test_hooks.h"

#include "api_types.h"
#include "clock.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Each value is swapped for one of another JSON type, so a client's type checks must fail: {"id":
// "a1", "total": 5} becomes {"id": 7, "total": "junk"}. Null becomes false.
QJsonValue junkValue(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return 7;
    case QJsonValue::Double:
        return QStringLiteral("junk");
    case QJsonValue::Bool:
        return QStringLiteral("yes");
    case QJsonValue::Array:
        return QJsonObject{{QStringLiteral("junk"), true}};
    case QJsonValue::Object:
        return QJsonArray{1, QStringLiteral("x")};
    default:
        return false;
    }
}

bool pathMatches(const QString& pattern, const QString& path) {
    if (pattern.endsWith(QLatin1Char('*'))) {
        return path.startsWith(pattern.left(pattern.size() - 1));
    }
    return pattern == path;
}

} // namespace

// Keys are kept and only the top level is walked; a nested object or array is replaced as a whole.
QJsonObject junkified(const QJsonObject& body) {
    QJsonObject out;
    for (auto it = body.begin(); it != body.end(); ++it) {
        out.insert(it.key(), junkValue(it.value()));
    }
    return out;
}

std::optional<Fault> TestHooks::take(const QString& method, const QString& path) {
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        Fault& f = m_faults[i];
        if ((f.method.isEmpty() || f.method == method) && pathMatches(f.path, path)) {
            // Copied before the count goes down, since removeAt() would leave f dangling. With a
            // count of 2 the first match leaves 1 and the second removes the fault; a count of -1
            // is never touched.
            Fault copy = f;
            if (f.remaining > 0 && --f.remaining == 0) {
                m_faults.removeAt(i);
            }
            return copy;
        }
    }
    return std::nullopt;
}

QJsonObject TestHooks::control(const QHttpServerRequest& request, const QString& action) {
    QJsonObject body;
    // An empty body counts as an empty object, so "reset" can be sent without one.
    if (!request.body().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(request.body());
        if (!doc.isObject()) {
            failBadRequest(QStringLiteral("So‘rov tanasi JSON obyekt bo‘lishi kerak."));
        }
        body = doc.object();
    }
    const bool isGet = request.method() == QHttpServerRequest::Method::Get;
    if (action == QLatin1String("reset") && !isGet) {
        m_faults.clear();
        m_clock.reset();
        return {{QStringLiteral("ok"), true}};
    }
    if (action == QLatin1String("clock")) {
        if (!isGet) {
            const QJsonValue now = body.value(QStringLiteral("now"));
            // A null or absent "now" gives the clock back its normal time.
            if (now.isNull() || now.isUndefined()) {
                m_clock.reset();
            } else {
                const QDateTime at = parseInstant(now.toString());
                if (!at.isValid()) {
                    failValidation(QStringLiteral("«now» vaqti noto‘g‘ri."));
                }
                m_clock.set(at, body.value(QStringLiteral("frozen")).toBool());
            }
        }
        return {{QStringLiteral("now"), isoUtc(m_clock.now())}};
    }
    if (action == QLatin1String("fault") && !isGet) {
        Fault f;
        f.path = body.value(QStringLiteral("path")).toString();
        f.method = body.value(QStringLiteral("method")).toString().toUpper();
        f.mode = body.value(QStringLiteral("mode")).toString(QStringLiteral("status"));
        static const QStringList modes{QStringLiteral("status"), QStringLiteral("junk"),
                                       QStringLiteral("stall"), QStringLiteral("close")};
        if (f.path.isEmpty() || !modes.contains(f.mode)) {
            failValidation(QStringLiteral("«path» va «mode» maydonlarini to‘g‘ri kiriting."));
        }
        f.status = body.value(QStringLiteral("status")).toInt(500);
        if (f.status < 100 || f.status > 599) {
            failValidation(QStringLiteral("«status» 100 va 599 oralig‘ida bo‘lsin."));
        }
        // The first that fits wins: "raw" text, then a "body" object, then an error built from
        // "error" and "code".
        if (body.value(QStringLiteral("raw")).isString()) {
            f.raw = body.value(QStringLiteral("raw")).toString().toUtf8();
            f.hasRaw = true;
        } else if (body.value(QStringLiteral("body")).isObject()) {
            f.body = body.value(QStringLiteral("body")).toObject();
        } else {
            // A plain refusal shaped like the service's own.
            f.body.insert(QStringLiteral("error"),
                          body.value(QStringLiteral("error"))
                              .toString(QStringLiteral("Sinov uchun xatolik.")));
            if (body.value(QStringLiteral("code")).isString()) {
                f.body.insert(QStringLiteral("code"), body.value(QStringLiteral("code")));
            }
        }
        f.remaining = body.value(QStringLiteral("times")).toInt(-1);
        // take() counts down only from positive numbers, so 0 would last for ever as well; it is
        // stored as -1, like an absent "times".
        if (f.remaining == 0) {
            f.remaining = -1;
        }
        // Put in front so that a newer fault overrides an older one for the same path.
        m_faults.prepend(f);
        return {{QStringLiteral("ok"), true}, {QStringLiteral("faults"), m_faults.size()}};
    }
    // Looked up last, so an action registered as "reset", "clock" or "fault" is not reached by a
    // POST. Unknown names, and a GET for anything but the clock, end in the 404.
    if (const auto named = m_actions.constFind(action); named != m_actions.cend() && !isGet) {
        return (*named)();
    }
    throw ApiFailure(404, QStringLiteral("So‘ralgan manzil topilmadi."),
                     QStringLiteral("NOT_FOUND"));
}
