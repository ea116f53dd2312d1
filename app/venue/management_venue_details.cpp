/*
 * Turns a venue record into editable texts and turns the edited texts back into a request body
 * that holds just the changes. venueInputs and venueArrivalPoint build the baseline;
 * VenueDetailsForm keeps it in m_saved and m_savedArrival beside the working m_draft and
 * m_arrival, and both dirty and saveBody compare these pairs. The scope given at construction
 * decides which keys the baseline has. After a successful save markSaved moves the baseline
 * forward, and refill takes in a later record. The free functions at the end answer separate
 * questions without touching the form.
 */
#include "venue/management_venue_details.h"

#include "catalog/catalog_records.h"
#include "core/api.h"
#include "core/records.h"

#include <QRegularExpression>

namespace {

const QString kFormats = QStringLiteral("visitFormats");
const QString kAmenities = QStringLiteral("amenities");
const QString kServices = QStringLiteral("stayServices");

// Splits on runs of line breaks and drops lines that are blank after trimming: "TV\r\n\n Sauna "
// gives "TV" and "Sauna".
QStringList splitLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QStringList lines;
    for (const QString& line : text.split(breaks)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            lines.append(trimmed);
        }
    }
    return lines;
}

// Writes the keys in the order of visitFormatChoices, so two selections of the same formats give
// the same text whatever order they were picked in: "couple" then "circle" becomes
// "circle,couple". Duplicates collapse and a key outside the list is dropped.
QString joinFormats(const QStringList& keys) {
    QStringList ordered;
    for (const auto& [key, label] : visitFormatChoices()) {
        if (keys.contains(key)) {
            ordered.append(key);
        }
    }
    return ordered.join(QLatin1Char(','));
}

} // namespace

// The order here is also the order joinFormats writes, and a key must be listed here to survive in
// the draft.
const QList<QPair<QString, QString>>& visitFormatChoices() {
    static const QList<QPair<QString, QString>> list{
        {QStringLiteral("circle"), QStringLiteral("Krug bilan")},
        {QStringLiteral("personal"), QStringLiteral("2–3 kishi")},
        {QStringLiteral("family"), QStringLiteral("Oilaviy")},
        {QStringLiteral("couple"), QStringLiteral("Ikki kishilik")}};
    return list;
}

// Every entry sets at least one of the two flags, so choosing one cannot leave the formats empty.
const QList<TeahouseFormat>& teahouseFormats() {
    static const QList<TeahouseFormat> list{{QStringLiteral("Davra uchun"), true, false},
                                            {QStringLiteral("Oilaviy"), false, true},
                                            {QStringLiteral("Davra va oila uchun"), true, true}};
    return list;
}

// Builds the form's baseline, one text per key. A key outside the scope is left out altogether
// rather than set to "", because saveBody takes a missing key to mean a field it must not send.
QJsonObject venueInputs(const QJsonObject& venue, const DetailsScope& scope,
                        const StayServiceText& services) {
    QJsonObject in;
    for (const char* key : {"name", "area", "legalName", "contactPhone", "description"}) {
        in.insert(QString::fromLatin1(key), value(venue, QString::fromLatin1(key)));
    }
    const QJsonValue formats = venue.value(kFormats);
    // An array is taken as it is, even an empty one; the defaults below apply only when the record
    // has no list. They enter the baseline too, so they do not count as a change until the user
    // alters them.
    if (formats.isArray()) {
        QStringList keys;
        for (const QJsonValue& v : formats.toArray()) {
            keys.append(v.toString());
        }
        in.insert(kFormats, joinFormats(keys));
    } else {
        QStringList keys{QStringLiteral("circle"), QStringLiteral("personal")};
        // A "choyxona" starts with "circle,personal,couple", any other scope with
        // "circle,personal,family,couple".
        if (scope.scope != u"choyxona") {
            keys.append(QStringLiteral("family"));
        }
        keys.append(QStringLiteral("couple"));
        in.insert(kFormats, joinFormats(keys));
    }
    if (scope.dacha()) {
        const QList<QJsonObject> rooms = records(venue.value(QStringLiteral("rooms")));
        // The capacity and price of a dacha are read from its first room; without rooms an empty
        // record stands in, so both keys still exist in the baseline.
        const QJsonObject first = rooms.isEmpty() ? QJsonObject() : rooms.first();
        in.insert(QStringLiteral("capacity"), value(first, QStringLiteral("capacity")));
        in.insert(QStringLiteral("price"), value(first, QStringLiteral("price")));
        const QJsonObject property = record(venue.value(QStringLiteral("propertyDetails")));
        for (const char* key : {"roomCount", "floorArea", "bathrooms"}) {
            in.insert(QString::fromLatin1(key), value(property, QString::fromLatin1(key)));
        }
    }
    if (scope.staysByNight() || scope.club) {
        QStringList lines;
        for (const QJsonValue& v : venue.value(kAmenities).toArray()) {
            if (v.isString()) {
                lines.append(v.toString());
            }
        }
        in.insert(kAmenities, lines.join(QLatin1Char('\n')));
    }
    if (scope.staysByNight() && services.available()) {
        in.insert(kServices, services.lines(venue.value(kServices)));
    }
    if (scope.club) {
        const QString discount = value(venue, QStringLiteral("nextHourDiscount"));
        // A missing discount is shown as "0", and the baseline holds that "0", so leaving the
        // field alone sends nothing.
        in.insert(QStringLiteral("nextHourDiscount"),
                  discount.isEmpty() ? QStringLiteral("0") : discount);
    }
    return in;
}

// The point is set only when both coordinates are numbers; half a pair gives no point. The label
// is read independently of that, and any text other than "Avtoturargoh" leaves the default
// "Darvoza".
ArrivalPoint venueArrivalPoint(const QJsonObject& venue) {
    ArrivalPoint a;
    const QJsonValue v = venue.value(QStringLiteral("arrivalPoint"));
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("lat")).isDouble() &&
            o.value(QStringLiteral("lon")).isDouble()) {
            a.point = GeoPoint{o.value(QStringLiteral("lat")).toDouble(),
                               o.value(QStringLiteral("lon")).toDouble()};
        }
        if (o.value(QStringLiteral("label")).toString() == u"Avtoturargoh") {
            a.label = QStringLiteral("Avtoturargoh");
        }
    }
    return a;
}

// The scope and the services must be in place before fill runs, since venueInputs reads both to
// choose the keys.
VenueDetailsForm::VenueDetailsForm(const QJsonObject& venue, DetailsScope scope,
                                   StayServiceText services)
    : m_scope(std::move(scope)), m_services(std::move(services)) {
    fill(venue);
}

// Resets the baseline and the working copy together, which discards unsaved edits; refill
// therefore calls it only on a clean form. The new generation marks that the texts were replaced
// from outside the fields.
void VenueDetailsForm::fill(const QJsonObject& venue) {
    m_venue = venue;
    m_saved = venueInputs(venue, m_scope, m_services);
    m_draft = m_saved;
    m_location = ownerLocation(venue);
    m_savedArrival = venueArrivalPoint(venue);
    m_arrival = m_savedArrival;
    ++m_generation;
}

QString VenueDetailsForm::text(const QString& key) const {
    return value(m_draft, key);
}

void VenueDetailsForm::setText(const QString& key, const QString& text) {
    m_draft.insert(key, text);
}

// Compares the texts untrimmed, so an added trailing space already makes the form dirty although
// saveBody, which trims, would not send it.
bool VenueDetailsForm::dirty() const {
    for (auto it = m_saved.begin(); it != m_saved.end(); ++it) {
        if (value(m_draft, it.key()) != it.value().toString()) {
            return true;
        }
    }
    // The label matters only while there is a point: with no point before and none now, choosing
    // another label changes nothing.
    return m_arrival.point != m_savedArrival.point ||
           (m_arrival.point && m_arrival.label != m_savedArrival.label);
}

QStringList VenueDetailsForm::formats() const {
    return text(kFormats).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// An added key goes last at first, and joinFormats then puts it in its fixed place:
// "circle,couple" plus "family" becomes "circle,family,couple".
void VenueDetailsForm::toggleFormat(const QString& key) {
    QStringList keys = formats();
    if (keys.contains(key)) {
        if (keys.size() > 1) {
            keys.removeAll(key);
        }
    } else {
        keys.append(key);
    }
    setText(kFormats, joinFormats(keys));
}

// Only "circle" and "family" are compared, so "personal" and "couple" have no influence.
// "circle,personal" matches index 0; "personal,couple" has neither flag and gives -1.
int VenueDetailsForm::teahouseFormat() const {
    const QStringList keys = formats();
    const bool circle = keys.contains(QStringLiteral("circle"));
    const bool family = keys.contains(QStringLiteral("family"));
    for (int i = 0; i < teahouseFormats().size(); ++i) {
        if (teahouseFormats()[i].circle == circle && teahouseFormats()[i].family == family) {
            return i;
        }
    }
    return -1;
}

// Replaces just the circle/family pair and keeps the other keys: index 1 turns
// "circle,personal,couple" into "personal,family,couple". An index out of range, such as the -1
// from teahouseFormat, is ignored.
void VenueDetailsForm::chooseTeahouseFormat(int index) {
    if (index < 0 || index >= teahouseFormats().size()) {
        return;
    }
    QStringList keys = formats();
    keys.removeAll(QStringLiteral("circle"));
    keys.removeAll(QStringLiteral("family"));
    if (teahouseFormats()[index].circle) {
        keys.append(QStringLiteral("circle"));
    }
    if (teahouseFormats()[index].family) {
        keys.append(QStringLiteral("family"));
    }
    setText(kFormats, joinFormats(keys));
}

bool VenueDetailsForm::hasAmenity(const QString& suggestion) const {
    return text(kAmenities).split(QLatin1Char('\n')).contains(suggestion);
}

void VenueDetailsForm::toggleAmenity(const QString& suggestion) {
    QStringList lines = splitLines(text(kAmenities));
    lines.removeDuplicates();
    // removeAll returns how many lines it took out, so zero means the suggestion was absent and
    // gets added. From "TV\nSauna", toggling "TV" gives "Sauna", and toggling it again gives
    // "Sauna\nTV".
    if (!lines.removeAll(suggestion)) {
        lines.append(suggestion);
    }
    setText(kAmenities, lines.join(QLatin1Char('\n')));
    // The text changed without typing, so the fields need a new generation to show it; setText
    // does not start one.
    ++m_generation;
}

void VenueDetailsForm::setArrivalPoint(std::optional<GeoPoint> point) {
    m_arrival.point = point;
}

// Maps anything but "Avtoturargoh" to "Darvoza", so the label is one of the two that
// venueArrivalPoint can also produce.
void VenueDetailsForm::setArrivalLabel(const QString& label) {
    m_arrival.label =
        label == u"Avtoturargoh" ? QStringLiteral("Avtoturargoh") : QStringLiteral("Darvoza");
}

QJsonObject VenueDetailsForm::saveBody() const {
    // Both sides are trimmed, so added spaces around a text are no change. The contains check
    // keeps out keys that the scope left out of the baseline.
    const auto changed = [this](const QString& key) {
        return m_saved.contains(key) &&
               value(m_draft, key).trimmed() != value(m_saved, key).trimmed();
    };
    QJsonObject body;
    if (changed(kFormats)) {
        body.insert(kFormats, QJsonArray::fromStringList(formats()));
    }
    for (const char* k : {"name", "area", "legalName", "contactPhone", "description"}) {
        const QString key = QString::fromLatin1(k);
        if (changed(key)) {
            body.insert(key, text(key).trimmed());
        }
    }
    if (m_scope.dacha()) {
        const QStringList property{QStringLiteral("roomCount"), QStringLiteral("floorArea"),
                                   QStringLiteral("bathrooms")};
        // The three property fields travel as one object: changing a single one sends all that are
        // filled in, so the others are not lost from it. A blank field is left out, and three
        // blanks send an empty object.
        if (changed(property[0]) || changed(property[1]) || changed(property[2])) {
            // Bounds by position in property: 1 to 200 for "roomCount", 1 to 100000 for
            // "floorArea", 0 to 200 for "bathrooms". The order must match the list above.
            const int lowest[] = {1, 1, 0};
            const int highest[] = {200, 100000, 200};
            QJsonObject details;
            for (int i = 0; i < 3; ++i) {
                if (!text(property[i]).trimmed().isEmpty()) {
                    details.insert(property[i],
                                   integer(m_draft, property[i], lowest[i], highest[i]));
                }
            }
            body.insert(QStringLiteral("propertyDetails"), details);
        }
        if (changed(QStringLiteral("capacity"))) {
            body.insert(QStringLiteral("capacity"),
                        integer(m_draft, QStringLiteral("capacity"), 1, 30));
        }
        if (changed(QStringLiteral("price"))) {
            body.insert(QStringLiteral("price"),
                        integer(m_draft, QStringLiteral("price"), 0, 1000000000));
        }
    }
    if ((m_scope.staysByNight() || m_scope.club) && changed(kAmenities)) {
        body.insert(kAmenities, QJsonArray::fromStringList(splitLines(text(kAmenities))));
    }
    if (m_scope.staysByNight() && m_services.available() && changed(kServices)) {
        body.insert(kServices, m_services.parse(text(kServices)));
    }
    if (m_scope.club && changed(QStringLiteral("nextHourDiscount"))) {
        body.insert(QStringLiteral("nextHourDiscount"),
                    integer(m_draft, QStringLiteral("nextHourDiscount"), 0, 50));
    }
    if (m_scope.staysByNight() && (m_arrival.point != m_savedArrival.point ||
                                   (m_arrival.point && m_arrival.label != m_savedArrival.label))) {
        if (m_arrival.point) {
            body.insert(QStringLiteral("arrivalPoint"),
                        QJsonObject{{QStringLiteral("lat"), m_arrival.point->lat},
                                    {QStringLiteral("lon"), m_arrival.point->lon},
                                    {QStringLiteral("label"), m_arrival.label}});
        } else {
            // An explicit null tells a removed point from an untouched one, for which the key is
            // absent.
            body.insert(QStringLiteral("arrivalPoint"), QJsonValue(QJsonValue::Null));
        }
    }
    return body;
}

// Call it only once the request has succeeded; after it saveBody finds no difference, so an unsent
// change would be taken as saved. The generation stays, because the texts on screen are already
// right.
void VenueDetailsForm::markSaved() {
    m_saved = m_draft;
    m_savedArrival = m_arrival;
}

bool VenueDetailsForm::refill(const QJsonObject& venue) {
    if (dirty()) {
        // Only the record is replaced. The baseline stays, so the edits are still measured against
        // the texts they started from.
        m_venue = venue;
        return false;
    }
    const QJsonObject inputs = venueInputs(venue, m_scope, m_services);
    const ArrivalPoint arrival = venueArrivalPoint(venue);
    // Nothing visible differs, so the new record is stored without a new generation and the fields
    // are left undisturbed.
    if (inputs == m_saved && ownerLocation(venue) == m_location &&
        arrival.point == m_savedArrival.point && arrival.label == m_savedArrival.label) {
        m_venue = venue;
        return false;
    }
    fill(venue);
    return true;
}

// An exact comparison with no tolerance, so the smallest move counts; with no location yet, every
// picked point is a change.
bool locationChanged(const std::optional<GeoPoint>& location, const GeoPoint& picked) {
    return !location || location->lat != picked.lat || location->lon != picked.lon;
}

bool offersQrStand(const QJsonObject& venue) {
    if (venue.value(QStringLiteral("demo")).toBool() ||
        venue.value(QStringLiteral("draft")).toBool() ||
        venue.value(QStringLiteral("archived")).toBool()) {
        return false;
    }
    // A missing "unavailable" reads as false, so such a room is enough; a venue without rooms gets
    // no stand.
    for (const QJsonObject& room : records(venue.value(QStringLiteral("rooms")))) {
        if (!room.value(QStringLiteral("unavailable")).toBool()) {
            return true;
        }
    }
    return false;
}

QString venueStatusLine(const QJsonObject& venue, const std::function<QString(const QString&)>& t) {
    QStringList parts;
    const QString publicId = value(venue, QStringLiteral("publicId"));
    if (!publicId.isEmpty()) {
        parts.append(t(QStringLiteral("9 xonali ID")) + QStringLiteral(" · ") + publicId);
    }
    // Draft is tested before archived, so a record with both flags shows "Qoralama".
    parts.append(t(venue.value(QStringLiteral("draft")).toBool() ? QStringLiteral("Qoralama")
                   : venue.value(QStringLiteral("archived")).toBool()
                       ? QStringLiteral("Arxivda")
                       : QStringLiteral("Ko‘rinadi")));
    return parts.join(QStringLiteral("  ·  "));
}

bool offersHourDiscount(const QJsonObject& venue, const DetailsScope& scope) {
    if (!scope.club) {
        return false;
    }
    if (value(venue, QStringLiteral("categoryId")) == u"sport") {
        return true;
    }
    // Outside the "sport" category one matching room is enough, whatever the other rooms are.
    for (const QJsonObject& room : records(venue.value(QStringLiteral("rooms")))) {
        const QString kind = value(room, QStringLiteral("kind"));
        if (kind == u"pc" || kind == u"playstation") {
            return true;
        }
    }
    return false;
}
