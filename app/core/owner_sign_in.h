#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class OwnerMobile;

// The sign-in screen's state machine: password sign-in for owners and staff,
// a code by SMS or Telegram, first set-up, recovery, and the forced change of
// a temporary staff password. Every action runs inside the root's `run`.
class OwnerSignIn {
public:
    enum class Step { Login, Activation, Recovery, Method, Code, StaffPassword };

    explicit OwnerSignIn(OwnerMobile& root);

    Step step() const { return m_step; }
    Step origin() const { return m_origin; }
    bool staffMode() const { return m_staffMode; }
    QString method() const { return m_method; }
    QJsonObject methods() const { return m_methods; }

    // The text fields; the screen writes them as the user types. `phone` holds
    // the nine digits after "+998", `code` the six digits of a code. `password`
    // is the password of the login step and the new password of the other
    // steps; `passwordRepeat` its repetition.
    QString login, phone, password, passwordRepeat, code, temporaryPassword;

    // The step's title (untranslated source text).
    QString title() const;
    // The label of the code input (untranslated): "SMS kodi" or "Telegram kodi".
    QString codeLabel() const;
    // Switches owner/staff mode; clears the message line and the password.
    void setStaffMode(bool staff);
    // Clears the message line, sets the step, clears code, password and repeat.
    void move(Step step);
    // Where "Orqaga" leads from the current step: from the code step back to
    // the method step when the code came from a password check, else to the
    // step it was requested from; from activation, recovery and method to
    // login. The current step itself where there is no way back (login,
    // staffPassword: the latter abandons instead).
    Step backStep() const;
    // The channels offered in the current step, in the order shown ("telegram", "sms").
    QStringList offeredChannels() const;

    // The actions; each is started through the root's `run` by the screen.
    QCoro::Task<> signIn();
    QCoro::Task<> requestCode(QString channel);
    QCoro::Task<> submitCode();
    QCoro::Task<> changeStaffPassword();
    QCoro::Task<> abandonPasswordChange();

    // The root forgot the session: temporary password cleared, step = login.
    void sessionCleared();

private:
    // An answer is applied only when nothing moved the screen meanwhile.
    bool stale(quint64 generation) const { return generation != m_generation; }

    OwnerMobile& m_root;
    Step m_step = Step::Login;
    Step m_origin = Step::Login;
    bool m_staffMode = false;
    QString m_challengeId;
    QString m_loginCheck;
    QString m_method;
    QJsonObject m_methods;
    // Counts moves between steps and session ends.
    quint64 m_generation = 0;
};
