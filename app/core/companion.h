#pragma once

#include "core/companion_protocol.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <stdexcept>

// Asynchronous method calls to the native companion: a method name and one
// argument, answered once.
class CompanionChannel {
public:
    virtual ~CompanionChannel() = default;
    // Raises CompanionMissing when no native handler answers and CompanionError
    // when the native side reports an error.
    virtual QCoro::Task<QVariant> invoke(QString method, QVariant argument = {}) = 0;
};

// The native side answered with an error; `message` may be empty.
class CompanionError : public std::runtime_error {
public:
    explicit CompanionError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// No native handler is there to answer.
class CompanionMissing : public std::runtime_error {
public:
    CompanionMissing() : std::runtime_error("no native companion handler") {}
};

// A channel to the handler object the host registered (see companion_protocol.h);
// `handler` may be null, and every call then raises CompanionMissing.
std::unique_ptr<CompanionChannel> makeCompanionChannel(QObject* handler);
