#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class OwnerMobile;

// What the venue picker shows, computed from the root state alone.

// The picture on a venue's card, by its management type.
enum class VenuePictogram { HolidayVillage, Bed, GameController, Football, Storefront };

// One card of the picker: a venue of the account.
struct VenueChoice {
    QString id;
    QString title;    // the venue's "name"
    QString subtitle; // "categoryName" · "area", as received; "" for no subtitle
    VenuePictogram pictogram = VenuePictogram::Storefront;

    bool operator==(const VenueChoice&) const = default;
};

struct VenuePickerContent {
    QList<VenueChoice> choices; // in the dashboard's order
    bool empty = false;         // "Hozircha muassasa yo‘q."
    bool canAddVenue = false;   // "Muassasa qo‘shish" is offered
    bool busy = false;          // cards and "Muassasa qo‘shish" disabled, progress shown
    QString message;            // the root's message line (untranslated), "" for none
};

// "dacha" → holiday village, "resort" → bed, "gaming" → game controller,
// "sport" → football, anything else → shop front.
VenuePictogram venuePictogram(const QString& managementType);

// The venue's "categoryName" and "area", the non-empty ones joined with " · ".
QString venueSubtitle(const QJsonObject& venue);

VenueChoice venueChoice(const QJsonObject& venue);

// A new venue may be registered by owners (not staff) outside the demo
// (the dashboard's "demo" is not true).
bool canAddVenue(bool staff, const std::optional<QJsonObject>& dashboard);

VenuePickerContent venuePickerContent(const QList<QJsonObject>& venues, bool staff,
                                      const std::optional<QJsonObject>& dashboard, bool busy,
                                      const QString& message);
VenuePickerContent venuePickerContent(const OwnerMobile& root);
