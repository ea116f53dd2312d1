/*
 * Builds an XLSX workbook with libxlsxwriter and returns its bytes. The library writes to a file,
 * so xlsxReport() works in a temporary folder, closes the workbook there and reads the result
 * back. The first row becomes a bold, frozen header, and plain numbers in the last column are
 * stored as numbers, all other cells as text. Column widths are collected while the cells are
 * written and set at the end.
 */
#include "report/xlsx_report.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>

namespace {

// Excel keeps at most this many characters in a cell.
constexpr qsizetype kMaximumCell = 32767;
constexpr double kMinimumWidth = 8;
constexpr double kMaximumWidth = 60;

// The width, in characters, a money cell takes once grouped.
qsizetype groupedLength(const QString& number) {
    const qsizetype point = number.indexOf(u'.');
    // Counts the digits before the point, without the sign, and adds one separator for each full
    // group of three after the first digit: "-1234567.50" has 7 digits, gets 2 separators and
    // grows from 11 to 13 characters.
    const qsizetype digits =
        (point < 0 ? number.size() : point) - (number.startsWith(u'-') ? 1 : 0);
    return number.size() + std::max<qsizetype>(0, (digits - 1) / 3);
}

// One fraction in the column is enough to show two decimals in all of its numbers, so that they
// line up. The heading is skipped.
bool allWhole(const QList<QStringList>& rows, qsizetype column) {
    for (qsizetype r = 1; r < rows.size(); ++r) {
        if (rows[r].value(column).contains(u'.')) {
            return false;
        }
    }
    return true;
}

} // namespace

QString xlsxSheetName(const QString& title) {
    QString name;
    for (const QChar c : title) {
        if (!QStringView(u"[]:*?/\\").contains(c) && c.category() != QChar::Other_Control) {
            name.append(c);
        }
    }
    name = name.trimmed();
    // Excel allows 31 characters in a sheet name. The cut can leave a blank at the end, hence the
    // second trim.
    if (name.size() > 31) {
        name.truncate(31);
        // Never split a surrogate pair.
        if (name.back().isHighSurrogate()) {
            name.chop(1);
        }
        name = name.trimmed();
    }
    // Excel refuses a sheet name that begins or ends with an apostrophe.
    while (name.startsWith(u'\'')) {
        name.remove(0, 1);
    }
    while (name.endsWith(u'\'')) {
        name.chop(1);
    }
    return name.isEmpty() ? QStringLiteral("Hisobot") : name;
}

// On failure nothing is returned and the reason is written to `error`, which must not be null.
std::optional<QByteArray> xlsxReport(const ReportTable& table, QString* error) {
    QTemporaryDir work;
    if (!work.isValid()) {
        *error = work.errorString();
        return std::nullopt;
    }
    const QByteArray path = QFile::encodeName(work.filePath(QStringLiteral("report.xlsx")));
    const QByteArray tmpdir = QFile::encodeName(work.path());
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    if (workbook == nullptr) {
        *error = QStringLiteral("The workbook could not be created.");
        return std::nullopt;
    }
    const QByteArray sheetName = xlsxSheetName(table.title).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.constData());
    if (sheet == nullptr) {
        // When the library refuses the name, a null name makes it choose its default one.
        sheet = workbook_add_worksheet(workbook, nullptr);
    }
    lxw_format* header = workbook_add_format(workbook);
    format_set_bold(header);
    const qsizetype columns = table.columnCount();
    const qsizetype moneyColumn = columns - 1;
    lxw_format* money = workbook_add_format(workbook);
    format_set_num_format(money, allWhole(table.rows, moneyColumn) ? "#,##0" : "#,##0.00");

    QList<qsizetype> widths(columns, 0);
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QStringList& row = table.rows[r];
        for (qsizetype c = 0; c < columns; ++c) {
            // The library rejects a longer string and would leave the cell empty; cutting it keeps
            // the beginning.
            const QString cell = row.value(c).left(kMaximumCell);
            const auto rowIndex = static_cast<lxw_row_t>(r);
            const auto colIndex = static_cast<lxw_col_t>(c);
            if (r > 0 && c == moneyColumn && isPlainNumber(cell)) {
                // Stored as a number, the cell can be summed, and the format adds the grouping.
                worksheet_write_number(sheet, rowIndex, colIndex, cell.toDouble(), money);
                widths[c] = std::max(widths[c], groupedLength(cell));
                continue;
            }
            const QByteArray text = cell.toUtf8();
            worksheet_write_string(sheet, rowIndex, colIndex, text.constData(),
                                   r == 0 ? header : nullptr);
            // The longest line of the cell; the bold header a little wider.
            qsizetype longest = 0;
            for (const QString& line : cell.split(u'\n')) {
                longest = std::max(longest, line.size());
            }
            // A heading of 16 characters counts as 16 + 2 + 1 = 19.
            widths[c] = std::max(widths[c], r == 0 ? longest + longest / 8 + 1 : longest);
        }
    }
    for (qsizetype c = 0; c < columns; ++c) {
        // Two characters of margin, then the limits: 13 gives 15, 3 gives the minimum of 8, and
        // 100 gives the maximum of 60.
        const double width =
            std::clamp(static_cast<double>(widths[c]) + 2, kMinimumWidth, kMaximumWidth);
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                             nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    // Closing writes the file and frees the workbook with its sheets and formats, so none of those
    // pointers may be used after this.
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(closed));
        return std::nullopt;
    }
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    // The bytes are read into memory before the temporary folder is deleted on return; `file` is
    // declared after `work`, so it is closed first.
    return file.readAll();
}
