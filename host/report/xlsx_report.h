#pragma once

#include "report/report_table.h"

#include <QByteArray>

#include <optional>

// The report as an XLSX workbook: one sheet named after the title, the header
// row bold and frozen, column widths fitted to the content, and the last
// column (the money column) written as numbers with a thousands format. On
// failure nothing is returned and `error` says why.
std::optional<QByteArray> xlsxReport(const ReportTable& table, QString* error);

// The title made a valid sheet name: no []:*?/\, no leading or trailing
// apostrophe, at most 31 characters; "Hisobot" when nothing is left.
QString xlsxSheetName(const QString& title);
