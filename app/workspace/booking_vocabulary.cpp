/*
 * Reads single fields of a booking's JSON record and derives from them its label, row colour, room
 * text and the buttons offered for it. flag(), isSet() and texts() read tolerantly: a field of an
 * unexpected type gives false or an empty list instead of an error, and the other functions build
 * on them. Where several marks can apply at once, the checks run in order and the first match
 * decides, so moving one changes what users see. No booking state is kept between calls.
 */
#include "workspace/booking_vocabulary.h"

#include "core/formatting.h"
#include "core/management_theme.h"
#include "core/records.h"

#include <QJsonArray>
#include <QJsonValue>

// There is no conversion: the text "true", the number 1 and a missing key all give false.
bool flag(const QJsonObject& booking, const QString& key) {
    const QJsonValue v = booking.value(key);
    return v.isBool() && v.toBool();
}

// Only presence counts, so false, 0 and an empty text are set as well.
bool isSet(const QJsonObject& booking, const QString& key) {
    const QJsonValue v = booking.value(key);
    return !v.isUndefined() && !v.isNull();
}

QStringList texts(const QJsonObject& booking, const QString& key) {
    QStringList result;
    const QJsonValue v = booking.value(key);
    if (!v.isArray()) {
        return result;
    }
    for (const QJsonValue& element : v.toArray()) {
        if (element.isString()) {
            result.append(element.toString());
        }
    }
    return result;
}

bool calendarBlock(const QJsonObject& booking) {
    return flag(booking, QStringLiteral("calendarBlock"));
}

QString statusBaseLabel(const QString& status) {
    if (status == bookingStatus::pending) {
        return QStringLiteral("Kutilmoqda");
    }
    if (status == bookingStatus::confirmed) {
        return QStringLiteral("Tasdiqlangan");
    }
    if (status == bookingStatus::completed) {
        return QStringLiteral("Yakunlangan");
    }
    if (status == bookingStatus::cancelled) {
        return QStringLiteral("Bekor qilingan");
    }
    if (status == bookingStatus::rejected) {
        return QStringLiteral("Rad etilgan");
    }
    return status;
}

QString statusLabel(const QJsonObject& booking, const Translate& t) {
    const QString status = value(booking, QStringLiteral("status"));
    // This comes before every other rule, so an external booking keeps its channel label even when
    // it is cancelled or a no-show.
    if (value(booking, QStringLiteral("source")) == QLatin1String("external")) {
        return t(QStringLiteral("Tashqi bandlik")) + QStringLiteral(" · ") +
               value(booking, QStringLiteral("externalChannel"));
    }
    // A cancelled closed time falls through to the rules below and normally ends as "Bekor
    // qilingan".
    if (calendarBlock(booking) && status != bookingStatus::cancelled) {
        return t(QStringLiteral("Kalendar yopiq"));
    }
    if (isSet(booking, QStringLiteral("noShowAt"))) {
        return t(QStringLiteral("Kelmadi"));
    }
    if (value(booking, QStringLiteral("rejectionReason")) ==
        QLatin1String("confirmation_timeout")) {
        return t(QStringLiteral("Avtomatik rad etildi"));
    }
    return t(statusBaseLabel(status));
}

QString statusActionLabel(const QString& target) {
    if (target == bookingStatus::confirmed) {
        return QStringLiteral("Tasdiqlash");
    }
    if (target == bookingStatus::completed) {
        return QStringLiteral("Yakunlash");
    }
    if (target == bookingStatus::cancelled) {
        return QStringLiteral("Bekor qilish");
    }
    if (target == bookingStatus::rejected) {
        return QStringLiteral("Rad etish");
    }
    if (target == bookingStatus::reschedule) {
        return QStringLiteral("Vaqtini ko‘chirish");
    }
    return QString();
}

// Derived from the label table, so a target becomes valid by getting a label there. "pending" has
// none, so no button can move a booking back to it.
bool isStatusActionTarget(const QString& target) {
    return !statusActionLabel(target).isEmpty();
}

std::optional<QColor> bookingColor(const QString& status, const QString& appearance) {
    struct Shade {
        const QString& status;
        QRgb light;
        QRgb dark;
    };
    // One row per status, light colour before dark. The rows refer to the shared status constants
    // instead of copying them, and a status without a row gets no colour.
    static const Shade shades[] = {
        {bookingStatus::pending, 0xFFF2D2, 0x4D3B22},
        {bookingStatus::confirmed, 0xE9F7D5, 0x2F4429},
        {bookingStatus::completed, 0xE1F3F7, 0x24434B},
        {bookingStatus::cancelled, 0xFFE4E1, 0x512A2A},
        {bookingStatus::rejected, 0xFDE1E8, 0x46262F},
    };
    const bool dark = appearance == QLatin1String("dark");
    for (const Shade& shade : shades) {
        if (shade.status == status) {
            return QColor(QRgb(0xFF000000u | (dark ? shade.dark : shade.light)));
        }
    }
    return std::nullopt;
}

QColor noShowRowColor(const QColor& surface) {
    // Source-over with the red's alpha 0.2 on an opaque surface.
    const QColor red(0xF4, 0x43, 0x36);
    // Each channel is mixed and rounded on its own. Over white, red gives 244 × 0.2 + 255 × 0.8 =
    // 252.8, so 253; green gives 217 and blue 215.
    const auto mix = [](int over, int under) { return qRound(over * 0.2 + under * 0.8); };
    return QColor(mix(red.red(), surface.red()), mix(red.green(), surface.green()),
                  mix(red.blue(), surface.blue()));
}

std::optional<QColor> bookingRowColor(const QJsonObject& booking, const QString& appearance,
                                      const QColor& surface) {
    // The no-show mark is checked before the status because the booking still has a status, whose
    // colour would otherwise hide the mark.
    if (isSet(booking, QStringLiteral("noShowAt"))) {
        return noShowRowColor(surface);
    }
    return bookingColor(value(booking, QStringLiteral("status")), appearance);
}

std::optional<QColor> bookingRowColor(const QJsonObject& booking, const QString& appearance) {
    return bookingRowColor(booking, appearance, managementTheme(appearance).colors.surface);
}

// Tests for the two dead states, not for the live ones, so a status unknown to this code counts as
// active.
bool active(const QJsonObject& booking) {
    const QString status = value(booking, QStringLiteral("status"));
    return status != bookingStatus::cancelled && status != bookingStatus::rejected;
}

QString foodSummary(const QJsonObject& booking) {
    QStringList pieces;
    for (const QJsonObject& item : records(booking.value(QStringLiteral("items")))) {
        pieces.append(value(item, QStringLiteral("name")) + QStringLiteral(" × ") +
                      value(item, QStringLiteral("quantity")));
    }
    return pieces.join(QStringLiteral(", "));
}

QString roomText(const QJsonObject& booking, const QString& scope, const Translate& t) {
    if (scope == QLatin1String("dacha")) {
        return t(QStringLiteral("Butun dacha"));
    }
    return value(booking, QStringLiteral("roomName"));
}

bool statusActionsOffered(const QJsonObject& booking, const QDateTime& tashkentNow) {
    const QString key = QStringLiteral("confirmationDeadline");
    if (!isSet(booking, key)) {
        return true;
    }
    const std::optional<QDateTime> deadline = bookingDate(booking, key);
    // An unreadable deadline gives no date and so false. The comparison is strict: at the very
    // moment of the deadline the actions are already gone.
    return deadline && *deadline > tashkentNow;
}

QStringList statusTargets(const QJsonObject& booking, const QDateTime& tashkentNow) {
    QStringList targets;
    if (!statusActionsOffered(booking, tashkentNow)) {
        return targets;
    }
    // Unknown and repeated entries are dropped while the order stays. For example, "confirmed",
    // "pending", "confirmed" with "canReschedule" true gives "confirmed", "reschedule".
    for (const QString& next : texts(booking, QStringLiteral("nextStatuses"))) {
        if (isStatusActionTarget(next) && !targets.contains(next)) {
            targets.append(next);
        }
    }
    // "nextStatuses" may itself name "reschedule", which is a valid target, so the check keeps it
    // from appearing twice.
    if (flag(booking, QStringLiteral("canReschedule")) &&
        !targets.contains(bookingStatus::reschedule)) {
        targets.append(bookingStatus::reschedule);
    }
    return targets;
}
