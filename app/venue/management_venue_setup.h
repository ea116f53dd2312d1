#pragma once

#include "venue/owner_location.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// Registering a new venue: the state of one set-up dialog and the body it sends.

// The amenity suggestions of country houses and resorts, in the order shown
// (Uzbek source texts: what is stored, whatever the interface language).
const QStringList& amenitySuggestions();

// One open set-up dialog.
struct VenueSetupForm {
    // What the fields hold, as text: "name", "area", "legalName", "roomName",
    // "capacity", "price", "roomCount", "floorArea", "bathrooms".
    QJsonObject values{{QStringLiteral("capacity"), QStringLiteral("10")},
                       {QStringLiteral("price"), QString()}};
    // The dashboard's categories ("id", "name", "base") and the chosen one.
    QList<QJsonObject> categories;
    QString categoryId;
    QString gamingKind = QStringLiteral("pc");
    QString resortKind = QStringLiteral("room");
    std::optional<GeoPoint> point;
    QStringList amenities; // chosen suggestions, in the order chosen
    // Made once when the dialog opens; every save attempt sends it.
    QString requestId;

    // Starts on the first category with a fresh request id.
    static VenueSetupForm open(const QList<QJsonObject>& categories);

    // The "base" of the chosen category ("" when none is chosen).
    QString base() const;
    void toggleAmenity(const QString& suggestion);

    // Labels that depend on the base (source texts).
    QString roomNameLabel() const; // "Xona nomi" / "O‘rin nomi"
    QString priceLabel() const;    // "Bir kecha narxi" / "Narx (so‘m)"
    bool asksRoomName() const;     // not for a country house
    bool asksAmenities() const;    // country houses and resorts
    bool asksProperty() const;     // country houses
    // The kind choice: "Xona turi" for resorts, "O‘rin turi" for gaming clubs.
    QString kindLabel() const;
    QList<QPair<QString, QString>> kindOptions() const;
    QString kind() const;
    void setKind(const QString& kind);
    int capacityLimit() const; // 30 dacha, 50 gaming, 500 others
};

// The body of POST venues, keys in the order sent (see venueSetupOrder).
// Raises ValidationError "Xaritada nuqtani tanlang." without a point and
// "Sig‘im va narxni butun raqamda kiriting." for a number out of range.
QJsonObject venueSetupBody(const VenueSetupForm& form);
QStringList venueSetupOrder();
