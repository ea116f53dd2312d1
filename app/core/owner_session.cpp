// The session of the root: start-up from the stored state, the install
// binding, taking a new session and forgetting it.
#include "core/api.h"
#include "core/background_work.h"
#include "core/owner_language.h"
#include "core/owner_mobile.h"
#include "core/owner_sign_in.h"
#include "core/platform.h"
#include "core/startup_steps.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QString kSessionKey = QStringLiteral("sadorik.owner.session");
const QString kInstallKey = QStringLiteral("yolvora.management.session.install");
const QString kInstallFile = QStringLiteral("management-install.id");

// The identity file holds one identifier; anything much longer is not one.
constexpr qint64 kInstallFileLimit = 4096;

} // namespace

// Returns a reference, so a caller needs no null test: a missing store becomes an exception. Code
// that can go on without one, such as OwnerSignIn::signIn(), tests the platform's pointer itself.
SecureStore& OwnerMobile::secureStore() {
    if (!m_platform.secureStore) {
        throw SecureStoreError(QStringLiteral("no secure key store is available"));
    }
    return *m_platform.secureStore;
}

CompanionChannel& OwnerMobile::companion() {
    if (!m_platform.companion) {
        throw CompanionMissing();
    }
    return *m_platform.companion;
}

// The timer is made once and reused by a later call. It may fire while the load is still waiting
// for the key store; tick() returns early until m_ready is set.
void OwnerMobile::initState() {
    watchApplication();
    run([this]() { return initialLoad(); });
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(1000);
        connect(m_timer, &QTimer::timeout, this, &OwnerMobile::tick);
    }
    m_timer->start();
}

// Reads the plain preferences first, then the key store, and sets m_ready only after the stored
// session has been checked against this installation. Each co_await can outlast the object, so
// self is tested before the next member is touched.
QCoro::Task<> OwnerMobile::initialLoad() {
    QPointer<OwnerMobile> self(this);
    if (!m_platform.preferences) {
        throw std::runtime_error("no preferences store is available");
    }
    const PreferencesStore& preferences = *m_platform.preferences;
    m_language = ownerLanguageCode(
        preferences.text(QStringLiteral("owner-language")).value_or(QStringLiteral("uz")));
    m_appearance =
        preferences.text(QStringLiteral("owner-theme")).value_or(QStringLiteral("standard"));
    m_layout = preferences.text(QStringLiteral("owner-layout")).value_or(QStringLiteral("auto"));
    // With nothing stored the idle period is 5 minutes; a stored value outside the range is pulled
    // in, so 500 reads as 120.
    m_idleMinutes =
        std::clamp(preferences.integer(QStringLiteral("owner-idle")).value_or(5), 0, 120);

    SecureStore& store = secureStore();
    const qint64 storeBegin = startup_steps::enabled() ? startup_steps::now() : 0;
    const std::optional<QString> record =
        co_await store.read(QStringLiteral("owner-local-password"));
    if (!self) {
        co_return;
    }
    m_localPasswordRecord = record;
    QString token = (co_await store.read(kSessionKey)).value_or(QString());
    if (!self) {
        co_return;
    }
    // Kept as a member because accept() needs it later: without an identifier it stores no session
    // at all.
    m_installId = currentInstall();
    const std::optional<QString> storedInstall = co_await store.read(kInstallKey);
    if (!self) {
        co_return;
    }
    startup_steps::finish("key store read", storeBegin);
    // The first test is needed because two empty optionals compare equal: with no identity file
    // and no stored binding, the second test alone would let the session through.
    if (!m_installId || storedInstall != m_installId) {
        // A session stored for another installation (or none known) is void.
        token.clear();
        // The session goes before its binding, so stopping between the two removals leaves a
        // binding without a session.
        co_await store.remove(kSessionKey);
        if (!self) {
            co_return;
        }
        co_await store.remove(kInstallKey);
        if (!self) {
            co_return;
        }
    }
    m_token = token;
    m_ready = true;
    // Locking takes both a session and a local password record. With a token but no record the
    // dashboard loads at once; with no token there is nothing to lock.
    m_locked = !m_token.isEmpty() && m_localPasswordRecord.has_value();
    notifyChanged();
    // When locked, the dashboard is loaded by the unlock.
    if (!m_token.isEmpty() && !m_locked) {
        const qint64 requestBegin = startup_steps::enabled() ? startup_steps::now() : 0;
        co_await reload();
        startup_steps::finish("dashboard request", requestBegin);
    }
}

// Reads the identifier from a file beside the program, or in m_programFolder when that is set. A
// missing file or malformed text gives nullopt, which initialLoad() treats as a reason to drop the
// stored session.
std::optional<QString> OwnerMobile::currentInstall() const {
    QString folder = m_programFolder;
    if (folder.isEmpty()) {
        if (QCoreApplication::instance() == nullptr) {
            return std::nullopt;
        }
        // The canonical path has symbolic links resolved, so a program started through a link
        // still finds the file in its real folder.
        folder = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
    }
    QFile file(folder + QLatin1Char('/') + kInstallFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(file.read(kInstallFileLimit)).trimmed();
    // Exactly 36 hex digits or hyphens, the length of a UUID in text form. The surrounding white
    // space is trimmed beforehand, so a final newline in the file does no harm.
    static const QRegularExpression identifier(QStringLiteral("^[0-9A-Fa-f-]{36}$"));
    if (!identifier.match(text).hasMatch()) {
        return std::nullopt;
    }
    // The prefix is part of the value that accept() stores and initialLoad() compares. Changing it
    // would make existing bindings differ and end their sessions at the next start.
    return QStringLiteral("windows:") + text;
}

void OwnerMobile::dispose() {
    if (m_disposed) {
        return;
    }
    // Set before anything is taken down, so that tick() and refreshLive() stop at their own tests.
    // A second call returns above.
    m_disposed = true;
    if (m_timer) {
        m_timer->stop();
    }
    QObject::disconnect(m_lifeCycle);
    if (m_activity) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeEventFilter(m_activity);
        }
    }
    if (m_signIn) {
        OwnerSignIn& s = *m_signIn;
        for (QString* field :
             {&s.login, &s.phone, &s.password, &s.passwordRepeat, &s.code, &s.temporaryPassword}) {
            field->clear();
        }
    }
    // Requests still in flight end with a transport failure.
    delete m_network;
    m_network = nullptr;
}

// Takes over a session from a sign-in answer. The token is checked before any state changes, so an
// answer without one leaves the present session as it was. Without an install identifier the
// session lives in memory only.
QCoro::Task<> OwnerMobile::accept(QJsonObject response) {
    const QJsonValue token = response.value(QStringLiteral("token"));
    if (!token.isString()) {
        throw TransportError(QStringLiteral("sign-in answer without a token"));
    }
    m_token = token.toString();
    touch();
    if (m_installId) {
        QPointer<OwnerMobile> self(this);
        const QString install = *m_installId;
        // Copied because the write below suspends: what is stored is the token of this answer,
        // even if m_token changes meanwhile.
        const QString kept = m_token;
        SecureStore& store = secureStore();
        // The binding is written before the session. Stopped in between, the store holds no new
        // session without its binding, which initialLoad() would discard.
        co_await store.write(kInstallKey, install);
        if (!self) {
            co_return;
        }
        co_await store.write(kSessionKey, kept);
        if (!self) {
            co_return;
        }
    }
    co_await reload();
}

// Resets the memory state and tells the listeners first, and touches the key store last. If the
// store is missing or fails, the exception leaves a root that is already signed out.
QCoro::Task<> OwnerMobile::clearSession() {
    m_token.clear();
    // A large account's dashboard and what was prepared of it are let go on a
    // worker, as when a new dashboard replaces them: freed here they held the
    // window for a tenth of a second at 100 000 bookings.
    background::letGo(
        std::make_shared<
            std::pair<std::optional<QJsonObject>, QHash<QString, std::shared_ptr<const void>>>>(
            std::exchange(m_dashboard, std::nullopt), std::exchange(m_prepared, {})));
    // refreshLive() compares this number with the one it started with, so a poll still under way
    // cannot put the old dashboard back.
    ++m_dashboardSerial;
    m_section = QStringLiteral("dashboard");
    m_managementVenue.clear();
    Q_EMIT signedOut();
    // Comes before notifyChanged(), so that whoever reads the state on that signal finds the
    // sign-in already at its first step.
    m_signIn->sessionCleared();
    notifyChanged();
    SecureStore& store = secureStore();
    co_await store.remove(kSessionKey);
    co_await store.remove(kInstallKey);
}
