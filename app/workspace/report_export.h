#pragma once

#include "workspace/booking_vocabulary.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QCoroTask>

class OwnerMobile;

// The booking report of the reports section: a header row and one row per
// report booking, handed to the native companion ("report"), which writes the
// XLSX, CSV or PDF file or prints.

// The file formats in button order: "xlsx", "csv", "pdf" ("print" prints).
QStringList reportFormats();

// The venue column's header for the management type: "Dam olish maskani",
// "Dacha", "Joy" (gaming, entertainment) or "Choyxona" (untranslated).
QString venueLabel(const QString& scope);

// The report table: the translated header, then one row of eight texts per
// booking in the order given.
QList<QStringList> reportTable(const QList<QJsonObject>& bookings, const QString& scope,
                               const Translate& t);

// The channel argument: "format", the translated "title", the file name base
// "name" and the "rows".
QVariantMap reportArguments(const QString& format, const QList<QStringList>& rows,
                            const Translate& t);

// The text a failed report shows: the native side's message, or "Fayl
// saqlanmadi." when it gave none.
QString reportFailure(const QString& nativeMessage);

// Builds the table and calls the companion inside the root's `run`: busy
// while it works, a failure on the message line.
QCoro::Task<> exportReport(OwnerMobile& root, QList<QJsonObject> bookings, QString format);
