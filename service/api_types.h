#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <utility>

#include <exception>
#include <functional>
#include <optional>

// One request to the owner API, already split and decoded.
struct ApiRequest {
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Get;
    QString path;         // after "/api/owner/", without the query
    QStringList segments; // path split at "/", each percent-decoded
    QUrlQuery query;
    QJsonObject body;  // empty when no body was sent
    QByteArray bearer; // token from "Authorization: Bearer ..."
    QHostAddress peer;
};

struct ApiResponse {
    ApiResponse() = default;
    ApiResponse(int status_, QJsonObject body_) : status(status_), body(std::move(body_)) {}
    // An answer whose body is already compact JSON text.
    static ApiResponse text(int status, QByteArray json) {
        ApiResponse r;
        r.status = status;
        r.raw = std::move(json);
        return r;
    }

    // An answer whose compact JSON text is kept in pieces (a large answer the
    // service keeps between requests): they are sent one after the other as
    // they are, never joined.
    static ApiResponse textParts(int status, QList<QByteArray> parts) {
        ApiResponse r;
        r.status = status;
        r.rawParts = std::move(parts);
        return r;
    }

    int status = 200;
    QJsonObject body;
    // The body already written as compact JSON; sent instead of `body` when set.
    QByteArray raw;
    // Or the same in pieces, the body being their concatenation.
    QList<QByteArray> rawParts;
    // The type of `raw` when it is not JSON (a stored video).
    QByteArray contentType;
    // A handler that must wait for something (a calendar fetched from
    // another server) answers later: the server calls `later` with the
    // function that sends the answer, once the handler's transaction ended.
    std::function<void(std::function<void(const ApiResponse&)>)> later;
};

// The pieces of a body joined into one text.
QByteArray joinedParts(const QList<QByteArray>& parts);

// A refusal with an Uzbek message for the person and a machine code.
class ApiFailure : public std::exception {
public:
    ApiFailure(int status, QString message, QString code = {})
        : m_status(status), m_message(std::move(message)), m_code(std::move(code)) {}
    int status() const { return m_status; }
    const QString& message() const { return m_message; }
    const QString& code() const { return m_code; }
    const char* what() const noexcept override { return "api failure"; }
    QJsonObject body() const;
    // The same refusal, but what the handler wrote so far is kept (a failed
    // sign-in attempt must still count).
    ApiFailure keeping() const {
        ApiFailure copy = *this;
        copy.m_keep = true;
        return copy;
    }
    bool keepsChanges() const { return m_keep; }

private:
    int m_status;
    QString m_message;
    QString m_code;
    bool m_keep = false;
};

// Common refusals.
[[noreturn]] void failBadRequest(const QString& message, const QString& code = {});
[[noreturn]] void failValidation(const QString& message, const QString& code = {});
[[noreturn]] void failForbidden();
[[noreturn]] void failNotFound(const QString& message);
[[noreturn]] void failConflict(const QString& message, const QString& code = {});

// Readers of request bodies that refuse a value of the wrong type.
QString textField(const QJsonObject& body, const QString& key, bool required = true);
std::optional<QString> optionalText(const QJsonObject& body, const QString& key);
bool flagField(const QJsonObject& body, const QString& key);
qint64 integerField(const QJsonObject& body, const QString& key, qint64 lowest, qint64 highest,
                    std::optional<qint64> fallback = std::nullopt);

// Times: stored and sent as UTC ISO 8601 with milliseconds and "Z".
QString isoUtc(const QDateTime& t);
QDateTime parseInstant(const QString& text); // invalid when unreadable
QDateTime tashkent(const QDateTime& utc);    // wall clock in UTC+5, as a Qt::UTC value
QString tashkentText(const QDateTime& utc);  // "dd.MM HH:mm" in Tashkent
QDate tashkentDay(const QDateTime& utc);
QDateTime tashkentMidnightUtc(const QDate& day); // 00:00 in Tashkent of that day, as UTC

// Random identifiers and secrets from libsodium.
QString randomHex(int bytes);
QString randomDigits(int count);

// JSON text stored in the database.
QJsonObject jsonObject(const QString& text);
QJsonArray jsonArray(const QString& text);
QString jsonText(const QJsonObject& o);
QString jsonText(const QJsonArray& a);
