/*
 * Drives the native side of the companion channel through the same invoke() call its users make:
 * hashing and checking a local password, and exporting or printing a report. Each test builds a
 * handler and a channel over it, sends a method name with a QVariant argument, and waits for the
 * answer or the exception. Report calls open a modal dialog, so a callback that answers it has to
 * be armed before the call is made. The files that come out are then read back from a temporary
 * folder, the printed one with the Poppler tools pdfinfo and pdftotext.
 */
#include "companion_handler.h"
#include "core/companion.h"
#include "modal_answer.h"
#include "report/csv_report.h"
#include "task_wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// For calls that are expected to succeed: a failed call leaves awaitResult() as an exception, and
// nothing here catches it.
QVariant invoke(CompanionChannel& channel, const char* method, const QVariant& argument) {
    return awaitResult(channel.invoke(QString::fromLatin1(method), argument));
}

// The record is a QVariant rather than a string so that a test can also pass a missing record or
// one that is not a record.
QVariantMap verifyArgument(const QString& password, const QVariant& record) {
    return {{QStringLiteral("password"), password}, {QStringLiteral("record"), record}};
}

// The first row holds the headings. The cell =Bahor starts with the sign that opens a formula in a
// spreadsheet, and the text has letters outside ASCII, so both must come through an export
// unharmed.
const QList<QStringList> kReportRows = {
    {QStringLiteral("Sana va vaqt"), QStringLiteral("Choyxona"), QStringLiteral("Summa (so‘m)")},
    {QStringLiteral("12-dek · 18:00"), QStringLiteral("=Bahor"), QStringLiteral("150000")}};

// Each row is appended as one QVariant holding a QStringList, so the rows list has one element per
// row, here two, and not one per cell.
QVariantMap reportArgument(const QString& format) {
    QVariantList rows;
    for (const QStringList& row : kReportRows) {
        rows.append(row);
    }
    return {{QStringLiteral("format"), format},
            {QStringLiteral("title"), QStringLiteral("Yolvora · Bronlar hisoboti")},
            {QStringLiteral("name"), QStringLiteral("Yolvora Management-bronlar")},
            {QStringLiteral("rows"), rows}};
}

// How a report call ended: ok, or the native side's message.
struct ReportOutcome {
    bool ok = false;
    QString message;
};

// Turns the ways a report call can end into a value the tests can compare, so that a failed call
// does not end the test by exception. The message of a CompanionError is kept as it is, because an
// empty one has a meaning of its own: the user cancelled.
ReportOutcome report(CompanionChannel& channel, const QString& format) {
    auto outcome = waitForOutcome(channel.invoke(QStringLiteral("report"), reportArgument(format)));
    if (!outcome.failure) {
        return {true, {}};
    }
    try {
        std::rethrow_exception(outcome.failure);
    } catch (const CompanionError& error) {
        return {false, error.message()};
    } catch (...) {
        // A marker text, not an empty one: an unexpected exception would otherwise look like a
        // cancelled dialog to the tests that compare the message with an empty string.
        return {false, QStringLiteral("<not a native failure>")};
    }
}

} // namespace

class CompanionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Makes a record from a password and checks it back. The apostrophes in the password are not
    // ASCII, so the text must be encoded the same way for hashing and for checking.
    void localPasswordRecord() {
        CompanionHandler handler;
        auto channel = makeCompanionChannel(&handler);
        const QString password = QStringLiteral("to‘g‘ri-parol-1");
        const QVariant record = invoke(*channel, companion::kHashLocal, password);
        QCOMPARE(record.typeId(), QMetaType::QString);
        // An opaque record that does not hold the password.
        QVERIFY(!record.toString().contains(password));
        QVERIFY(record.toString().startsWith(QLatin1String("$argon2id$")));

        QCOMPARE(invoke(*channel, companion::kVerifyLocal, verifyArgument(password, record)),
                 QVariant(true));
        // A password that differs in its last character, a missing record and a text that is no
        // record give the plain answer false; none of them is reported as an exception.
        QCOMPARE(invoke(*channel, companion::kVerifyLocal,
                        verifyArgument(QStringLiteral("to‘g‘ri-parol-2"), record)),
                 QVariant(false));
        QCOMPARE(invoke(*channel, companion::kVerifyLocal, verifyArgument(password, QVariant())),
                 QVariant(false));
        QCOMPARE(invoke(*channel, companion::kVerifyLocal,
                        verifyArgument(password, QStringLiteral("not a record"))),
                 QVariant(false));
    }

    // The lengths 9 and 129 lie one step outside the accepted range of 10 to 128 characters;
    // acceptedBoundsAndPermission() covers the two ends themselves.
    void refusals_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::newRow("password of 9 characters")
            << "hashLocal" << QVariant(QStringLiteral("123456789"));
        QTest::newRow("password of 129 characters") << "hashLocal" << QVariant(QString(129, u'a'));
        // Written out, this number has 13 digits, a length that would be accepted. Its refusal
        // therefore comes from the type of the argument.
        QTest::newRow("password that is not text")
            << "hashLocal" << QVariant(qlonglong(1234567890123));
        QTest::newRow("report without rows") << "report" << QVariant(QVariantMap{});
        QTest::newRow("unknown method") << "format-disk" << QVariant();
    }
    void refusals() {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        CompanionHandler handler;
        auto channel = makeCompanionChannel(&handler);
        // invoke() itself may return normally; the refusal is looked for once the result is
        // awaited.
        QVERIFY_THROWS_EXCEPTION(CompanionError, awaitResult(channel->invoke(method, argument)));
    }

    void acceptedBoundsAndPermission() {
        CompanionHandler handler;
        auto channel = makeCompanionChannel(&handler);
        QCOMPARE(invoke(*channel, companion::kHashLocal, QString(10, u'x')).typeId(),
                 QMetaType::QString);
        QCOMPARE(invoke(*channel, companion::kHashLocal, QString(128, u'x')).typeId(),
                 QMetaType::QString);
        // The answer to this call is an empty QVariant, which is still a normal answer and not a
        // failure.
        QCOMPARE(invoke(*channel, companion::kNotificationPermission, QVariant()), QVariant());
    }

    // The second call is made before the first is awaited, so both are open at once. Checking each
    // password against its own record, and the first against the second's record, would show
    // answers that had been swapped or mixed up.
    void overlappingCallsGetTheirOwnAnswers() {
        CompanionHandler handler;
        auto channel = makeCompanionChannel(&handler);
        const QString a = QStringLiteral("birinchi-parol");
        const QString b = QStringLiteral("ikkinchi-parol");
        auto first = channel->invoke(QStringLiteral("hashLocal"), a);
        auto second = channel->invoke(QStringLiteral("hashLocal"), b);
        const QString recordA = awaitResult(std::move(first)).toString();
        const QString recordB = awaitResult(std::move(second)).toString();
        QCOMPARE(invoke(*channel, companion::kVerifyLocal, verifyArgument(a, recordA)),
                 QVariant(true));
        QCOMPARE(invoke(*channel, companion::kVerifyLocal, verifyArgument(b, recordB)),
                 QVariant(true));
        QCOMPARE(invoke(*channel, companion::kVerifyLocal, verifyArgument(a, recordB)),
                 QVariant(false));
    }

    void reportSavedWhereTheUserChooses_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("start");
        // The expected CSV comes from csvReport() with the same rows, so this row compares the
        // channel's file with the report code's output. The other two formats are recognised by
        // how such files begin; an xlsx file is a ZIP archive.
        QTest::newRow("csv") << "csv" << csvReport({QString(), QString(), kReportRows});
        QTest::newRow("xlsx") << "xlsx" << QByteArray("PK\x03\x04");
        QTest::newRow("pdf") << "pdf" << QByteArray("%PDF-");
    }
    void reportSavedWhereTheUserChooses() {
        QFETCH(QString, format);
        QFETCH(QByteArray, start);
        QTemporaryDir folder;
        QWidget window;
        // The window owns the handler as its child. The channel is declared after the window and
        // so is gone before the window deletes the handler.
        auto* handler = new CompanionHandler(&window);
        auto channel = makeCompanionChannel(handler);
        QString suggested;
        QString title;
        // Armed before report(), which does not return until the dialog is closed. The callback
        // writes to locals of this function, so they have to outlive the call. A dialog of another
        // kind is rejected, so that it cannot keep the test waiting.
        const auto answered = answerNextDialog([&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            if (files == nullptr) {
                dialog->reject();
                return;
            }
            // The suggested name is read before saveAs() puts another one in its place.
            suggested = QFileInfo(files->selectedFiles().value(0)).fileName();
            title = files->windowTitle();
            // A name typed without its extension gets it.
            saveAs(files, folder.filePath(QStringLiteral("aprel")));
        });
        const ReportOutcome outcome = report(*channel, format);
        QVERIFY(*answered);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(suggested, QStringLiteral("Yolvora Management-bronlar.") + format);
        QCOMPARE(title, QStringLiteral("Yolvora · Bronlar hisoboti"));
        // The whole CSV; the start of the other files (read back in full elsewhere).
        QFile file(folder.filePath(QStringLiteral("aprel.") + format));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // For csv the bytes must be equal, so a lost or extra row fails; for the other formats
        // only the beginning is compared.
        QVERIFY2(format == QLatin1String("csv") ? bytes == start : bytes.startsWith(start),
                 bytes.left(16).constData());
    }

    void reportNotSaved_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("dialog cancelled") << true;
        QTest::newRow("folder not writable") << false;
    }
    // Two ways to end without a file, told apart by the message: empty after a cancel, a fixed
    // text after a failed write.
    void reportNotSaved() {
        QFETCH(bool, cancel);
        QTemporaryDir folder;
        // A folder that cannot be made: its parent is a file (root writes anywhere else).
        const QString blocker = folder.filePath(QStringLiteral("blocker"));
        // An ordinary file takes the place of the folder. A path below it cannot be opened
        // whatever the user's rights, while a folder made read-only would not stop root.
        QFile block(blocker);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        const QString target = blocker + QStringLiteral("/hisobot.xlsx");
        QWidget window;
        auto* handler = new CompanionHandler(&window);
        auto channel = makeCompanionChannel(handler);
        const auto answered = answerNextDialog([&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            if (cancel || files == nullptr) {
                dialog->reject();
                return;
            }
            saveAs(files, target);
        });
        const ReportOutcome outcome = report(*channel, QStringLiteral("xlsx"));
        QVERIFY(*answered);
        QVERIFY(!outcome.ok);
        if (cancel) {
            // No message: the module shows its own "Fayl saqlanmadi.".
            QCOMPARE(outcome.message, QString());
        } else {
            // A place that is not a folder: the fixed text the module translates.
            QCOMPARE(outcome.message, QString::fromUtf16(companion::kReportNotWritten));
        }
        // Hidden entries are listed too, so that a half-written or temporary file left behind
        // would be found; only the blocker may remain.
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            QStringList{QStringLiteral("blocker")});
    }

    // Prints through the real print dialog into a PDF file, then looks at the page size and the
    // text of that file.
    void reportPrinted() {
        QTemporaryDir folder;
        const QString printed = folder.filePath(QStringLiteral("printed.pdf"));
        QWidget window;
        auto* handler = new CompanionHandler(&window);
        auto channel = makeCompanionChannel(handler);
        const auto answered = answerNextDialog([&](QDialog* dialog) {
            // The printer that is always there: printing to a PDF file.
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            // The printer list and the file name field are found by their object names inside Qt's
            // own dialog. If the list is missing the index is -1, the same as when no entry
            // contains PDF, so one test covers both.
            const int toFile = printers == nullptr
                                   ? -1
                                   : printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
            // A dialog without the expected parts is rejected, which makes the report fail with an
            // outcome the test can show instead of leaving the dialog open.
            if (qobject_cast<QPrintDialog*>(dialog) == nullptr || name == nullptr || toFile < 0) {
                dialog->reject();
                return;
            }
            printers->setCurrentIndex(toFile);
            name->setText(printed);
            dialog->accept();
        });
        const ReportOutcome outcome = report(*channel, QStringLiteral("print"));
        QVERIFY(*answered);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        // The page of the PDF export: A4 across, the title and the table.
        QProcess info;
        // A4 across is 297 by 210 mm, and at 72 points to 25.4 mm this is 841.89 by 595.28 points.
        // The size may be printed rounded or with decimals, so both forms are accepted. If the
        // tool cannot be started, waitForFinished() returns false and the test fails.
        info.start(QStringLiteral("pdfinfo"), {printed});
        QVERIFY(info.waitForFinished(60000));
        const QString details = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(details.contains(QStringLiteral("842 x 595")) ||
                     details.contains(QStringLiteral("841.89 x 595")),
                 qPrintable(details));
        QProcess text;
        // The layout option keeps the cells of a table row side by side, and the final dash sends
        // the text to standard output instead of a file.
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), printed, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString& expected :
             {QStringLiteral("Yolvora · Bronlar hisoboti"), QStringLiteral("Summa (so‘m)"),
              QStringLiteral("=Bahor"), QStringLiteral("150000")}) {
            QVERIFY2(page.contains(expected), qPrintable(expected + QStringLiteral(" in ") + page));
        }
    }

    // Closing the print dialog ends like a cancelled save: a failure with an empty message.
    void printCancelled() {
        QWidget window;
        auto* handler = new CompanionHandler(&window);
        auto channel = makeCompanionChannel(handler);
        const auto answered = answerNextDialog([](QDialog* dialog) { dialog->reject(); });
        const ReportOutcome outcome = report(*channel, QStringLiteral("print"));
        QVERIFY(*answered);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.message, QString());
    }

    // A channel without a handler and one over an object of another class fail alike, with
    // CompanionMissing in place of CompanionError, so a caller can tell an absent native side from
    // a refused call.
    void withoutAHandler() {
        auto channel = makeCompanionChannel(nullptr);
        QVERIFY_THROWS_EXCEPTION(
            CompanionMissing, awaitResult(channel->invoke(QStringLiteral("notify"), QVariant())));
        QObject notAHandler;
        auto wrong = makeCompanionChannel(&notAHandler);
        QVERIFY_THROWS_EXCEPTION(CompanionMissing,
                                 awaitResult(wrong->invoke(QStringLiteral("notify"), QVariant())));
    }
};

// The dialogs are widgets, so the tests need the full QApplication this macro creates.
QTEST_MAIN(CompanionTest)
#include "companion_test.moc"
