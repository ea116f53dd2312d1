/*
 * Turns queued slot calls and one shared answer signal into awaitable calls. invoke() numbers a
 * request, posts it to the handler's call slot and waits on the relay; an answer wakes the calls
 * then waiting, and only the one whose id matches takes it. The handler is observed through a
 * QPointer, not owned.
 */
#include "core/companion.h"

#include <QCoroSignal>

namespace {

// Receives the handler's answers and hands them to the waiting calls.
class AnswerRelay : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void receive(quint64 id, bool ok, const QVariant& result, const QString& error) {
        Q_EMIT answered(id, ok, result, error);
    }
Q_SIGNALS:
    void answered(quint64 id, bool ok, const QVariant& result, const QString& error);
};

class ObjectCompanionChannel final : public CompanionChannel {
public:
    explicit ObjectCompanionChannel(QObject* handler) : m_handler(handler) {
        if (handler != nullptr) {
            // The signal is looked up by its text at run time; a handler without this exact
            // signature leaves m_connected false, so each invoke() raises CompanionMissing.
            m_connected = QObject::connect(handler,
                                           SIGNAL(answered(quint64, bool, QVariant, QString)),
                                           &m_relay, SLOT(receive(quint64, bool, QVariant, QString)));
        }
    }

    QCoro::Task<QVariant> invoke(QString method, QVariant argument) override {
        if (m_handler.isNull() || !m_connected) {
            throw CompanionMissing();
        }
        const quint64 id = ++m_lastId;
        // Kept in the coroutine's frame because the channel, and its relay, may be destroyed
        // during the wait; after resuming, only locals are read.
        QPointer<AnswerRelay> relay(&m_relay);
        // Queued, so a handler on this thread cannot answer before the co_await below is
        // listening.
        if (!QMetaObject::invokeMethod(m_handler.data(), "call", Qt::QueuedConnection,
                                       Q_ARG(quint64, id), Q_ARG(QString, method),
                                       Q_ARG(QVariant, argument))) {
            throw CompanionMissing();
        }
        while (true) {
            const auto answer = co_await qCoro(relay.data(), &AnswerRelay::answered);
            if (relay.isNull()) {
                throw CompanionMissing();
            }
            const auto& [answerId, ok, result, error] = answer;
            if (answerId != id) {
                continue;
            }
            if (!ok) {
                throw CompanionError(error);
            }
            co_return result;
        }
    }

private:
    QPointer<QObject> m_handler;
    AnswerRelay m_relay;
    bool m_connected = false;
    quint64 m_lastId = 0;
};

} // namespace

std::unique_ptr<CompanionChannel> makeCompanionChannel(QObject* handler) {
    return std::make_unique<ObjectCompanionChannel>(handler);
}

#include "companion.moc"
