#pragma once

#include "venue/owner_location.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The venue's public profile as the details form edits it: the record turned
// into texts, a working copy beside the saved texts, and the body that sends
// only what changed.

// "circle" "Krug bilan", "personal" "2–3 kishi", "family" "Oilaviy", "couple" "Ikki kishilik".
const QList<QPair<QString, QString>>& visitFormatChoices();

// A teahouse's venue format: the pair circle/family it sets.
struct TeahouseFormat {
    QString label; // source text
    bool circle = false;
    bool family = false;
};
const QList<TeahouseFormat>& teahouseFormats();

// The stay-service lines of a venue: its "stayServices" as editable text and
// back (raising ValidationError for text that does not parse). Given by the
// stay-deals code; without them the form neither shows nor sends the field.
struct StayServiceText {
    std::function<QString(const QJsonValue&)> lines;
    std::function<QJsonArray(const QString&)> parse;
    bool available() const { return lines && parse; }
};

// Where the venue belongs: the workspace's scope and whether it is a club.
struct DetailsScope {
    QString scope; // "choyxona", "dacha", "resort", "gaming", "sport", "entertainment"
    bool club = false;
    bool dacha() const { return scope == u"dacha"; }
    bool staysByNight() const { return scope == u"dacha" || scope == u"resort"; }
};

// The record as the form's texts (see the table of the form's inputs).
QJsonObject venueInputs(const QJsonObject& venue, const DetailsScope& scope,
                        const StayServiceText& services = {});

// The guests' arrival point and its label ("Darvoza" or "Avtoturargoh").
struct ArrivalPoint {
    std::optional<GeoPoint> point;
    QString label = QStringLiteral("Darvoza");
};
ArrivalPoint venueArrivalPoint(const QJsonObject& venue);

class VenueDetailsForm {
public:
    VenueDetailsForm(const QJsonObject& venue, DetailsScope scope, StayServiceText services = {});

    const QJsonObject& venue() const { return m_venue; }
    const DetailsScope& scope() const { return m_scope; }
    const QJsonObject& saved() const { return m_saved; }
    const QJsonObject& draft() const { return m_draft; }
    QJsonObject& draftForFields() { return m_draft; }
    QString text(const QString& key) const;
    void setText(const QString& key, const QString& text);
    const std::optional<GeoPoint>& location() const { return m_location; }
    const ArrivalPoint& arrival() const { return m_arrival; }
    const ArrivalPoint& savedArrival() const { return m_savedArrival; }
    int generation() const { return m_generation; }
    bool servicesAvailable() const { return m_services.available(); }

    bool dirty() const;

    // Visit formats: the draft's keys; toggling never removes the last one.
    QStringList formats() const;
    void toggleFormat(const QString& key);
    // The teahouse format whose pair equals the draft's, or -1.
    int teahouseFormat() const;
    void chooseTeahouseFormat(int index);

    // Amenity suggestions: toggling writes the Uzbek source line into the draft
    // (an added one goes last) and starts a new generation of the fields.
    bool hasAmenity(const QString& suggestion) const;
    void toggleAmenity(const QString& suggestion);

    void setArrivalPoint(std::optional<GeoPoint> point);
    void setArrivalLabel(const QString& label);

    // The PATCH body: only the fields whose trimmed text changed, plus the
    // arrival point when it changed. Raises ValidationError.
    QJsonObject saveBody() const;
    // After a successful save: the draft and the chosen arrival become the saved ones.
    void markSaved();

    // A new record of the venue. A dirty form keeps its draft; a clean one
    // refills (answers true) unless nothing it shows has changed.
    bool refill(const QJsonObject& venue);

private:
    void fill(const QJsonObject& venue);

    QJsonObject m_venue;
    DetailsScope m_scope;
    StayServiceText m_services;
    QJsonObject m_saved;
    QJsonObject m_draft;
    std::optional<GeoPoint> m_location;
    ArrivalPoint m_savedArrival;
    ArrivalPoint m_arrival;
    int m_generation = 0;
};

// Whether a picked point is a change of the venue's location.
bool locationChanged(const std::optional<GeoPoint>& location, const GeoPoint& picked);

// Whether the "QR-stend" button is offered: not demo, not a draft, not
// archived, and one of its rooms is not "unavailable".
bool offersQrStand(const QJsonObject& venue);

// The line under the venue's name: "9 xonali ID · <publicId>" (when there is
// one) and the status, joined with "  ·  ". `t` translates source texts.
QString venueStatusLine(const QJsonObject& venue, const std::function<QString(const QString&)>& t);

// Whether the "+1 soat" discount is offered: a club whose category is "sport"
// or that has a "pc" or "playstation" room.
bool offersHourDiscount(const QJsonObject& venue, const DetailsScope& scope);
