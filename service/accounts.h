#pragma once

#include "api_types.h"

#include <QFile>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class Clock;
class Storage;

// Who is calling: an owner, or a staff account of an owner.
struct Actor {
    QString type; // "owner" or "staff"
    qint64 ownerId = 0;
    qint64 staffId = 0;
    QString scope; // "full", or "password" while a temporary password must be replaced
    QString tokenHash;
    QString name;

    bool isStaff() const { return type == QLatin1String("staff"); }
    qint64 id() const { return isStaff() ? staffId : ownerId; }
};

// Issued one-time codes go here and to standard output: the demo has no SMS or
// Telegram, so this file is how a person or a test reads them.
class CodeLog {
public:
    bool open(const QString& path);
    void write(const QString& line);

private:
    QFile m_file;
};

// The six permission names and what each staff role is granted.
QStringList allPermissions();
QStringList permissionsForRole(const QString& role);

// Accounts, passwords, sessions, one-time codes and the audit trail.
class Accounts {
public:
    Accounts(Storage& db, Clock& clock, CodeLog& codes)
        : m_db(db), m_clock(clock), m_codes(codes) {}

    // Argon2id through libsodium (see README for the chosen limits).
    static QString hashPassword(const QString& password);
    static bool verifyPassword(const QString& hash, const QString& password);
    // Runs a verification against a throw-away hash, so an unknown login
    // costs as much time as a known one.
    static void spendVerification(const QString& password);
    static QString sha256Hex(const QString& text);

    static void checkNewPassword(const QString& password);
    void checkNewLogin(const QString& login, qint64 exceptOwner = 0, qint64 exceptStaff = 0);

    // A fresh bearer token: 32 random bytes as hex; only its SHA-256 is stored.
    QString issueToken(const QString& type, qint64 ownerId, qint64 staffId,
                       const QString& scope = QStringLiteral("full"));
    // The caller of a request, or 401 "OWNER_SESSION".
    Actor authenticate(const ApiRequest& request, bool allowPasswordScope = false);
    void revoke(const QString& tokenHash);
    void revokeAll(const QString& type, qint64 id);

    // Slows down guessing: after five wrong passwords for a login the login
    // is refused for a while, doubling with every further failure.
    void checkThrottle(const QString& key);
    void noteFailure(const QString& key);
    void noteSuccess(const QString& key);

    // A six-digit code for `purpose`; written to the code log. Returns the challenge id.
    struct ChallengeSpec {
        QString purpose; // "login", "setup", "recovery", "phone"
        QString actorType = QStringLiteral("owner");
        qint64 ownerId = 0;
        qint64 staffId = 0;
        QString loginCheck;
        QString method; // "sms" or "telegram"
        QString phone;
        QString pollHash;
        QString botHash;
        bool logCode = true; // false when the code is not what the person confirms with
    };
    QString issueChallenge(const ChallengeSpec& challenge);
    struct Challenge {
        QString id;
        QString actorType;
        qint64 ownerId = 0;
        qint64 staffId = 0;
        QString loginCheck;
        QString method;
        QString phone;
        QString pollHash;
        bool botConfirmed = false;
    };
    // Checks a code against a live challenge of that purpose; a wrong code uses
    // up one attempt. On success the challenge is spent.
    Challenge redeemChallenge(const QString& id, const QString& code, const QString& purpose);
    // A live challenge without spending it (for the Telegram status poll).
    Challenge liveChallenge(const QString& id, const QString& purpose);
    void spendChallenge(const QString& id);

    // Permissions of the actor at a venue; empty when the venue is not theirs.
    QStringList permissions(const Actor& actor, const QString& venueId);
    bool permits(const Actor& actor, const QString& venueId, const QString& permission);
    QString actorName(const Actor& actor);

    void audit(const Actor& actor, const QString& venueId, const QString& action,
               const QString& objectType, const QString& objectId, const QJsonObject& details = {});
    void auditSystem(qint64 ownerId, const QString& venueId, const QString& action,
                     const QString& objectType, const QString& objectId,
                     const QJsonObject& details = {});

    void writeCode(const QString& line) { m_codes.write(line); }

private:
    Storage& m_db;
    Clock& m_clock;
    CodeLog& m_codes;
};
