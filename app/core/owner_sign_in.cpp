/*
 * Drives signing in as a state machine over m_step: password, choice of channel, code, first
 * activation, recovery and replacing a temporary staff password. The requests share one pattern:
 * check the step and the input, send through m_root.call(), and after the wait go on only if the
 * root still exists and stale() does not reject the generation noted before. Changes of step raise
 * m_generation, so an answer to an earlier step is dropped. An answer with a full session goes to
 * OwnerMobile::accept(), which stores it and loads the dashboard; errors are thrown to the caller.
 */
#include "core/owner_sign_in.h"

#include "core/api.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QJsonValue>
#include <QPointer>
#include <QRegularExpression>

#include <exception>

namespace {

const QString kSessionKey = QStringLiteral("sadorik.owner.session");
const QString kPost = QStringLiteral("POST");

// A field of an answer that the next step cannot do without. A missing or
// mistyped one is a broken answer: the user gets the generic failure.
QString requiredText(const QJsonObject& response, const QString& key) {
    const QJsonValue v = response.value(key);
    // A missing key, a null and a number all fail here; an empty text passes.
    if (!v.isString()) {
        throw TransportError(QStringLiteral("the answer has no text \"%1\"").arg(key));
    }
    return v.toString();
}

QJsonObject requiredRecord(const QJsonObject& response, const QString& key) {
    const QJsonValue v = response.value(key);
    if (!v.isObject()) {
        throw TransportError(QStringLiteral("the answer has no record \"%1\"").arg(key));
    }
    return record(v);
}

// match() searches anywhere in the text. The demand for the whole text comes from the ^ and $ in
// the patterns below, so a new pattern needs both.
bool matchesWhole(const QString& text, const QRegularExpression& pattern) {
    return pattern.match(text).hasMatch();
}

// The nine digits after the country code: "901234567" passes and requestCode() sends it as
// "+998901234567".
const QRegularExpression& phonePattern() {
    static const QRegularExpression re(QStringLiteral("^\\d{9}$"));
    return re;
}

const QRegularExpression& codePattern() {
    static const QRegularExpression re(QStringLiteral("^\\d{6}$"));
    return re;
}

} // namespace

OwnerSignIn::OwnerSignIn(OwnerMobile& root) : m_root(root) {}

QString OwnerSignIn::title() const {
    switch (m_step) {
    case Step::Activation:
        return QStringLiteral("Birinchi kirish");
    case Step::Recovery:
        return QStringLiteral("Parolni tiklash");
    case Step::Method:
    case Step::Code:
        return QStringLiteral("Tasdiqlash kodi");
    case Step::StaffPassword:
        return QStringLiteral("Vaqtinchalik parolni almashtirish");
    case Step::Login:
        break;
    }
    return m_staffMode ? QStringLiteral("Xodim hisobiga kirish")
                       : QStringLiteral("Ega hisobiga kirish");
}

QString OwnerSignIn::codeLabel() const {
    return m_method == QLatin1String("sms") ? QStringLiteral("SMS kodi")
                                            : QStringLiteral("Telegram kodi");
}

// Choosing the mode already set returns early and keeps the typed password. A real switch clears
// the password but leaves the login.
void OwnerSignIn::setStaffMode(bool staff) {
    if (staff == m_staffMode) {
        return;
    }
    m_staffMode = staff;
    m_root.setMessage(QString());
    password.clear();
    m_root.notifyChanged();
}

// Raising the generation makes the answer to a request of the step being left stale. The login,
// the phone and the temporary password are kept; the code and the new password pair are not.
void OwnerSignIn::move(Step step) {
    ++m_generation;
    m_root.setMessage(QString());
    m_step = step;
    code.clear();
    password.clear();
    passwordRepeat.clear();
    m_root.notifyChanged();
}

// A code asked for during sign-in leads back to the choice of channel, one asked for in activation
// or recovery to that form. Getting the current step back means there is no way back: a temporary
// password is left through changeStaffPassword() or abandonPasswordChange().
OwnerSignIn::Step OwnerSignIn::backStep() const {
    switch (m_step) {
    case Step::Code:
        return m_origin == Step::Login ? Step::Method : m_origin;
    case Step::Activation:
    case Step::Recovery:
    case Step::Method:
        return Step::Login;
    case Step::Login:
    case Step::StaffPassword:
        break;
    }
    return m_step;
}

// Also the gate of requestCode(): in the steps that return an empty list no code can be requested.
// In the Method step {"telegram": true, "sms": "yes"} offers telegram alone, since toBool(false)
// gives false for a value that is not a bool.
QStringList OwnerSignIn::offeredChannels() const {
    static const QStringList all{QStringLiteral("telegram"), QStringLiteral("sms")};
    switch (m_step) {
    case Step::Activation:
    case Step::Recovery:
        return all;
    case Step::Method: {
        QStringList offered;
        for (const QString& channel : all) {
            // Only a flag that is true offers the channel.
            if (m_methods.value(channel).toBool(false)) {
                offered << channel;
            }
        }
        return offered;
    }
    case Step::Login:
    case Step::Code:
    case Step::StaffPassword:
        break;
    }
    return {};
}

// A right password has three outcomes: a code is wanted (Method), a temporary password must be
// replaced (StaffPassword), or the answer holds a session for accept(). They are tested in that
// order.
QCoro::Task<> OwnerSignIn::signIn() {
    if (m_step != Step::Login) {
        co_return;
    }
    // m_root is a plain reference and cannot show that the root was destroyed during the wait; the
    // QPointer can. It is tested before stale() for that reason.
    const QPointer<OwnerMobile> root(&m_root);
    const quint64 generation = m_generation;
    const QJsonObject body{{QStringLiteral("login"), login.trimmed()},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("chooseMethod"), true}};
    const QString path = m_staffMode ? servicePath::staffLogin() : servicePath::login();
    const QJsonObject response = co_await m_root.call(path, body, kPost);
    if (!root || stale(generation)) {
        co_return;
    }
    // Reached only when the call did not throw, so after a failed request the typed password is
    // still there.
    password.clear();

    const QJsonValue check = response.value(QStringLiteral("loginCheck"));
    if (!check.isUndefined() && !check.isNull()) {
        // The password was right; the service wants a code as well.
        const QString loginCheck = requiredText(response, QStringLiteral("loginCheck"));
        // Both fields are read into locals before any member is set: a broken answer throws and
        // leaves the step and the earlier choices alone.
        const QJsonObject methods = requiredRecord(response, QStringLiteral("methods"));
        m_origin = Step::Login;
        m_loginCheck = loginCheck;
        m_methods = methods;
        ++m_generation;
        m_step = Step::Method;
        m_root.notifyChanged();
        co_return;
    }

    if (response.value(QStringLiteral("passwordChangeRequired")).toBool(false)) {
        // The token of a temporary password only allows choosing a new one:
        // it is kept in memory, and no older session stays stored beside it.
        const QString token = requiredText(response, QStringLiteral("token"));
        if (SecureStore* store = m_root.platform().secureStore.get()) {
            co_await store->remove(kSessionKey);
            // The removal is a second wait, so the user may have moved on again and both tests are
            // repeated.
            if (!root || stale(generation)) {
                co_return;
            }
        }
        // Set directly and not through accept(), which would write the token to the key store and
        // load the dashboard.
        m_root.setToken(token);
        ++m_generation;
        m_step = Step::StaffPassword;
        m_root.notifyChanged();
        co_return;
    }

    requiredText(response, QStringLiteral("token"));
    co_await m_root.accept(response);
}

// The channel is taken by value because the coroutine still needs it after the wait, when a
// caller's string may be gone.
QCoro::Task<> OwnerSignIn::requestCode(QString channel) {
    if (!offeredChannels().contains(channel)) {
        // Not a channel of this step: nothing to ask the service.
        co_return;
    }
    const Step from = m_step;
    // In the Method step no phone is asked for: m_loginCheck from the password answer stands for
    // the sign-in instead.
    if (from != Step::Method && !matchesWhole(phone, phonePattern())) {
        throw ValidationError(QStringLiteral("+998 dan keyingi 9 ta raqamni kiriting."));
    }
    QString path;
    QJsonObject body{{QStringLiteral("method"), channel}};
    if (from == Step::Method) {
        path = servicePath::loginCode();
        body.insert(QStringLiteral("loginCheck"), m_loginCheck);
    } else {
        path = from == Step::Recovery ? servicePath::recoveryStart() : servicePath::setupStart();
        body.insert(QStringLiteral("phone"), QStringLiteral("+998") + phone);
    }

    const QPointer<OwnerMobile> root(&m_root);
    const quint64 generation = m_generation;
    const QJsonObject response = co_await m_root.call(path, body, kPost);
    if (!root || stale(generation)) {
        co_return;
    }
    const QString challengeId = requiredText(response, QStringLiteral("challengeId"));
    // Method is recorded as Login, because submitCode() and backStep() tell only a sign-in from an
    // activation or a recovery.
    m_origin = from == Step::Method ? Step::Login : from;
    m_challengeId = challengeId;
    m_method = channel;
    ++m_generation;
    m_step = Step::Code;
    m_root.notifyChanged();
}

// m_origin decides the path and the body. A sign-in sends the challenge and the code; a recovery
// adds the new password; an activation adds the new password and the chosen login.
QCoro::Task<> OwnerSignIn::submitCode() {
    if (m_step != Step::Code) {
        co_return;
    }
    if (!matchesWhole(code, codePattern())) {
        throw ValidationError(QStringLiteral("6 xonali kodni kiriting."));
    }
    const Step origin = m_origin;
    // A sign-in sets no new password in this step, so the pair is compared only for activation and
    // recovery.
    if (origin != Step::Login && password != passwordRepeat) {
        throw ValidationError(QStringLiteral("Parollar mos kelmadi."));
    }
    QString path = servicePath::loginVerify();
    if (origin == Step::Activation) {
        path = servicePath::setupFinish();
    } else if (origin == Step::Recovery) {
        path = servicePath::recoveryFinish();
    }
    QJsonObject body{{QStringLiteral("challengeId"), m_challengeId},
                     {QStringLiteral("code"), code}};
    if (origin != Step::Login) {
        body.insert(QStringLiteral("password"), password);
    }
    if (origin == Step::Activation) {
        body.insert(QStringLiteral("login"), login.trimmed());
    }

    const QPointer<OwnerMobile> root(&m_root);
    const quint64 generation = m_generation;
    const QJsonObject response = co_await m_root.call(path, body, kPost);
    if (!root || stale(generation)) {
        co_return;
    }
    password.clear();
    passwordRepeat.clear();
    code.clear();

    // A recovery brings no session. The answer names the login, which fills the field so that the
    // user only has to type the new password.
    if (origin == Step::Recovery) {
        login = requiredText(response, QStringLiteral("login"));
        ++m_generation;
        m_step = Step::Login;
        m_root.setMessage(QStringLiteral("Parol yangilandi. Yangi parol bilan kiring."));
        m_root.notifyChanged();
        co_return;
    }
    requiredText(response, QStringLiteral("token"));
    co_await m_root.accept(response);
}

// Trades the temporary password for a chosen one. The names shift in the body: temporaryPassword
// goes out as "password", and the field password as "newPassword".
QCoro::Task<> OwnerSignIn::changeStaffPassword() {
    if (m_step != Step::StaffPassword) {
        co_return;
    }
    if (password != passwordRepeat) {
        throw ValidationError(QStringLiteral("Parollar mos kelmadi."));
    }
    const QJsonObject body{{QStringLiteral("password"), temporaryPassword},
                           {QStringLiteral("newPassword"), password}};
    const QPointer<OwnerMobile> root(&m_root);
    const quint64 generation = m_generation;
    // Authorised by the in-memory token of the temporary password.
    const QJsonObject response = co_await m_root.call(servicePath::staffPassword(), body, kPost);
    if (!root || stale(generation)) {
        co_return;
    }
    // Tested before the fields are cleared, so a broken answer leaves the step and the typed
    // passwords for another try.
    requiredText(response, QStringLiteral("token"));
    temporaryPassword.clear();
    password.clear();
    passwordRepeat.clear();
    ++m_generation;
    // accept() does not set the step itself, so it is put back to Login before the session is
    // taken over.
    m_step = Step::Login;
    m_root.notifyChanged();
    co_await m_root.accept(response);
}

// Logs out at the service while the token is still set, then clears the session here. The
// exception is carried out of the handler because C++ allows no co_await inside a catch block, and
// it is thrown again once the clearing is done.
QCoro::Task<> OwnerSignIn::abandonPasswordChange() {
    const QPointer<OwnerMobile> root(&m_root);
    std::exception_ptr failure;
    try {
        co_await m_root.call(servicePath::logout(), std::nullopt, kPost);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!root) {
        co_return;
    }
    // Signed out here whatever the service said; its failure is still told.
    co_await m_root.clearSession();
    if (!root) {
        co_return;
    }
    // clearSession() reaches sessionCleared(), which clears only the temporary password; the new
    // pair is cleared here.
    password.clear();
    passwordRepeat.clear();
    m_root.notifyChanged();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Called by OwnerMobile::clearSession(), which notifies right after, so no notice is sent from
// here. Raising the generation keeps a late sign-in answer from opening a session after the
// sign-out.
void OwnerSignIn::sessionCleared() {
    ++m_generation;
    temporaryPassword.clear();
    m_step = Step::Login;
}
