#pragma once

#include "report/report_table.h"

#include <QByteArray>

// The report as CSV (RFC 4180): UTF-8 with a byte-order mark so spreadsheet
// programs read Cyrillic and o‘ right, CRLF after every record, a field
// quoted when it holds a comma, a quote or a line break. A cell that begins
// with "=", "+", "-" or "@" gets a leading "'" so a spreadsheet shows it as
// text instead of running it as a formula (a guest's name is outside input).
QByteArray csvReport(const ReportTable& table);

// One field as written, quoting and guard included.
QString csvField(const QString& cell);
