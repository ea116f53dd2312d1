#pragma once

#include "venue/venue_hours.h"

#include <QJsonObject>
#include <QWidget>

#include <QCoroTask>

class OwnerMobile;
class QVBoxLayout;

// "Ish vaqtlari": whether the hours count, and for each day whether it is
// open and from when to when. Saves all seven days (or null) in one PATCH.
class VenueHoursTab : public QWidget {
    Q_OBJECT
public:
    VenueHoursTab(OwnerMobile& root, const QJsonObject& venue, bool editing, QWidget* parent);

    // A new record of the venue: reread when clean, idle and the hours changed.
    void setVenue(const QJsonObject& venue, bool editing);
    void refresh();

    const VenueHours& hours() const { return m_hours; }
    bool dirty() const { return m_dirty; }
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }

    QCoro::Task<> save();

private:
    void change(const std::function<void(VenueHours&)>& edit);
    bool inputsEnabled() const;

    OwnerMobile& m_root;
    QJsonObject m_venue;
    bool m_editing;
    VenueHours m_hours;
    bool m_dirty = false;
    bool m_saving = false;
    QString m_error;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};
