#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

class Router;
struct ServiceContext;

// One stored booking, as the rules see it.
struct BookingRow {
    QString id, venueId, roomId;
    QStringList roomIds;
    QString groupName, status, source, externalChannel;
    bool calendarBlock = false;
    QDateTime start, end;
    int guests = 0;
    QJsonArray items;
    QString note, operationsNote;
    qint64 total = 0;
    QVariant finalTotal;
    QJsonObject manual, deposit;
    qint64 customerId = 0;
    QString customerName, customerPhone;
    QDateTime checkedInAt, checkedOutAt, noShowAt, confirmationDeadline, completedAt;
    QString completionMethod;
    QDateTime cancelledAt;
    QString rejectionReason;
    QDateTime extendedAt;
    QVariant extensionAmount;
    QJsonArray preparation;
    QVariant preparationReview; // JSON text or null
    QString requestId;

    bool isExternal() const { return source == QLatin1String("external"); }
    bool isPlatform() const {
        return !calendarBlock && source != QLatin1String("owner") && !isExternal();
    }
    bool occupiesRoom(const QString& room) const {
        return roomId == room || roomIds.contains(room);
    }
};

// The columns every booking query selects, in the order readBooking expects.
QString bookingColumns();
BookingRow readBooking(const QSqlQuery& q);

// What the caller may do with a booking now.
struct BookingFlags {
    QStringList nextStatuses;
    bool canReschedule = false;
    bool canMarkNoShow = false;
    bool canReviewPreparation = false;
    bool canEditOperationsNote = false;
    bool canReadCustomerHistory = false;
    QStringList frontDeskActions;
    QDateTime manualCompletionAt;
};
BookingFlags bookingFlags(const BookingRow& b, bool canManage, const QDateTime& now);

// The booking as the client reads it.
QJsonObject bookingRecord(const BookingRow& b, const BookingFlags& flags, const QString& venueName,
                          const QString& roomName, bool channelConflict);

// Time-driven rules, applied before every request: unanswered platform
// bookings past their deadline are rejected, finished visits are completed.
void settleBookings(ServiceContext& ctx);

void registerBookingRoutes(Router& router, ServiceContext& ctx);
