#pragma once

#include "workspace/booking_details.h"

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

class OwnerMobile;

// The requests of the booking actions, sent for the root state. The dialogs
// that collect their input belong to the widgets: they build the request with
// the working values of booking_details.h, send it from their save action
// (a failure stays in the dialog) and, once the dialog has closed with
// success, reload the dashboard through the root's `run`.

// Sends one booking request with `call`; the answer is not used.
QCoro::Task<> sendBookingRequest(OwnerMobile& root, BookingRequest request);

// `reload` inside the root's `run` (busy flag, message line, "OWNER_SESSION").
QCoro::Task<> reloadThroughRun(OwnerMobile& root);

// A status change without a form ("confirmed" at once; "completed",
// "rejected" or the reopening of a closed time after their confirmation):
// inside one `run`, the status change and then the reload. A failure lands on
// the root's message line and leaves the dashboard as it was.
QCoro::Task<> changeStatusThroughRun(OwnerMobile& root, QJsonObject booking, QString target);

// The customer history of a booking (GET "bookings/<id>/customer-history").
QCoro::Task<QJsonObject> loadCustomerHistory(OwnerMobile& root, QString bookingId);

// The context of the details blocks from the root: its translation, currency,
// management type and the present Tashkent time of its clock.
DetailsContext detailsContext(const OwnerMobile& root);
// The root's translation as a function.
Translate translator(const OwnerMobile& root);
// The present Tashkent time of the root's clock.
QDateTime rootTashkentNow(const OwnerMobile& root);
