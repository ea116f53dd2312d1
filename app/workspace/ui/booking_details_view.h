#pragma once

#include "finance/ui/management_customer_history.h"
#include "workspace/booking_details.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class OwnerMobile;
class QVBoxLayout;

// Everything about one booking, top to bottom, with a button for every action
// the service allows on it. Shown in the detail pane of the booking list and
// inside the "Bron tafsilotlari" dialog. The view is made for one booking id;
// a newer record of the same booking redraws it in place, and its customer
// history block (keyed by the booking id) is kept across redraws.
class BookingDetailsView : public QWidget {
    Q_OBJECT
public:
    BookingDetailsView(OwnerMobile& root, const QJsonObject& booking, QWidget* parent = nullptr);

    QString bookingId() const { return m_id; }
    const QJsonObject& booking() const { return m_booking; }
    // A newer record of the booking; redraws what changed.
    void setBooking(const QJsonObject& booking);
    // Takes the booking's record from the dashboard on every root change (the
    // dialog, which no list feeds).
    void followDashboard();

    // The blocks drawn now, for tests.
    const QList<DetailBlock>& blocks() const { return m_blocks; }
    ManagementCustomerHistory* customerHistory() const { return m_history; }

public Q_SLOTS:
    // Redraws when the blocks differ (the clock, the language, the record).
    void refresh();

private:
    void rebuild(const QList<DetailBlock>& blocks);
    QWidget* blockWidget(const DetailBlock& block);
    QWidget* buttonRow(const QList<DetailButton>& buttons);
    QWidget* historyBlock(const DetailBlock& block);
    void followBusy();

    OwnerMobile& m_root;
    QJsonObject m_booking;
    QString m_id;
    QList<DetailBlock> m_blocks;
    QString m_signature;
    QVBoxLayout* m_layout = nullptr;
    QList<QWidget*> m_items;
    QPointer<ManagementCustomerHistory> m_history;
    QString m_historyKey;
    QList<QPointer<QWidget>> m_buttons;
};
