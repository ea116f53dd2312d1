#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

// What the venue's tab bar offers and what the read-only media shows.

enum class VenueTab { Details, Media, Hours, Advertising, StayDeals };

struct VenueTabEntry {
    VenueTab tab;
    QString name; // source text
};

// "Ma’lumotlar", "Media", "Ish vaqtlari"; "Reklama" unless staff; "Bugun bo‘sh"
// for a venue of type "dacha" or "resort" with "price.edit", when the stay
// deals panel is available.
QList<VenueTabEntry> venueTabs(const QJsonObject& venue, bool staff, bool priceEdit,
                               bool stayDealsAvailable);

// The read-only media: "photoUrl" then the non-empty "galleryUrls", and the
// video, each resolved against the service's base address; anything that is
// not an http(s) address afterwards (file:, custom schemes) is left out.
struct VenueMediaPreview {
    QList<QUrl> photos;
    QUrl video; // empty when none
    bool empty() const { return photos.isEmpty() && video.isEmpty(); }
};
VenueMediaPreview venueMediaPreview(const QJsonObject& venue, const QString& baseAddress);
