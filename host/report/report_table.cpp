/*
 * Holds the report data model and turns the loosely typed request of the module into it.
 * readReportRequest() accepts a request whole or not at all, so a returned table has at least one
 * row, though rows may differ in length. The other functions are small rules on texts: format
 * names, file extensions, file names and what counts as a number.
 */
#include "report/report_table.h"

#include <QRegularExpression>

qsizetype ReportTable::columnCount() const {
    qsizetype count = 0;
    for (const QStringList& row : rows) {
        count = std::max(count, row.size());
    }
    return count;
}

// The match is exact and case-sensitive; "CSV" or an empty text gives nothing.
std::optional<ReportFormat> reportFormat(const QString& text) {
    if (text == QLatin1String("xlsx")) {
        return ReportFormat::Xlsx;
    }
    if (text == QLatin1String("csv")) {
        return ReportFormat::Csv;
    }
    if (text == QLatin1String("pdf")) {
        return ReportFormat::Pdf;
    }
    if (text == QLatin1String("print")) {
        return ReportFormat::Print;
    }
    return std::nullopt;
}

QString reportExtension(ReportFormat format) {
    switch (format) {
    case ReportFormat::Xlsx:
        return QStringLiteral("xlsx");
    case ReportFormat::Csv:
        return QStringLiteral("csv");
    // Print shares the pdf extension, so each format has a usable one.
    case ReportFormat::Pdf:
    case ReportFormat::Print:
        break;
    }
    return QStringLiteral("pdf");
}

std::optional<ReportRequest> readReportRequest(const QVariant& argument) {
    if (argument.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap map = argument.toMap();
    // A missing key reads as empty text, so a request without a format is refused, while a missing
    // title or name is merely left empty.
    const auto format = reportFormat(map.value(QStringLiteral("format")).toString());
    const QVariant rows = map.value(QStringLiteral("rows"));
    if (!format || rows.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    ReportRequest request{*format, {}};
    request.table.title = map.value(QStringLiteral("title")).toString();
    request.table.name = map.value(QStringLiteral("name")).toString();
    const QVariantList list = rows.toList();
    request.table.rows.reserve(list.size());
    for (const QVariant& row : list) {
        if (row.typeId() != QMetaType::QStringList && row.typeId() != QMetaType::QVariantList) {
            return std::nullopt;
        }
        QStringList cells;
        for (const QVariant& cell : row.toList()) {
            // Numbers pass, since they convert to text; a single cell that cannot be converted
            // rejects the whole request.
            if (!cell.canConvert<QString>()) {
                return std::nullopt;
            }
            cells.append(cell.toString());
        }
        request.table.rows.append(cells);
    }
    if (request.table.rows.isEmpty()) {
        // Not even a header row.
        return std::nullopt;
    }
    return request;
}

// Characters are removed first and the ends trimmed afterwards, because a removal can expose a dot
// or blank: "/.a:b. " becomes ".ab. " and then "ab".
QString reportFileBase(const QString& name) {
    QString base;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c)) {
            continue;
        }
        base.append(c);
    }
    // No hidden file and no trailing dot or blank (Windows drops them).
    while (base.startsWith(u'.') || base.startsWith(u' ')) {
        base.remove(0, 1);
    }
    while (base.endsWith(u'.') || base.endsWith(u' ')) {
        base.chop(1);
    }
    return base.isEmpty() ? QStringLiteral("Yolvora Management-bronlar") : base;
}

bool isPlainNumber(const QString& cell) {
    // Only ASCII digits with a point count, and digits are needed on both sides of it: "1,5",
    // "+5", ".5" and "5." are not numbers. The expression is compiled once and reused.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return number.match(cell).hasMatch();
}
