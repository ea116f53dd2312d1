/*
 * Holds the rules of the form that registers a new venue and builds its request body.
 * VenueSetupForm::open prepares the form, and the chosen category's "base" then decides the
 * labels, the fields asked for, the kinds offered and the capacity limit. venueSetupBody asks the
 * same methods, so what is sent follows what was shown. The base is looked up anew on each call,
 * so a change of category takes effect at once.
 */
#include "venue/management_venue_setup.h"

#include "catalog/catalog_records.h"
#include "core/api.h"
#include "core/records.h"

#include <QJsonArray>

const QStringList& amenitySuggestions() {
    static const QStringList list{QStringLiteral("Wi-Fi"),
                                  QStringLiteral("Kompyuter"),
                                  QStringLiteral("TV"),
                                  QStringLiteral("PlayStation 5"),
                                  QStringLiteral("Konditsioner"),
                                  QStringLiteral("Sauna"),
                                  QStringLiteral("Yozgi basseyn"),
                                  QStringLiteral("Qishki basseyn"),
                                  QStringLiteral("Yozgi oshxona"),
                                  QStringLiteral("Ayvon"),
                                  QStringLiteral("Avtoturargoh"),
                                  QStringLiteral("Hayvonlar bilan kirish")};
    return list;
}

// Preselects the first category; with no categories the id stays unset. The request id is made
// once here and copied into each body, so sending the same form again repeats the same id.
VenueSetupForm VenueSetupForm::open(const QList<QJsonObject>& categories) {
    VenueSetupForm form;
    form.categories = categories;
    if (!categories.isEmpty()) {
        form.categoryId = value(categories.first(), QStringLiteral("id"));
    }
    form.requestId = newRequestId();
    return form;
}

// Returns an empty text when no category has the chosen id. The other methods then fall to their
// general case: a place name is asked for, no kind is offered and the capacity limit is 500.
QString VenueSetupForm::base() const {
    for (const QJsonObject& c : categories) {
        if (value(c, QStringLiteral("id")) == categoryId) {
            return value(c, QStringLiteral("base"));
        }
    }
    return {};
}

void VenueSetupForm::toggleAmenity(const QString& suggestion) {
    // removeOne is enough because a suggestion is appended only when it was not found, so toggling
    // creates no duplicates.
    if (!amenities.removeOne(suggestion)) {
        amenities.append(suggestion);
    }
}

QString VenueSetupForm::roomNameLabel() const {
    const QString b = base();
    return b == u"choyxona" || b == u"resort" ? QStringLiteral("Xona nomi")
                                              : QStringLiteral("O‘rin nomi");
}

QString VenueSetupForm::priceLabel() const {
    const QString b = base();
    return b == u"dacha" || b == u"resort" ? QStringLiteral("Bir kecha narxi")
                                           : QStringLiteral("Narx (so‘m)");
}

bool VenueSetupForm::asksRoomName() const {
    return base() != u"dacha";
}

bool VenueSetupForm::asksAmenities() const {
    return base() == u"dacha" || base() == u"resort";
}

bool VenueSetupForm::asksProperty() const {
    return base() == u"dacha";
}

QString VenueSetupForm::kindLabel() const {
    if (base() == u"resort") {
        return QStringLiteral("Xona turi");
    }
    if (base() == u"gaming") {
        return QStringLiteral("O‘rin turi");
    }
    return {};
}

QList<QPair<QString, QString>> VenueSetupForm::kindOptions() const {
    if (base() == u"resort") {
        return {{QStringLiteral("room"), QStringLiteral("Xona")},
                {QStringLiteral("suite"), QStringLiteral("Lyuks")},
                {QStringLiteral("cottage"), QStringLiteral("Kottej")}};
    }
    if (base() == u"gaming") {
        return {{QStringLiteral("pc"), QStringLiteral("Kompyuter")},
                {QStringLiteral("playstation"), QStringLiteral("PlayStation")}};
    }
    return {};
}

// Resort and gaming keep their kinds in separate fields, so switching category and back restores
// the earlier choice, and "suite" cannot be sent for a gaming venue by switching. Other bases have
// no kind.
QString VenueSetupForm::kind() const {
    return base() == u"resort" ? resortKind : base() == u"gaming" ? gamingKind : QString();
}

// Under a base without kinds the call changes nothing.
void VenueSetupForm::setKind(const QString& kind) {
    if (base() == u"resort") {
        resortKind = kind;
    } else if (base() == u"gaming") {
        gamingKind = kind;
    }
}

int VenueSetupForm::capacityLimit() const {
    const QString b = base();
    return b == u"dacha" ? 30 : b == u"gaming" ? 50 : 500;
}

// QJsonObject keeps its keys sorted rather than in the order of insertion, so the field order has
// to be held in a list of its own.
QStringList venueSetupOrder() {
    return {QStringLiteral("requestId"),
            QStringLiteral("categoryId"),
            QStringLiteral("name"),
            QStringLiteral("area"),
            QStringLiteral("legalName"),
            QStringLiteral("roomName"),
            QStringLiteral("lat"),
            QStringLiteral("lon"),
            QStringLiteral("capacity"),
            QStringLiteral("price"),
            QStringLiteral("roomKind"),
            QStringLiteral("amenities"),
            QStringLiteral("propertyDetails")};
}

QJsonObject venueSetupBody(const VenueSetupForm& form) {
    // Checked first, because the coordinates are read from the point below; without one no body is
    // built.
    if (!form.point) {
        throw ValidationError(QStringLiteral("Xaritada nuqtani tanlang."));
    }
    const QString b = form.base();
    const auto text = [&form](const char* key) {
        return value(form.values, QString::fromLatin1(key)).trimmed();
    };
    QJsonObject body{
        {QStringLiteral("requestId"), form.requestId},
        {QStringLiteral("categoryId"), form.categoryId},
        {QStringLiteral("name"), text("name")},
        {QStringLiteral("area"), text("area")},
        {QStringLiteral("legalName"), text("legalName")},
        {QStringLiteral("roomName"), form.asksRoomName() ? text("roomName") : QString()},
        {QStringLiteral("lat"), form.point->lat},
        {QStringLiteral("lon"), form.point->lon},
        {QStringLiteral("capacity"),
         integer(form.values, QStringLiteral("capacity"), 1, form.capacityLimit())},
        {QStringLiteral("price"), integer(form.values, QStringLiteral("price"), 0, 1000000000)},
    };
    if (!form.kind().isEmpty()) {
        body.insert(QStringLiteral("roomKind"), form.kind());
    }
    if (form.asksAmenities()) {
        // Sent even when nothing is chosen, as an empty array; amenities chosen under another
        // category are left out.
        body.insert(QStringLiteral("amenities"), QJsonArray::fromStringList(form.amenities));
    }
    if (form.asksProperty()) {
        QJsonObject details;
        struct Range {
            const char* key;
            int lowest, highest;
        };
        for (const Range& r : {Range{"roomCount", 1, 200}, Range{"floorArea", 1, 100000},
                               Range{"bathrooms", 0, 200}}) {
            const QString key = QString::fromLatin1(r.key);
            // A blank property field is optional and skipped, while capacity and price above go to
            // integer without such a check. With all three blank, "propertyDetails" is sent as an
            // empty object.
            if (!value(form.values, key).trimmed().isEmpty()) {
                details.insert(key, integer(form.values, key, r.lowest, r.highest));
            }
        }
        body.insert(QStringLiteral("propertyDetails"), details);
    }
    return body;
}
