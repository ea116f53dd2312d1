#include "calendar/stay_service_fields.h"

#include "core/api.h"
#include "core/records.h"

#include <QRegularExpression>
#include <QSet>

QString stayServiceLines(const QJsonValue& list) {
    QStringList lines;
    for (const QJsonObject& service : records(list)) {
        lines << value(service, QStringLiteral("name")) + QStringLiteral(" | ") +
                     value(service, QStringLiteral("price"));
    }
    return lines.join(QLatin1Char('\n'));
}

QList<QJsonObject> parseStayServiceLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QStringList lines;
    for (const QString& line : text.split(breaks)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            lines << trimmed;
        }
    }
    if (lines.size() > kMaxStayServices) {
        throw ValidationError(QStringLiteral("20 tagacha xizmat kiriting."));
    }
    const QString invalid =
        QStringLiteral("Xizmat nomi va narxini tekshiring. Masalan, Sauna | 50000.");
    QList<QJsonObject> services;
    QSet<QString> seen;
    for (const QString& line : std::as_const(lines)) {
        const QStringList pieces = line.split(QLatin1Char('|'));
        const QString name = pieces.first().trimmed();
        if (pieces.size() != 2) {
            throw ValidationError(invalid);
        }
        QString digits = pieces[1].trimmed();
        digits.remove(QLatin1Char(' '));
        bool ok = false;
        const qlonglong price = digits.toLongLong(&ok, 10);
        const QString folded = name.toLower();
        if (!ok || name.isEmpty() || name.size() > kMaxStayServiceName || price < 0 ||
            price > kMaxStayServicePrice || seen.contains(folded)) {
            throw ValidationError(invalid);
        }
        seen.insert(folded);
        services.append({{QStringLiteral("name"), name}, {QStringLiteral("price"), price}});
    }
    return services;
}
