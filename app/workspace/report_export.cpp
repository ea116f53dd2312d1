/*
 * Flattens bookings into rows of text and sends them over the companion channel as one variant
 * map. Control starts in exportReport, whose action builds the table, packs the arguments and
 * invokes the channel inside the root's run. Channel errors are turned into validation errors
 * there, so the user reads a message instead of a channel failure. The management type changes
 * only the venue and room headers and the room text, not the number of columns.
 */
#include "workspace/report_export.h"

#include "core/api.h"
#include "core/companion.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/records.h"
#include "workspace/booking_actions.h"

#include <QPointer>

QStringList reportFormats() {
    return {QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("pdf")};
}

QString venueLabel(const QString& scope) {
    if (scope == QLatin1String("resort")) {
        return QStringLiteral("Dam olish maskani");
    }
    if (scope == QLatin1String("dacha")) {
        return QStringLiteral("Dacha");
    }
    if (scope == QLatin1String("gaming") || scope == QLatin1String("entertainment")) {
        return QStringLiteral("Joy");
    }
    return QStringLiteral("Choyxona");
}

namespace {

// Follows its own grouping: a resort has a venue label of its own but shares the default room
// header.
QString roomHeader(const QString& scope) {
    if (scope == QLatin1String("dacha")) {
        return QStringLiteral("Dacha");
    }
    if (scope == QLatin1String("gaming") || scope == QLatin1String("entertainment")) {
        return QStringLiteral("O‘rin");
    }
    return QStringLiteral("Xona");
}

// The sum in plain decimal notation: no grouping, no currency.
QString plainSum(double sum) {
    // The shortest precision prints just the digits needed to read the same number back, and the
    // 'f' format rules out an exponent: 1250000 gives "1250000" and 1250.5 gives "1250.5".
    return QString::number(sum, 'f', QLocale::FloatingPointShortest);
}

} // namespace

QList<QStringList> reportTable(const QList<QJsonObject>& bookings, const QString& scope,
                               const Translate& t) {
    // One extra place is for the header, which is the whole table when there are no bookings.
    // Header and booking rows are matched by position alone, so a column added, removed or moved
    // in one must change in the other too.
    QList<QStringList> rows;
    rows.reserve(bookings.size() + 1);
    rows.append({t(QStringLiteral("Sana va vaqt")), t(venueLabel(scope)), t(roomHeader(scope)),
                 t(QStringLiteral("Krug")), t(QStringLiteral("Mehmonlar")),
                 t(QStringLiteral("Taomlar")), t(QStringLiteral("Holat")),
                 t(QStringLiteral("Summa (so‘m)"))});
    for (const QJsonObject& booking : bookings) {
        rows.append({dateText(bookingDate(booking, QStringLiteral("start"))),
                     value(booking, QStringLiteral("venueName")), roomText(booking, scope, t),
                     value(booking, QStringLiteral("groupName")),
                     value(booking, QStringLiteral("guests")), foodSummary(booking),
                     statusLabel(booking, t), plainSum(bookingTotal(booking))});
    }
    return rows;
}

QVariantMap reportArguments(const QString& format, const QList<QStringList>& rows,
                            const Translate& t) {
    QVariantList table;
    table.reserve(rows.size());
    // Each row becomes a single list-valued element, which keeps the table nested instead of
    // running all cells together.
    for (const QStringList& row : rows) {
        table.append(row);
    }
    return {{QStringLiteral("format"), format},
            {QStringLiteral("title"), t(QStringLiteral("Yolvora · Bronlar hisoboti"))},
            {QStringLiteral("name"), QStringLiteral("Yolvora Management-bronlar")},
            {QStringLiteral("rows"), table}};
}

// A message of spaces alone counts as none; any other is passed on untouched.
QString reportFailure(const QString& nativeMessage) {
    return nativeMessage.trimmed().isEmpty() ? QStringLiteral("Fayl saqlanmadi.") : nativeMessage;
}

QCoro::Task<> exportReport(OwnerMobile& root, QList<QJsonObject> bookings, QString format) {
    // Not a coroutine itself: the action below lives in `run`, which keeps it
    // until it has ended, so the bookings and the format travel in its captures.
    OwnerMobile* rootPointer = &root;
    // The root is captured as a plain pointer, so it has to outlive the returned task.
    return root.run([rootPointer, bookings = std::move(bookings),
                     format = std::move(format)]() -> QCoro::Task<> {
        const Translate t = translator(*rootPointer);
        const QVariantMap arguments =
            reportArguments(format, reportTable(bookings, rootPointer->scope(), t), t);
        // The platform may have no companion. This is thrown outside the try block, so it reaches
        // run as its own type and is not reworded as a native failure.
        CompanionChannel* channel = rootPointer->platform().companion.get();
        if (channel == nullptr) {
            throw CompanionMissing();
        }
        try {
            co_await channel->invoke(QStringLiteral("report"), arguments);
        } catch (const CompanionError& error) {
            // The native side's words, or the fixed text when it gave none.
            throw ValidationError(reportFailure(error.message()));
        }
    });
}
