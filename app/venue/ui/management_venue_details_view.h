#pragma once

#include "venue/management_venue_details.h"

#include <QJsonObject>
#include <QWidget>

#include <QCoroTask>

class OwnerMobile;
class QVBoxLayout;
class QLabel;

// "Ma’lumotlar": the venue's public profile. Edits a working copy, saves only
// what changed, asks for a new map location, sets the guests' arrival point
// and prints the QR stand. A live refresh refills only a clean form.
class ManagementVenueDetails : public QWidget {
    Q_OBJECT
public:
    ManagementVenueDetails(OwnerMobile& root, const QJsonObject& venue, StayServiceText services,
                           QWidget* parent);

    // A new record of the venue (dashboard reload or live refresh).
    void setVenue(const QJsonObject& venue);
    void refresh();

    VenueDetailsForm& form() { return m_form; }
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }
    bool editingAllowed() const;
    bool inputsEnabled() const;

    QCoro::Task<> save();
    QCoro::Task<> requestLocation();
    QCoro::Task<> pickArrivalPoint();
    void openQrStand();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildFieldsInto(QWidget* upper, QVBoxLayout* column);
    void buildLowerFields();
    void rebuildDynamic();
    void layOutGrid();
    void edited();

    OwnerMobile& m_root;
    VenueDetailsForm m_form;
    bool m_saving = false;
    QString m_error;
    int m_builtGeneration = -1;
    QLabel* m_name;
    QLabel* m_status;
    QWidget* m_qr;
    QWidget* m_grid;
    QList<QWidget*> m_gridFields;
    int m_gridColumns = 0;
    QWidget* m_description = nullptr;
    QVBoxLayout* m_upperSlot;
    QVBoxLayout* m_visitSlot;
    QVBoxLayout* m_lowerSlot;
    QVBoxLayout* m_bottomSlot;
    QWidget* m_upper = nullptr;
    QWidget* m_visit = nullptr;
    QWidget* m_lower = nullptr;
    QWidget* m_bottom = nullptr;
};
