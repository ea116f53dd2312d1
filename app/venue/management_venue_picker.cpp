/*
 * Computes the venue picker's content as plain values, with no widgets involved. The overload
 * taking the root reads its state and hands it to the other one, which turns each venue into a
 * card through venueChoice and adds the permission, busy and message values.
 */
#include "venue/management_venue_picker.h"

#include "core/owner_mobile.h"
#include "core/records.h"

#include <QStringList>

VenuePictogram venuePictogram(const QString& managementType) {
    if (managementType == u"dacha") {
        return VenuePictogram::HolidayVillage;
    }
    if (managementType == u"resort") {
        return VenuePictogram::Bed;
    }
    if (managementType == u"gaming") {
        return VenuePictogram::GameController;
    }
    if (managementType == u"sport") {
        return VenuePictogram::Football;
    }
    // An unknown or missing type also ends here, so every venue has a picture.
    return VenuePictogram::Storefront;
}

// Empty parts are skipped before joining, so a venue with only an area shows it without a stray "
// · ".
QString venueSubtitle(const QJsonObject& venue) {
    QStringList parts;
    for (const QString& key : {QStringLiteral("categoryName"), QStringLiteral("area")}) {
        const QString part = value(venue, key);
        if (!part.isEmpty()) {
            parts << part;
        }
    }
    return parts.join(QStringLiteral(" · "));
}

VenueChoice venueChoice(const QJsonObject& venue) {
    return VenueChoice{value(venue, QStringLiteral("id")), value(venue, QStringLiteral("name")),
                       venueSubtitle(venue),
                       venuePictogram(value(venue, QStringLiteral("managementType")))};
}

// A missing dashboard, or a "demo" that is not a boolean, counts as no demo, so an owner may still
// add a venue then.
bool canAddVenue(bool staff, const std::optional<QJsonObject>& dashboard) {
    const bool demo = dashboard.has_value() && dashboard->value(QStringLiteral("demo")).isBool() &&
                      dashboard->value(QStringLiteral("demo")).toBool();
    return !staff && !demo;
}

VenuePickerContent venuePickerContent(const QList<QJsonObject>& venues, bool staff,
                                      const std::optional<QJsonObject>& dashboard, bool busy,
                                      const QString& message) {
    VenuePickerContent content;
    for (const QJsonObject& venue : venues) {
        content.choices << venueChoice(venue);
    }
    // Depends on the cards alone; a busy picker without venues is empty as well.
    content.empty = content.choices.isEmpty();
    content.canAddVenue = canAddVenue(staff, dashboard);
    content.busy = busy;
    content.message = message;
    return content;
}

VenuePickerContent venuePickerContent(const OwnerMobile& root) {
    return venuePickerContent(root.allOwnedVenues(), root.isStaff(), root.dashboard(), root.busy(),
                              root.message());
}
