#pragma once

#include "workspace/booking_details.h"

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

class OwnerMobile;
class QWidget;

// The dialogs of the booking actions. Each starts by closing the topmost open
// dialog (so that an action pressed inside "Bron tafsilotlari" takes that
// dialog's place), collects its input in a form dialog, sends its request from
// the dialog's save (a failure stays in the dialog) and, once saved, reloads
// the dashboard through the root's `run`. Nothing raises: a failure outside a
// dialog lands on the root's message line.

// Closes the dialog on top when any is open.
void closeTopmostDialog(OwnerMobile& root);

// A status target or "reschedule": "confirmed" at once; a completion, a
// rejection or the reopening of a closed time after a confirmation; a
// cancellation or a new time through a form asking who initiated it.
QCoro::Task<> changeBooking(OwnerMobile& root, QJsonObject booking, QString target);
// Sets or takes off the no-show mark after a confirmation.
QCoro::Task<> markNoShow(OwnerMobile& root, QJsonObject booking);
// Answers the customer's wishes: a check box per wish.
QCoro::Task<> reviewPreparation(OwnerMobile& root, QJsonObject booking);
// "check-in", "check-out" or "note" (the internal note, sent with the note it
// replaces).
QCoro::Task<> frontDeskAction(OwnerMobile& root, QJsonObject booking, QString action);

// Starts the action of a details button; the caller does not wait for it.
void startBookingAction(OwnerMobile& root, const QJsonObject& booking, const DetailButton& button);
