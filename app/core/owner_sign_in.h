#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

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

    // The text fields; the screen writes them as the user types.
    QString login, phone, password, passwordRepeat, code, temporaryPassword;

    // The step's title (untranslated source text).
    QString title() const;
    // Switches owner/staff mode; clears the message line and the password.
    void setStaffMode(bool staff);
    // Clears the message line, sets the step, clears code, password and repeat.
    void move(Step step);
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
    OwnerMobile& m_root;
    Step m_step = Step::Login;
    Step m_origin = Step::Login;
    bool m_staffMode = false;
    QString m_challengeId;
    QString m_loginCheck;
    QString m_method;
    QJsonObject m_methods;
};
