#include "venue/management_venue_tabs.h"

#include "core/records.h"

#include <QJsonArray>

QList<VenueTabEntry> venueTabs(const QJsonObject& venue, bool staff, bool priceEdit,
                               bool stayDealsAvailable) {
    QList<VenueTabEntry> tabs{{VenueTab::Details, QStringLiteral("Ma’lumotlar")},
                              {VenueTab::Media, QStringLiteral("Media")},
                              {VenueTab::Hours, QStringLiteral("Ish vaqtlari")}};
    if (!staff) {
        tabs.append({VenueTab::Advertising, QStringLiteral("Reklama")});
    }
    const QString type = value(venue, QStringLiteral("type"));
    if ((type == u"dacha" || type == u"resort") && priceEdit && stayDealsAvailable) {
        tabs.append({VenueTab::StayDeals, QStringLiteral("Bugun bo‘sh")});
    }
    return tabs;
}

VenueMediaPreview venueMediaPreview(const QJsonObject& venue, const QString& baseAddress) {
    const QUrl base(baseAddress);
    VenueMediaPreview preview;
    QStringList addresses{value(venue, QStringLiteral("photoUrl"))};
    for (const QJsonValue& v : venue.value(QStringLiteral("galleryUrls")).toArray()) {
        addresses.append(v.toString());
    }
    for (const QString& a : addresses) {
        if (!a.trimmed().isEmpty()) {
            preview.photos.append(base.resolved(QUrl(a.trimmed())));
        }
    }
    const QString video = value(venue, QStringLiteral("videoUrl")).trimmed();
    if (!video.isEmpty()) {
        preview.video = base.resolved(QUrl(video));
    }
    return preview;
}
