#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

// The words, colours and sums every screen uses for a booking record of the
// dashboard. The client never computes a booking's state: it reads the
// service's fields and shows them the same way everywhere.

// The translation into the interface language (the root's `t`).
using Translate = std::function<QString(const QString&)>;

namespace bookingStatus {
inline const QString pending = QStringLiteral("pending");
inline const QString confirmed = QStringLiteral("confirmed");
inline const QString completed = QStringLiteral("completed");
inline const QString cancelled = QStringLiteral("cancelled");
inline const QString rejected = QStringLiteral("rejected");
// The pseudo-status of the "move the start" action.
inline const QString reschedule = QStringLiteral("reschedule");
} // namespace bookingStatus

// True only when booking[key] holds the JSON value true.
bool flag(const QJsonObject& booking, const QString& key);
// True when booking[key] is present and not null, whatever it holds.
bool isSet(const QJsonObject& booking, const QString& key);
// The texts of a list field, in order; elements that are not texts are skipped.
QStringList texts(const QJsonObject& booking, const QString& key);

// A closed time: "calendarBlock" is true.
bool calendarBlock(const QJsonObject& booking);

// The untranslated base label of a status ("Kutilmoqda" …), or the status
// itself when it is not one of the five.
QString statusBaseLabel(const QString& status);

// The translated label that stands for the booking's state everywhere. The
// first rule that applies: an external booking → "Tashqi bandlik · channel";
// an open closed time → "Kalendar yopiq"; a no-show → "Kelmadi"; a rejection
// for a missed confirmation deadline → "Avtomatik rad etildi"; otherwise the
// base label of the status.
QString statusLabel(const QJsonObject& booking, const Translate& t);

// The targets a status button may carry, in no particular order.
bool isStatusActionTarget(const QString& target);
// The untranslated label of the button that moves a booking to `target`
// ("Tasdiqlash", …, "Vaqtini ko‘chirish"); "" for a target never offered.
QString statusActionLabel(const QString& target);

// The background of a status for the appearance ("dark" selects the dark
// colours; every other name the light ones); none for any other status.
std::optional<QColor> bookingColor(const QString& status, const QString& appearance);

// Red #F44336 at 20 % opacity laid over `surface`.
QColor noShowRowColor(const QColor& surface);

// The background of a booking's row: the no-show red over the theme's surface
// colour when "noShowAt" is set, otherwise the colour of its status (or none).
std::optional<QColor> bookingRowColor(const QJsonObject& booking, const QString& appearance,
                                      const QColor& surface);
// The same over the surface colour of the management theme `appearance`.
std::optional<QColor> bookingRowColor(const QJsonObject& booking, const QString& appearance);

// True unless the booking is cancelled or rejected.
bool active(const QJsonObject& booking);

// "name × quantity" of every item, joined by ", "; "" without items.
QString foodSummary(const QJsonObject& booking);

// The room as the lists show it: "Butun dacha" (translated) on a dacha,
// otherwise "roomName".
QString roomText(const QJsonObject& booking, const QString& scope, const Translate& t);

// The venue's own rule on top of the service's grants: while a confirmation
// deadline is set and has not stayed in the future, no status change and no
// rescheduling is offered. True when the deadline is unset or later than
// `tashkentNow`; a deadline that cannot be read counts as passed.
bool statusActionsOffered(const QJsonObject& booking, const QDateTime& tashkentNow);

// The targets of the status buttons, in the service's order: the entries of
// "nextStatuses" that are status action targets, then "reschedule" when
// "canReschedule" is true; each target once. Empty while
// statusActionsOffered() is false.
QStringList statusTargets(const QJsonObject& booking, const QDateTime& tashkentNow);

// Ordered option lists (key, untranslated text) shared by the drop-downs.
using Options = QList<std::pair<QString, QString>>;
