/*
 * Turns a report table into CSV bytes, passing each cell through csvField(). Rows shorter than the
 * widest one are filled with empty fields, so all records have the same number.
 */
#include "report/csv_report.h"

QString csvField(const QString& cell) {
    QString field = cell;
    if (!field.isEmpty() && QStringView(u"=+-@").contains(field.front())) {
        // The guard goes in before the quoting and so ends up inside the quotes: =a,b becomes
        // "'=a,b".
        field.prepend(u'\'');
    }
    const bool quoted = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                        field.contains(u'\r');
    if (quoted) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = u'"' + field + u'"';
    }
    return field;
}

QByteArray csvReport(const ReportTable& table) {
    QString text;
    const qsizetype columns = table.columnCount();
    for (const QStringList& row : table.rows) {
        for (qsizetype c = 0; c < columns; ++c) {
            if (c > 0) {
                text.append(u',');
            }
            text.append(csvField(row.value(c)));
        }
        text.append(QStringLiteral("\r\n"));
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}
