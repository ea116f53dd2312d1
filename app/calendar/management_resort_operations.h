#pragma once

#include "workspace/booking_vocabulary.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class OwnerMobile;

// Room operations of a venue let by the night: readiness (housekeeping),
// date rates and external calendar channels of one room at a time. Everything
// goes through the room's operations endpoint, whose answer (the snapshot) is
// shown as it comes. The widgets in calendar/ui draw what these functions
// answer.

namespace operations {

// The four readiness keys, in the order of the "Holat" drop-down.
QStringList readinessKeys();
// "Xona tayyor", "Tozalash kerak", "Tozalanmoqda", "Tekshiruvda"; any other
// or missing state "Holat belgilanmagan" (source texts).
QString readinessLabel(const QString& state);
// The state the readiness dialog starts at: the current one when it is one
// of the four keys, else "ready".
QString housekeepingStart(const QJsonObject& housekeeping);
// "action" = "housekeeping", "state", "expectedAt" = the record's "at" as it
// came (null when it has none).
QJsonObject housekeepingBody(const QString& state, const QJsonObject& housekeeping);
QStringList housekeepingOrder();

// The date-rate dialog's working values.
struct TariffDraft {
    QDate from;
    QDate to;
    QString price; // digits as typed
    bool reset = false;
};
// From = the previous "from" (else today), to = the previous "to" (else
// from), price = the previous "price" (else the room's "price").
TariffDraft tariffDraft(const std::optional<QJsonObject>& previous, const QJsonObject& room,
                        const QDate& today);
// A chosen start; the end follows when it would lie before it.
void chooseTariffStart(TariffDraft& draft, const QDate& day);
void chooseTariffEnd(TariffDraft& draft, const QDate& day);
// "action" = "tariff", "from", "to", "price" (null when reset). Raises
// ValidationError "Narxni tekshiring." when not reset and the price is not a
// whole number.
QJsonObject tariffBody(const TariffDraft& draft);
QStringList tariffOrder();

// One line of a panel: title and subtitle.
struct Row {
    QString title;
    QString subtitle;
};
// "from – to" over "<price> <currency>".
Row rateRow(const QJsonObject& rate, const QString& currency);

// The channel's subtitle parts: count, "Band", the update time, "Avtomatik" or
// "Qo‘lda", and the failure line; joined with " · ".
Row channelRow(const QJsonObject& channel, const Translate& t);
bool online(const QJsonObject& channel);
bool syncFailed(const QJsonObject& channel);

// The connectable platforms: key → name (names shown as written).
QList<QPair<QString, QString>> platforms();
QJsonObject connectBody(const QString& provider, const QString& url);
QStringList connectOrder();
// Raises ValidationError "iCal faylini tanlang" without a file.
QJsonObject importBody(const QString& name, const std::optional<QString>& ics);
QStringList importOrder();
QJsonObject channelBody(const QString& action, const QString& name); // refresh, unlink
QJsonObject exportBody();

// The most an uploaded iCal file may hold.
inline constexpr qint64 kMaxIcalBytes = 1000000;

// A chosen iCal file: its text and name, or the notice shown instead.
struct IcalFile {
    QString name;
    QString text;
    QString notice; // source text, or the reader's own; "" on success
    bool ok() const { return notice.isEmpty(); }
};
// Reads the file when it is at most kMaxIcalBytes long ("iCal fayl hajmi 1 MB
// dan oshmasin." otherwise, checked before reading) and strict UTF-8 ("iCal
// fayl UTF-8 matn emas." otherwise).
IcalFile readIcalFile(const QString& path);

// The service's base address resolved with "/calendar/<token>.ics".
QString exportLink(const QString& baseAddress, const QString& token);
// One line per conflict: "<start> – <end>" ("—" for a missing moment).
QStringList conflictLines(const QJsonObject& answer);
// The answer's "exportToken" when it is a non-empty text.
std::optional<QString> exportToken(const QJsonObject& answer);

// Either permission missing leaves the channels read-only.
bool mayManageChannels(const OwnerMobile& root, const QJsonObject& venue);

} // namespace operations

// The state of the "operations" section: the venue, the chosen room and the
// snapshot of its operations. Views follow `changed()`.
class ResortOperations : public QObject {
    Q_OBJECT
public:
    enum class Load { Pending, Failed, Ready };

    explicit ResortOperations(OwnerMobile& root, QObject* parent = nullptr);

    // The first of the root's venues (taken again on every rebuild).
    QJsonObject venue() const;
    QList<QJsonObject> rooms() const;
    // The selected room when the venue has it, else the first room's id.
    QString chosen() const;
    QJsonObject chosenRoom() const;
    QString endpoint() const;

    Load load() const { return m_load; }
    QString failure() const { return m_failure; }
    const QJsonObject& snapshot() const { return m_snapshot; }
    QJsonObject housekeeping() const;
    QList<QJsonObject> dateRates() const;
    QList<QJsonObject> channels() const;
    bool hasExport() const;

    void selectRoom(const QString& roomId);
    // The room the snapshot was last asked for.
    QString fetchedFor() const { return m_fetchedFor; }
    // GET of the snapshot (an empty one at once without a room). An answer
    // that comes after a newer request was started is dropped.
    QCoro::Task<> fetch();
    // A change's answer becomes the snapshot without a new GET.
    void takeAnswer(const QJsonObject& answer);
    // PATCH of the endpoint with the body; answers the new snapshot.
    QCoro::Task<QJsonObject> patch(QJsonObject body, QStringList order);

Q_SIGNALS:
    void changed();

private:
    OwnerMobile& m_root;
    QString m_selectedRoomId;
    Load m_load = Load::Ready;
    QString m_failure;
    QJsonObject m_snapshot;
    quint64 m_generation = 0;
    QString m_fetchedFor;
};
