/*
 * Decides which tabs a venue's bar gets and turns the venue's photo and video fields into absolute
 * web addresses. Both functions work only on the JSON record and arguments they are given and keep
 * no state. Tabs are appended in the order they are returned, and a media address is resolved
 * against the base before its scheme is tested.
 */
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

namespace {

// Addresses from the service are opened in other programs only as web pages.
bool webAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http");
}

} // namespace

VenueMediaPreview venueMediaPreview(const QJsonObject& venue, const QString& baseAddress) {
    const QUrl base(baseAddress);
    VenueMediaPreview preview;
    QStringList addresses{value(venue, QStringLiteral("photoUrl"))};
    for (const QJsonValue& v : venue.value(QStringLiteral("galleryUrls")).toArray()) {
        addresses.append(v.toString());
    }
    for (const QString& a : addresses) {
        // A relative "/m/1.jpg" takes scheme and host from the base, so the scheme test must come
        // after resolving. Blank text resolves to the base itself and would pass that test, hence
        // the separate check.
        const QUrl photo = base.resolved(QUrl(a.trimmed()));
        if (!a.trimmed().isEmpty() && webAddress(photo)) {
            preview.photos.append(photo);
        }
    }
    const QString video = value(venue, QStringLiteral("videoUrl")).trimmed();
    if (!video.isEmpty() && webAddress(base.resolved(QUrl(video)))) {
        preview.video = base.resolved(QUrl(video));
    }
    return preview;
}
