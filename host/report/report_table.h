#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// A report the application module hands to the host: a title, the base of
// the file name and the rows, the first row the column headings.
struct ReportTable {
    QString title;
    QString name;
    QList<QStringList> rows;

    // The widest row's number of cells.
    qsizetype columnCount() const;
};

// The formats a report is written in, and printing.
enum class ReportFormat { Xlsx, Csv, Pdf, Print };

std::optional<ReportFormat> reportFormat(const QString& text);
// The file name extension of a written format, without the dot.
QString reportExtension(ReportFormat format);

// Reads the companion's "report" argument: "format", "title", "name" and
// "rows" (a list of lists of texts). Nothing when the argument is not of that
// shape.
struct ReportRequest {
    ReportFormat format;
    ReportTable table;
};
std::optional<ReportRequest> readReportRequest(const QVariant& argument);

// The base of the suggested file name: the given name with every character a
// file name cannot hold removed, or "Yolvora Management-bronlar" when nothing
// is left.
QString reportFileBase(const QString& name);

// Whether a cell is a plain decimal number ("150000", "-12.5").
bool isPlainNumber(const QString& cell);
