#pragma once

#include "core/companion.h"
#include "core/companion_protocol.h"

#include <QCoroFuture>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QPromise>
#include <QVariantMap>

// A native companion for tests: "hashLocal" makes the record "record:" + the
// password, "verifyLocal" answers whether the record is the password's, and
// "notify" is noted. Every call is noted. A test can make the native side
// missing or failing, let it answer something else, or hold the answers of
// "verifyLocal" until it releases them.
class FakeCompanion final : public CompanionChannel {
public:
    enum class Mode { Answer, Missing, NativeError, AnswerNone, AnswerText };

    Mode mode = Mode::Answer;
    // "verifyLocal" waits for release() while this is set.
    bool hold = false;
    QList<QPair<QString, QVariant>> calls;

    static QString recordOf(const QString& password) {
        return QStringLiteral("record:") + password;
    }

    FakeCompanion() { m_gate.start(); }

    // Lets every held "verifyLocal" answer.
    void release() {
        m_gate.finish();
        m_gate = QPromise<void>();
        m_gate.start();
    }

    QList<QVariant> argumentsOf(const QString& method) const {
        QList<QVariant> result;
        for (const auto& [name, argument] : calls) {
            if (name == method) {
                result.append(argument);
            }
        }
        return result;
    }

    QCoro::Task<QVariant> invoke(QString method, QVariant argument) override {
        calls.append({method, argument});
        if (mode == Mode::Missing) {
            throw CompanionMissing();
        }
        if (mode == Mode::NativeError) {
            throw CompanionError(QStringLiteral("native failure"));
        }
        if (method == QLatin1String(companion::kVerifyLocal) && hold) {
            QFuture<void> released = m_gate.future();
            co_await released;
        }
        if (mode == Mode::AnswerNone) {
            co_return QVariant();
        }
        if (method == QLatin1String(companion::kHashLocal)) {
            co_return QVariant(recordOf(argument.toString()));
        }
        if (method == QLatin1String(companion::kVerifyLocal)) {
            const QVariantMap map = argument.toMap();
            const QVariant record = map.value(QStringLiteral("record"));
            const bool matches =
                !record.isNull() &&
                record.toString() == recordOf(map.value(QStringLiteral("password")).toString());
            if (mode == Mode::AnswerText) {
                co_return QVariant(matches ? QStringLiteral("true") : QStringLiteral("false"));
            }
            co_return QVariant(matches);
        }
        co_return QVariant();
    }

private:
    QPromise<void> m_gate;
};
