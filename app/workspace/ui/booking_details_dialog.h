#pragma once

#include <QString>

class OwnerMobile;
class OwnerWorkspace;
class QWidget;

// Opens the "Bron tafsilotlari" dialog of the booking `bookingId` of the
// dashboard: its details with every action button, and only "Yopish" below.
// An action pressed inside it closes it and opens the action's own dialog.
// Does nothing while the root is busy or when the dashboard holds no such
// booking. Returns at once; the dialog lives on its own.
void openBookingDetails(OwnerMobile& root, OwnerWorkspace& workspace, const QString& bookingId,
                        QWidget* parent);
