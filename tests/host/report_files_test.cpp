// The report files the host writes, read back the way other programs read
// them: the XLSX unzipped and its sheet XML parsed, the CSV byte for byte, the
// PDF through pdfinfo and pdftotext (poppler-utils).
#include "report/csv_report.h"
#include "report/report_file.h"
#include "report/xlsx_report.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// Writes sample tables through writeReportFile as XLSX, CSV and PDF, then reads the results back
// with unzip, poppler or raw bytes, and also calls the sheet name, CSV field, request and file
// base functions directly. The XML helpers turn the unzipped parts into cells, strings and
// formats, which the XLSX test joins by index: a cell points into the shared strings for its text
// and into the formats for its look. One temporary folder serves the file tests, so each uses file
// names of its own. The order of these eight headings fixes the columns A to H that the tests
// name.
const QStringList kHeader = {u"Sana va vaqt"_s, u"Choyxona"_s, u"Xona"_s,  u"Krug"_s,
                             u"Mehmonlar"_s,    u"Taomlar"_s,  u"Holat"_s, u"Summa (so‘m)"_s};

// Row 0 is the header, so the three records land on sheet rows 2 to 4. References such as C4 (the
// formula-looking text) and H2 (1250000) depend on this order; inserting a row or column here
// means changing them too.
ReportTable sampleTable() {
    ReportTable table;
    table.title = u"Yolvora · Bronlar hisoboti"_s;
    table.name = u"Yolvora Management-bronlar"_s;
    table.rows = {kHeader,
                  {u"12-dek · 18:00"_s, u"Bahor"_s, u"Ko‘k xona"_s, u""_s, u"12"_s,
                   u"Osh ×2, choy"_s, u"Tasdiqlangan"_s, u"1250000"_s},
                  {u"11-dek · 12:30"_s, u"Bahor"_s, u"Зал «Восток»"_s, u"Oila"_s, u"4"_s, u""_s,
                   u"Kutilmoqda"_s, u"150000"_s},
                  {u"—"_s, u"Bahor"_s, u"=HYPERLINK(\"http://x\")"_s, u""_s, u""_s, u""_s,
                   u"Bekor qilingan"_s, u"0"_s}};
    return table;
}

// Runs a program and hands back its standard output; empty and a failed
// test when it does not end well within the deadline.
QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started, so a tool that is
    // not installed ends up here with the same message as one that hangs for 60 seconds.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // The second wait lets the killed process end before QProcess is destroyed.
        process.waitForFinished(5000);
        // qFail records the failure but does not leave the calling test, which goes on with the
        // empty result.
        QTest::qFail(qPrintable(program + u" did not finish"_s), __FILE__, __LINE__);
        return {};
    }
    // A non-zero exit code is no failure by itself; a caller that cares has to pass exitCode. It
    // stays untouched when the program did not finish, so it should start at a value that cannot
    // pass for success.
    if (exitCode != nullptr) {
        *exitCode = process.exitCode();
    }
    return process.readAllStandardOutput();
}

// With -p, unzip writes only the entry's content to standard output. The exit code is not looked
// at, so an entry that is not there shows up as empty or unparsable XML in the checks that follow.
QByteArray unzipEntry(const QString& archive, const QString& entry) {
    return run(u"unzip"_s, {u"-p"_s, archive, entry});
}

// A cell of the sheet: its type attribute, style index and value.
struct SheetCell {
    // "s" means that the value is an index into the shared strings; an empty type or "n" means
    // that the value is the number itself.
    QString type;
    // Index into the list returned by cellFormats. A cell without a style attribute gets 0, the
    // first format.
    int style = 0;
    QString value;
};

// Maps references such as "H2" to cells. The reference is remembered at the c element and used
// again when its v child arrives; a cell without v keeps an empty value. The loop also ends on
// malformed XML, with the cells read so far.
QHash<QString, SheetCell> sheetCells(const QByteArray& xml) {
    QHash<QString, SheetCell> cells;
    QXmlStreamReader reader(xml);
    QString ref;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == "c"_L1) {
            ref = reader.attributes().value("r"_L1).toString();
            cells[ref] = {reader.attributes().value("t"_L1).toString(),
                          reader.attributes().value("s"_L1).toInt(),
                          {}};
        } else if (reader.isStartElement() && reader.name() == "v"_L1) {
            // readElementText moves the reader on to the closing tag, so the next readNext
            // continues after the value.
            cells[ref].value = reader.readElementText();
        }
    }
    return cells;
}

// The position in the returned list is the index that cells of type "s" refer to, so even an empty
// si must add an entry.
QStringList sharedStrings(const QByteArray& xml) {
    QStringList strings;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == "si"_L1) {
            strings.append(QString());
        } else if (reader.isStartElement() && reader.name() == "t"_L1) {
            // One si may hold several t elements when its text is split into runs, as in "Zal "
            // and "Sharq"; they are joined into one string, so the count still follows si and not
            // t.
            strings.last() += reader.readElementText();
        }
    }
    return strings;
}

// The cell formats of styles.xml: number format id and whether the font is bold.
struct CellFormat {
    int numberFormat = 0;
    bool bold = false;
};

// Relies on the order of styles.xml, where fonts come before cellXfs: by the time an xf is read,
// fontBold is complete and fontId can be looked up in it. Formats with their own code go into
// customFormats, which must not be null.
QList<CellFormat> cellFormats(const QByteArray& xml, QHash<int, QString>* customFormats) {
    QList<bool> fontBold;
    QList<CellFormat> formats;
    QXmlStreamReader reader(xml);
    QString section;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) {
            continue;
        }
        const auto name = reader.name();
        if (name == "fonts"_L1 || name == "cellXfs"_L1 || name == "cellStyleXfs"_L1) {
            // cellStyleXfs is tracked although nothing is read from it: it holds xf elements too,
            // and counting them would shift every index that the cells use. The section stays set
            // until the next of these three, so a font inside a later part, such as the
            // differential formats, is not taken for one of the fonts.
            section = name.toString();
        } else if (name == "numFmt"_L1) {
            customFormats->insert(reader.attributes().value("numFmtId"_L1).toInt(),
                                  reader.attributes().value("formatCode"_L1).toString());
        } else if (section == "fonts"_L1 && name == "font"_L1) {
            fontBold.append(false);
        } else if (section == "fonts"_L1 && name == "b"_L1) {
            // A b element comes inside its font, so it applies to the entry appended last.
            fontBold.last() = true;
        } else if (section == "cellXfs"_L1 && name == "xf"_L1) {
            // value() gives false for a fontId outside the list, so such a format counts as not
            // bold.
            const int font = reader.attributes().value("fontId"_L1).toInt();
            formats.append(
                {reader.attributes().value("numFmtId"_L1).toInt(), fontBold.value(font)});
        }
    }
    return formats;
}

// The page is given as both first and last, which limits the text to that one page, counted from
// 1. The "-" sends it to standard output, and -layout keeps the cells of a row side by side.
QString pdfText(const QString& file, int page) {
    const QString number = QString::number(page);
    return QString::fromUtf8(
        run(u"pdftotext"_s, {u"-f"_s, number, u"-l"_s, number, u"-layout"_s, file, u"-"_s}));
}

} // namespace

class ReportFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

private Q_SLOTS:
    // Setting KEEP_REPORTS to any value, even an empty one, keeps the folder and prints its path,
    // so that the reports can be opened by hand. Otherwise the folder goes away with m_folder.
    void cleanupTestCase() {
        if (qEnvironmentVariableIsSet("KEEP_REPORTS")) {
            m_folder.setAutoRemove(false);
            qInfo() << m_folder.path();
        }
    }

    void xlsxReadsBackWithTypesAndFormats() {
        const QString path = m_folder.filePath(u"report.xlsx"_s);
        QVERIFY(writeReportFile(ReportFormat::Xlsx, sampleTable(), path).ok());
        // The -1 survives if unzip does not finish, so the comparison with 0 fails then as well.
        int tested = -1;
        run(u"unzip"_s, {u"-tq"_s, path}, &tested);
        QCOMPARE(tested, 0);

        const QByteArray workbook = unzipEntry(path, u"xl/workbook.xml"_s);
        QVERIFY2(QString::fromUtf8(workbook).contains(u"name=\"Yolvora · Bronlar hisoboti\""_s),
                 workbook.constData());
        const QString sheet = QString::fromUtf8(unzipEntry(path, u"xl/worksheets/sheet1.xml"_s));
        const auto cells = sheetCells(sheet.toUtf8());
        const QStringList strings = sharedStrings(unzipEntry(path, u"xl/sharedStrings.xml"_s));
        QHash<int, QString> custom;
        const QList<CellFormat> formats =
            cellFormats(unzipEntry(path, u"xl/styles.xml"_s), &custom);

        // Texts as texts, the formula-looking one included (never run).
        const auto text = [&](const QString& ref) {
            // A missing cell comes back with an empty type and so reads as "<not text>", as does a
            // numeric cell. That makes a text stored as a number fail the comparison even when its
            // digits are right.
            const SheetCell cell = cells.value(ref);
            return cell.type == "s"_L1 ? strings.value(cell.value.toInt()) : u"<not text>"_s;
        };
        QCOMPARE(text(u"A1"_s), kHeader[0]);
        QCOMPARE(text(u"H1"_s), u"Summa (so‘m)"_s);
        QCOMPARE(text(u"C2"_s), u"Ko‘k xona"_s);
        QCOMPARE(text(u"C3"_s), u"Зал «Восток»"_s);
        QCOMPARE(text(u"C4"_s), u"=HYPERLINK(\"http://x\")"_s);
        // A formula would be stored in an f element; without one, C4 is plain text for a
        // spreadsheet program.
        QVERIFY(!sheet.contains(u"<f>"_s));
        // The guests stay text; the sums are numbers with the thousands format.
        QCOMPARE(text(u"E2"_s), u"12"_s);
        for (const auto& [ref, value] :
             {std::pair{u"H2"_s, u"1250000"_s}, std::pair{u"H3"_s, u"150000"_s},
              std::pair{u"H4"_s, u"0"_s}}) {
            const SheetCell cell = cells.value(ref);
            // In sheet XML a cell without a type attribute is a number, so both spellings are
            // accepted.
            QVERIFY2(cell.type.isEmpty() || cell.type == "n"_L1, qPrintable(ref));
            QCOMPARE(cell.value, value);
            // Two steps lead to the format: the cell's style picks an entry of formats, and that
            // entry's id is either built in or explained in custom. The writer may choose either
            // way.
            const int id = formats.value(cell.style).numberFormat;
            // 3 is the built-in "#,##0".
            QVERIFY2(id == 3 || custom.value(id) == "#,##0"_L1, qPrintable(ref));
        }
        // The header row bold, the body not.
        for (const QString& ref : {u"A1"_s, u"D1"_s, u"H1"_s}) {
            QVERIFY2(formats.value(cells.value(ref).style).bold, qPrintable(ref));
        }
        QVERIFY(!formats.value(cells.value(u"B2"_s).style).bold);
        // The first row frozen.
        QVERIFY2(
            sheet.contains(QRegularExpression(u"<pane[^>]*ySplit=\"1\"[^>]*state=\"frozen\""_s)),
            qPrintable(sheet));
        // Widths fitted: the long header's column wider than the short one's.
        QRegularExpression col(u"<col min=\"(\\d+)\" max=\"\\d+\" width=\"([0-9.]+)\""_s);
        QHash<int, double> widths;
        for (auto it = col.globalMatch(sheet); it.hasNext();) {
            const auto m = it.next();
            widths[m.captured(1).toInt()] = m.captured(2).toDouble();
        }
        QCOMPARE(widths.size(), 8);
        QVERIFY(widths[1] >= kHeader[0].size());     // "Sana va vaqt"
        // Column 3 has to fit the 22 characters of the formula-looking text, while the longest
        // text in column 4 has 4.
        QVERIFY(widths[3] > widths[4]);              // "=HYPERLINK(...)" against "Krug"/"Oila"
        QVERIFY(widths[8] >= u"1,250,000"_s.size()); // the grouped sum
    }

    void xlsxSheetNames_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("as given") << u"Yolvora · Bronlar hisoboti"_s
                                  << u"Yolvora · Bronlar hisoboti"_s;
        // The brackets, colon, slash, asterisk, question mark and backslash are dropped, not
        // replaced, so "1/2" becomes "12".
        QTest::newRow("forbidden characters") << u"[Hisobot]: 1/2*?\\"_s << u"Hisobot 12"_s;
        // The cut comes after exactly 31 characters, here in the middle of the sentence and
        // without its last letter "м".
        QTest::newRow("longer than 31")
            << u"Yolvora · Отчёт по бронированиям за год"_s << u"Yolvora · Отчёт по бронирования"_s;
        QTest::newRow("apostrophes at the ends") << u"'Hisobot'"_s << u"Hisobot"_s;
        // A title made only of forbidden characters leaves an empty name, and the fallback
        // "Hisobot" is used.
        QTest::newRow("nothing left") << u"[]"_s << u"Hisobot"_s;
    }
    void xlsxSheetNames() {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(xlsxSheetName(title), name);
        // Spreadsheet programs refuse sheet names longer than 31 characters, so the limit is
        // checked for each row and not just for the long title.
        QVERIFY(xlsxSheetName(title).size() <= 31);
    }

    void csvFields_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << u"Bahor"_s << u"Bahor"_s;
        QTest::newRow("comma") << u"Osh, choy"_s << u"\"Osh, choy\""_s;
        QTest::newRow("quote") << u"Zal \"Sharq\""_s << u"\"Zal \"\"Sharq\"\"\""_s;
        QTest::newRow("line break") << u"a\nb"_s << u"\"a\nb\""_s;
        // A leading =, +, - or @ can make a spreadsheet run the field as a formula; the apostrophe
        // in front turns it into text. Phone numbers and negative numbers get it as well.
        QTest::newRow("formula") << u"=1+2"_s << u"'=1+2"_s;
        QTest::newRow("plus") << u"+998901234567"_s << u"'+998901234567"_s;
        QTest::newRow("minus") << u"-5"_s << u"'-5"_s;
        QTest::newRow("at") << u"@SUM(A1)"_s << u"'@SUM(A1)"_s;
        // The apostrophe goes in before the quoting, so it ends up inside the quotes:
        // =HYPERLINK("x","y") becomes '=HYPERLINK("x","y"), then its quotes are doubled and the
        // whole is wrapped because of the comma and quotes.
        QTest::newRow("formula with comma")
            << u"=HYPERLINK(\"x\",\"y\")"_s << u"\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""_s;
        // Only the first character counts, so dates such as 12-dek stay as they are.
        QTest::newRow("dash inside") << u"12-dek"_s << u"12-dek"_s;
        QTest::newRow("empty") << u""_s << u""_s;
    }
    void csvFields() {
        QFETCH(QString, cell);
        QFETCH(QString, field);
        QCOMPARE(csvField(cell), field);
    }

    void csvFileBytes() {
        const QString path = m_folder.filePath(u"report.csv"_s);
        ReportTable table;
        // The last row has one cell against two in the header; the expected bytes show it filled
        // up with an empty field, which gives the trailing comma.
        table.rows = {
            {u"Xona"_s, u"Summa (so‘m)"_s}, {u"Зал, «Восток»"_s, u"150000"_s}, {u"=cmd"_s}};
        QVERIFY(writeReportFile(ReportFormat::Csv, table, path).ok());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The UTF-8 byte order mark is joined on after toUtf8 has run on the text, so its three
        // bytes are not encoded a second time. Each line, the last one included, ends in CRLF.
        const QByteArray expected = "\xEF\xBB\xBF" + u"Xona,Summa (so‘m)\r\n"
                                                     u"\"Зал, «Восток»\",150000\r\n"
                                                     u"'=cmd,\r\n"_s.toUtf8();
        QCOMPARE(file.readAll(), expected);
    }

    void pdfRepeatsTheHeaderAndNumbersThePages() {
        ReportTable table = sampleTable();
        // With the three sample records this makes 153 rows below the header, enough to need at
        // least three pages. The numbers 0 to 149 make each added row recognisable in the
        // extracted text.
        for (int i = 0; i < 150; ++i) {
            table.rows.append({u"Kun %1"_s.arg(i), u"Bahor"_s, u"Xona"_s, u""_s, u"2"_s,
                               u"Lag‘mon, кофе"_s, u"Tasdiqlangan"_s, QString::number(1000 * i)});
        }
        const QString path = m_folder.filePath(u"report.pdf"_s);
        QVERIFY(writeReportFile(ReportFormat::Pdf, table, path).ok());
        const QString info = QString::fromUtf8(run(u"pdfinfo"_s, {path}));
        const auto pages = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info);
        QVERIFY2(pages.hasMatch(), qPrintable(info));
        const int count = pages.captured(1).toInt();
        QVERIFY2(count >= 3, qPrintable(info));
        // A4 across: 842 x 595 points.
        QVERIFY2(info.contains(
                     QRegularExpression(u"Page size:\\s+(841\\.\\d+|842) x 595(\\.\\d+)? pts"_s)),
                 qPrintable(info));

        const QString first = pdfText(path, 1);
        QVERIFY2(first.contains(u"Yolvora · Bronlar hisoboti"_s), qPrintable(first));
        QVERIFY2(first.contains(u"Ko‘k xona"_s), qPrintable(first));
        QVERIFY2(first.contains(u"Зал «Восток»"_s), qPrintable(first));
        QString all;
        for (int page = 1; page <= count; ++page) {
            const QString text = pdfText(path, page);
            QVERIFY2(text.contains(u"Sana va vaqt"_s), qPrintable(u"page %1: "_s.arg(page) + text));
            QVERIFY2(text.contains(u"Summa (so‘m)"_s), qPrintable(u"page %1"_s.arg(page)));
            // The word boundaries keep "2 / 6" from being found inside "12 / 6"; the spaces around
            // the slash may vary.
            QVERIFY2(
                text.contains(QRegularExpression(u"\\b%1\\s*/\\s*%2\\b"_s.arg(page).arg(count))),
                qPrintable(u"page %1"_s.arg(page)));
            if (page > 1) {
                // The title belongs to the first page only, unlike the header row.
                QVERIFY(!text.contains(u"Bronlar hisoboti"_s));
            }
            all += text;
        }
        // Every row once, in order, none lost at a page break.
        qsizetype at = 0;
        for (int i = 0; i < 150; ++i) {
            // The search starts at the previous hit, so a row out of order is not found and gives
            // -1, which fails the check below. The boundary after the number keeps "Kun 1" from
            // matching "Kun 10".
            const qsizetype found = all.indexOf(QRegularExpression(u"Kun %1\\b"_s.arg(i)), at);
            QVERIFY2(found > at, qPrintable(u"Kun %1"_s.arg(i)));
            at = found;
        }
        // The loop above would not notice a row printed twice, so one row is counted over the
        // whole text.
        QCOMPARE(all.count(QRegularExpression(u"Kun 42\\b"_s)), 1);
        QVERIFY(all.contains(u"Lag‘mon, кофе"_s));
    }

    void headerOnlyTableIsStillAFile() {
        ReportTable table;
        table.title = u"Yolvora · Bronlar hisoboti"_s;
        table.rows = {kHeader};
        for (const auto format : {ReportFormat::Xlsx, ReportFormat::Csv, ReportFormat::Pdf}) {
            const QString path = m_folder.filePath(u"empty."_s + reportExtension(format));
            QVERIFY(writeReportFile(format, table, path).ok());
            QVERIFY(QFileInfo(path).size() > 0);
        }
        const QString onlyPage = pdfText(m_folder.filePath(u"empty.pdf"_s), 1);
        QVERIFY(onlyPage.contains(u"Summa (so‘m)"_s));
        // Even without records there is one page, numbered 1 / 1.
        QVERIFY(onlyPage.contains(QRegularExpression(u"\\b1\\s*/\\s*1\\b"_s)));
    }

    void anUnwritablePlaceLeavesNothing() {
        // A folder that cannot exist: its parent is a file (root may write anywhere else).
        const QString blocker = m_folder.filePath(u"blocker"_s);
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        for (const auto format : {ReportFormat::Xlsx, ReportFormat::Csv, ReportFormat::Pdf}) {
            // The path treats the plain file as a folder, as in "blocker/report.csv", so opening
            // it fails for any user.
            const QString path = blocker + u"/report."_s + reportExtension(format);
            const ReportWriteResult result = writeReportFile(format, sampleTable(), path);
            QVERIFY2(!result.ok(), qPrintable(path));
            QVERIFY(!result.detail.isEmpty());
            QVERIFY(!QFileInfo::exists(path));
        }
        // The file in the way must stay as it was, with its 0 bytes.
        QCOMPARE(QFileInfo(blocker).size(), 0);
        // Files of other tests may be in the shared folder, so only names containing "blocker"
        // count as leftovers. Hidden files are listed too, as a temporary may be one.
        QStringList left = QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(u"blocker"_s);
        for (const QString& name : left) {
            QVERIFY2(!name.contains(u"blocker"_s), qPrintable(name));
        }
    }

    void aWriteReplacesTheOldFileAndLeavesNoTemporary() {
        const QString path = m_folder.filePath(u"kept.csv"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QVERIFY(writeReportFile(ReportFormat::Csv, sampleTable(), path).ok());
        // The old content has 3 bytes, so a larger size shows that it was replaced.
        QVERIFY(QFileInfo(path).size() > 3);
        // The pattern also matches names that continue after "kept.csv", so a temporary named
        // after the target would raise the count above 1.
        QCOMPARE(
            QDir(m_folder.path()).entryList({u"kept.csv*"_s}, QDir::Files | QDir::Hidden).size(),
            1);
    }

    void requests_data() {
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("valid");
        // One row is a QStringList and the other a QVariantList on purpose: both forms have to be
        // read into the same table.
        const QVariantList rows{QStringList{u"A"_s, u"B"_s}, QVariantList{u"1"_s, u"2"_s}};
        QTest::newRow("csv") << QVariant(QVariantMap{{u"format"_s, u"csv"_s}, {u"rows"_s, rows}})
                             << true;
        QTest::newRow("print") << QVariant(
                                      QVariantMap{{u"format"_s, u"print"_s}, {u"rows"_s, rows}})
                               << true;
        QTest::newRow("unknown format")
            << QVariant(QVariantMap{{u"format"_s, u"exe"_s}, {u"rows"_s, rows}}) << false;
        QTest::newRow("rows not a list")
            << QVariant(QVariantMap{{u"format"_s, u"csv"_s}, {u"rows"_s, u"A,B"_s}}) << false;
        // The outer value is a list here but its element is a bare text, so each row needs a check
        // of its own.
        QTest::newRow("a row not a list")
            << QVariant(QVariantMap{{u"format"_s, u"csv"_s}, {u"rows"_s, QVariantList{u"A"_s}}})
            << false;
        QTest::newRow("no rows") << QVariant(QVariantMap{{u"format"_s, u"csv"_s},
                                                         {u"rows"_s, QVariantList{}}})
                                 << false;
        QTest::newRow("not a record") << QVariant(u"csv"_s) << false;
    }
    void requests() {
        QFETCH(QVariant, argument);
        QFETCH(bool, valid);
        const auto request = readReportRequest(argument);
        QCOMPARE(request.has_value(), valid);
        // A failed QCOMPARE returns from the test, so at this point valid also means that the
        // request holds a value and can be dereferenced.
        if (valid) {
            QCOMPARE(request->table.rows, (QList<QStringList>{{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}}));
        }
    }

    void fileBases_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::newRow("as sent") << u"Yolvora Management-bronlar"_s
                                 << u"Yolvora Management-bronlar"_s;
        // Dots and slashes are removed, so the name cannot lead out of the target folder:
        // "../../etc/passwd" becomes "etcpasswd".
        QTest::newRow("a path") << u"../../etc/passwd"_s << u"etcpasswd"_s;
        QTest::newRow("a drive") << u"C:\\Windows\\x"_s << u"CWindowsx"_s;
        QTest::newRow("nothing") << u""_s << u"Yolvora Management-bronlar"_s;
        // Nothing is left of "..", so the default name is used just as for an empty one.
        QTest::newRow("only dots") << u".."_s << u"Yolvora Management-bronlar"_s;
    }
    void fileBases() {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QCOMPARE(reportFileBase(name), base);
    }
};

// QTEST_MAIN creates a QGuiApplication when Qt GUI is in use, which Qt's font handling needs; the
// guiless variant would not provide it.
QTEST_MAIN(ReportFilesTest)
#include "report_files_test.moc"
