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

QString writeReportFile(ReportFormat format, const ReportTable& table, const QString& path) {
    QByteArray bytes;
    switch (format) {
    case ReportFormat::Csv:
        bytes = csvReport(table);
        break;
    case ReportFormat::Xlsx: {
        QString error;
        const auto workbook = xlsxReport(table, &error);
        if (!workbook) {
            return error;
        }
        bytes = *workbook;
        break;
    }
    case ReportFormat::Pdf:
        bytes = pdfReport(table);
        if (bytes.isEmpty()) {
            return QStringLiteral("The PDF could not be laid out.");
        }
        break;
    case ReportFormat::Print:
        return QStringLiteral("Printing writes no file.");
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}
