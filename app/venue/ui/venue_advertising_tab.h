#pragma once

#include "venue/venue_advertising.h"

#include <QJsonObject>
#include <QWidget>

#include <QCoroTask>

class OwnerMobile;
class QVBoxLayout;

// "Reklama": the running advertisement, or the offers of the venue with the
// purchase of the chosen one from the wallet.
class VenueAdvertisingTab : public QWidget {
    Q_OBJECT
public:
    VenueAdvertisingTab(OwnerMobile& root, const QJsonObject& venue, QWidget* parent);

    void setVenue(const QJsonObject& venue);
    void refresh();

    const AdvertisingChoice& choice() const { return m_choice; }
    bool buying() const { return m_buying; }
    QString error() const { return m_error; }

    void choose(const QString& plan);
    QCoro::Task<> buy();

private:
    OwnerMobile& m_root;
    QJsonObject m_venue;
    AdvertisingChoice m_choice;
    bool m_buying = false;
    QString m_error;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};
