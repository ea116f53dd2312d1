/*
 * Builds the request path of a venue, decides whether its records may be edited and reads bounded
 * whole numbers from form records.
 */
#include "catalog/catalog_records.h"

#include "core/api.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QJsonValue>

QString venuePath(const QJsonObject& venue) {
    return servicePath::venue(value(venue, QStringLiteral("id")));
}

bool editable(const QJsonObject& venue) {
    const bool archived = venue.value(QLatin1String("archived")) == QJsonValue(true);
    const bool draft = venue.value(QLatin1String("draft")) == QJsonValue(true);
    return !archived || draft;
}

int integer(const QJsonObject& record, const QString& key, int lowest, int highest) {
    const QString text = value(record, key).trimmed();
    bool ok = false;
    // The range is checked on the 64-bit value, so "99999999999" is refused here rather than cut
    // short by the cast below.
    const qlonglong parsed = text.toLongLong(&ok, 10);
    if (!ok || parsed < lowest || parsed > highest) {
        throw ValidationError(QStringLiteral("Sig‘im va narxni butun raqamda kiriting."));
    }
    return static_cast<int>(parsed);
}
