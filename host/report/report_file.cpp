/*
 * Produces a report's bytes in the requested format and saves them to a path. The whole report is
 * built in memory first, so a table that cannot be laid out or converted returns before the target
 * file is touched. Only then does QSaveFile write the bytes, and commit() puts them in place.
 */
#include "report/report_file.h"

#include "report/csv_report.h"
#include "report/report_layout.h"
#include "report/xlsx_report.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

constexpr int kPdfResolution = 300;

} // namespace

QByteArray pdfReport(const ReportTable& table) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer has its own scope so that it is destroyed, and done with the buffer, before
        // the bytes are returned. A failed paint discards whatever was already written.
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(reportPageLayout());
        writer.setTitle(table.title);
        writer.setCreator(QStringLiteral("Yolvora Management"));
        if (!paintReport(writer, table)) {
            return {};
        }
    }
    return bytes;
}

ReportWriteResult writeReportFile(ReportFormat format, const ReportTable& table,
                                  const QString& path) {
    QByteArray bytes;
    switch (format) {
    case ReportFormat::Csv:
        bytes = csvReport(table);
        break;
    case ReportFormat::Xlsx: {
        QString error;
        const auto workbook = xlsxReport(table, &error);
        if (!workbook) {
            return {QFileDevice::UnspecifiedError, error};
        }
        bytes = *workbook;
        break;
    }
    case ReportFormat::Pdf:
        bytes = pdfReport(table);
        if (bytes.isEmpty()) {
            return {QFileDevice::UnspecifiedError,
                    QStringLiteral("The PDF could not be laid out.")};
        }
        break;
    case ReportFormat::Print:
        return {QFileDevice::UnspecifiedError, QStringLiteral("Printing writes no file.")};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {file.error(), file.errorString()};
    }
    if (file.write(bytes) != bytes.size()) {
        // The error is copied before cancelWriting(), which sets an error of its own on the file.
        const ReportWriteResult failure{file.error(), file.errorString()};
        file.cancelWriting();
        return failure;
    }
    // Without commit() the destructor of QSaveFile drops the temporary file; errors that show up
    // late, such as a failed rename, are reported here.
    if (!file.commit()) {
        return {file.error(), file.errorString()};
    }
    return {};
}
