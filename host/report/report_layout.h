#pragma once

#include "report/report_table.h"

#include <QPageLayout>

class QPagedPaintDevice;

// The page of a printed or PDF report: A4 landscape with 12 mm margins.
QPageLayout reportPageLayout();

// Paints the report on a paged device (a PDF writer or a printer) whose page
// layout is set: the title on the first page, the table with its header row
// repeated on every page, long cells wrapped, and "page / pages" at the foot
// of every page. False when the device cannot be painted on or refuses a
// new page.
bool paintReport(QPagedPaintDevice& device, const ReportTable& table);

// The font the report is set in: DejaVu Sans, which carries Latin with o‘
// and g‘ (U+2018) and Cyrillic.
QString reportFontFamily();
