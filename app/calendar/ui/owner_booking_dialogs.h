#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <QCoroTask>

class OwnerMobile;

// The two dialogs the booking calendar opens on its selected interval.

// "Bronlash": the venue's own booking with the customer, the sum, the
// deposit, the dishes of a teahouse and, for a dacha stay in 2026, the tax
// estimate. True when the service took the booking.
QCoro::Task<bool> openOwnerBookingDialog(OwnerMobile& root, QJsonObject venue, QString roomId,
                                         QDateTime start, QDateTime end, QString scope);

// "Vaqtni yopish": the interval shown as taken to customers, with a reason.
// True when the service took it.
QCoro::Task<bool> openClosedTimeDialog(OwnerMobile& root, QJsonObject venue, QString roomId,
                                       QDateTime start, QDateTime end);
