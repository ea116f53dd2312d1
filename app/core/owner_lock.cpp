// The workspace lock: activity, locking, the unlock with its attempt limit,
// and the local password record that the native companion makes and checks.
#include "core/api.h"
#include "core/companion.h"
#include "core/owner_mobile.h"
#include "core/platform.h"

#include <QPointer>
#include <QVariantMap>

namespace {

const QString kLocalPasswordKey = QStringLiteral("owner-local-password");

// After this many wrong passwords in a row every further one blocks attempts
// for kBlockSeconds.
constexpr int kFreeAttempts = 5;
constexpr qint64 kBlockSeconds = 30;

constexpr qsizetype kLocalPasswordMinimum = 10;
constexpr qsizetype kLocalPasswordMaximum = 128;

} // namespace

void OwnerMobile::touch() {
    m_lastTouch = now();
}

QCoro::Task<> OwnerMobile::lockWorkspace() {
    if (m_locked || m_busy) {
        co_return;
    }
    // Dialogs close unsaved and notices go before anything else is shown.
    Q_EMIT closeOverlays();
    if (!m_localPasswordRecord) {
        // Without a local password there is nothing to unlock with: the lock
        // signs the user out of this program (the service is not told).
        // A named action: GCC 12 mishandles a lambda made inside a co_await.
        std::function<QCoro::Task<>()> signOut = [this]() { return clearSession(); };
        co_await run(std::move(signOut));
        co_return;
    }
    m_locked = true;
    m_message.clear();
    Q_EMIT passwordInputCleared();
    notifyChanged();
}

QCoro::Task<bool> OwnerMobile::verifyLocalPassword(QString password) {
    // No record travels as null.
    const QVariant record = m_localPasswordRecord ? QVariant(*m_localPasswordRecord) : QVariant();
    QVariantMap fields;
    fields.insert(QStringLiteral("password"), password);
    fields.insert(QStringLiteral("record"), record);
    // Built before the co_await: a QVariant made inside it trips GCC 12.
    const QString method = QString::fromLatin1(companion::kVerifyLocal);
    const QVariant argument(fields);
    const QVariant answer = co_await companion().invoke(method, argument);
    // Only an answer of exactly true is a match.
    const bool matches = answer.typeId() == QMetaType::Bool && answer.toBool();
    co_return matches;
}

QCoro::Task<> OwnerMobile::unlockWorkspace(QString password) {
    if (m_unlockBlockedUntil && *m_unlockBlockedUntil > now()) {
        // Not counted as an attempt.
        throw ValidationError(QStringLiteral("Urinishlar ko‘paydi. Biroz kuting."));
    }
    QPointer<OwnerMobile> self(this);
    // A failure of the companion is not a wrong password: it reaches run().
    const bool matches = co_await verifyLocalPassword(std::move(password));
    if (!self) {
        co_return;
    }
    if (!matches) {
        ++m_failedUnlocks;
        if (m_failedUnlocks >= kFreeAttempts) {
            m_unlockBlockedUntil = now().addSecs(kBlockSeconds);
        }
        throw ValidationError(QStringLiteral("Parol noto‘g‘ri."));
    }
    m_failedUnlocks = 0;
    m_unlockBlockedUntil.reset();
    m_locked = false;
    Q_EMIT passwordInputCleared();
    touch();
    notifyChanged();
    if (!m_token.isEmpty()) {
        co_await reload();
    }
}

QCoro::Task<> OwnerMobile::setLocalPasswordRecord(std::optional<QString> record) {
    QPointer<OwnerMobile> self(this);
    SecureStore& store = secureStore();
    if (record) {
        co_await store.write(kLocalPasswordKey, *record);
    } else {
        co_await store.remove(kLocalPasswordKey);
    }
    if (!self) {
        co_return;
    }
    m_localPasswordRecord = std::move(record);
    notifyChanged();
}

QCoro::Task<bool> OwnerMobile::saveLocalPassword(std::optional<QString> current, bool removing,
                                                 QString next, QString confirmation) {
    QPointer<OwnerMobile> self(this);
    const bool hasRecord = m_localPasswordRecord.has_value();
    if (hasRecord) {
        const bool matches = co_await verifyLocalPassword(current.value_or(QString()));
        if (!self) {
            co_return false;
        }
        if (!matches) {
            throw ValidationError(QStringLiteral("Parol noto‘g‘ri."));
        }
    }
    // Removing is offered only while a record exists.
    if (removing && hasRecord) {
        co_await setLocalPasswordRecord(std::nullopt);
    } else {
        if (next.size() < kLocalPasswordMinimum || next.size() > kLocalPasswordMaximum ||
            next != confirmation) {
            throw ValidationError(QStringLiteral(
                "Parol kamida 10 belgidan iborat bo‘lsin va takroriy parolga mos kelsin."));
        }
        const QString method = QString::fromLatin1(companion::kHashLocal);
        const QVariant argument(next);
        const QVariant made = co_await companion().invoke(method, argument);
        if (!self) {
            co_return false;
        }
        if (made.typeId() != QMetaType::QString || made.toString().isEmpty()) {
            throw ValidationError(api::genericActionFailure());
        }
        co_await setLocalPasswordRecord(made.toString());
    }
    if (!self) {
        co_return false;
    }
    touch();
    co_return true;
}
