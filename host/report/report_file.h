#pragma once

#include "report/report_table.h"

#include <QFileDevice>

// How writing a report file ended: no error, or the kind of failure and the
// system's words for it.
struct ReportWriteResult {
    QFileDevice::FileError error = QFileDevice::NoError;
    QString detail;
    bool ok() const { return error == QFileDevice::NoError; }
};

// Writes the report as XLSX, CSV or PDF to `path`. The file is written beside
// its place under a temporary name and renamed when whole, so a failure leaves
// nothing behind and never damages a file already there.
ReportWriteResult writeReportFile(ReportFormat format, const ReportTable& table,
                                  const QString& path);

// The PDF bytes of the report (A4 landscape, see paintReport); empty when the
// layout could not be painted.
QByteArray pdfReport(const ReportTable& table);
