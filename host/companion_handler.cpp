#include "companion_handler.h"

#include "core/companion_protocol.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QtConcurrent>

#include <sodium.h>

namespace {

constexpr qsizetype kMinimumLocalPassword = 10;
constexpr qsizetype kMaximumLocalPassword = 128;

// The UTF-8 bytes of a password, wiped when they go out of scope.
class SecretBytes {
public:
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

CompanionHandler::CompanionHandler(QObject* parent) : QObject(parent) {
    setObjectName(QString::fromLatin1(kCompanionChannel));
    m_sodiumReady = sodium_init() >= 0;
}

CompanionHandler::~CompanionHandler() = default;

void CompanionHandler::call(quint64 id, const QString& method, const QVariant& argument) {
    if (method == QLatin1String(companion::kNotify)) {
        notify(id, argument);
    } else if (method == QLatin1String(companion::kNotificationPermission)) {
        // The desktop asks nothing before showing notifications.
        Q_EMIT answered(id, true, QVariant(), QString());
    } else if (method == QLatin1String(companion::kHashLocal)) {
        hashLocal(id, argument);
    } else if (method == QLatin1String(companion::kVerifyLocal)) {
        verifyLocal(id, argument);
    } else if (method == QLatin1String(companion::kReport)) {
        Q_EMIT answered(id, false, QVariant(), QStringLiteral("Report files are not implemented yet."));
    } else {
        Q_EMIT answered(id, false, QVariant(), QStringLiteral("Unknown method ") + method);
    }
}

void CompanionHandler::notify(quint64 id, const QVariant& argument) {
    const QVariantMap record = argument.toMap();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        Q_EMIT answered(id, false, QVariant(), QStringLiteral("No notification area on this desktop."));
        return;
    }
    if (m_tray == nullptr) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    }
    m_tray->show();
    m_tray->showMessage(record.value(QStringLiteral("title")).toString(),
                        record.value(QStringLiteral("message")).toString());
    Q_EMIT answered(id, true, QVariant(), QString());
}

void CompanionHandler::hashLocal(quint64 id, const QVariant& argument) {
    const QString password = argument.toString();
    if (!m_sodiumReady || argument.typeId() != QMetaType::QString ||
        password.size() < kMinimumLocalPassword || password.size() > kMaximumLocalPassword) {
        Q_EMIT answered(id, false, QVariant(), QString());
        return;
    }
    QPointer<CompanionHandler> self(this);
    auto future = QtConcurrent::run([password]() -> QString {
        SecretBytes bytes(password);
        char record[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(record, bytes.data(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
            return QString();
        }
        return QString::fromLatin1(record);
    });
    future.then(this, [self, id](const QString& record) {
        if (self.isNull()) {
            return;
        }
        if (record.isEmpty()) {
            Q_EMIT self->answered(id, false, QVariant(), QStringLiteral("Out of memory."));
        } else {
            Q_EMIT self->answered(id, true, record, QString());
        }
    });
}

void CompanionHandler::verifyLocal(quint64 id, const QVariant& argument) {
    const QVariantMap map = argument.toMap();
    const QVariant storedRecord = map.value(QStringLiteral("record"));
    if (!m_sodiumReady) {
        Q_EMIT answered(id, false, QVariant(), QString());
        return;
    }
    if (storedRecord.isNull() || storedRecord.typeId() != QMetaType::QString) {
        // Without a record no password matches.
        Q_EMIT answered(id, true, false, QString());
        return;
    }
    const QString password = map.value(QStringLiteral("password")).toString();
    const QByteArray record = storedRecord.toString().toLatin1();
    QPointer<CompanionHandler> self(this);
    auto future = QtConcurrent::run([password, record]() -> bool {
        SecretBytes bytes(password);
        // crypto_pwhash_str_verify compares in constant time.
        return crypto_pwhash_str_verify(record.constData(), bytes.data(), bytes.size()) == 0;
    });
    future.then(this, [self, id](bool matches) {
        if (!self.isNull()) {
            Q_EMIT self->answered(id, true, matches, QString());
        }
    });
}
