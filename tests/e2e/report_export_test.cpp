// Report export against the demo service: the owner opens "Hisobot va
// statistika" on Bahor, narrows the list to confirmed bookings, presses
// "CSV eksport" and saves through the host's own save dialog; the file holds
// exactly the filtered list, header first. Runs under a Secret Service
// (scripts/test).
#include "companion_handler.h"
#include "core/owner_mobile.h"
#include "workspace/ui/booking_list_page.h"

#include "app_harness.h"
#include "modal_answer.h"
#include "widget_driver.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Reads RFC 4180 records: quoted fields with doubled quotes, CRLF line ends.
QList<QStringList> readCsv(const QString& text) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record << field;
            records << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

QComboBox* select(QWidget* page, const QString& label) {
    for (QComboBox* combo : page->findChildren<QComboBox*>()) {
        if (combo->accessibleName() == label && combo->isVisible()) {
            return combo;
        }
    }
    return nullptr;
}

} // namespace

class ReportExportEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;

    // The rows of the list on every page, as shown: start, room, status, guests.
    static QList<QStringList> listedRows(BookingListPage* page) {
        QList<QStringList> rows;
        auto* next = page->findChild<QToolButton*>(u"nextPage"_s);
        for (int turn = 0; turn < 100; ++turn) {
            const BookingTableModel* model = page->model();
            for (int r = 0; r < model->rowCount(); ++r) {
                QStringList row;
                for (int column : {BookingTableModel::Start, BookingTableModel::Room,
                                   BookingTableModel::Status, BookingTableModel::Guests}) {
                    row << model->index(r, column).data().toString();
                }
                rows << row;
            }
            if (next == nullptr || !next->isEnabled()) {
                break;
            }
            QTest::mouseClick(next, Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        return rows;
    }

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppHarness>();
        QVERIFY2(m_app->startService(), qPrintable(m_app->demo().errorText()));
    }

    void cleanup() { m_app.reset(); }

    void csvHoldsTheFilteredList() {
        QTemporaryDir folder;
        m_app->startProgram(QSize(1300, 900));
        // The host's handler among the window's children, as the host places it.
        new CompanionHandler(&m_app->view());
        m_app->useCompanionOf(&m_app->view());
        QVERIFY(m_app->signIn(u"demo"_s, u"demo12345"_s));
        QVERIFY(m_app->openVenue(u"v-bahor"_s));
        QVERIFY(m_app->openSection(u"reports"_s));
        auto* page = m_app->page<BookingListPage>();
        QVERIFY(page != nullptr);
        const int everything = page->model()->rowCount();

        // Only the confirmed bookings.
        QTest::mouseClick(page->filterPanel()->filtersButton(), Qt::LeftButton);
        QComboBox* status = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((status = select(page, u"Holat"_s)) != nullptr, 10000);
        const int confirmed = status->findText(u"Tasdiqlangan"_s);
        QVERIFY(confirmed >= 0);
        status->setCurrentIndex(confirmed);
        Q_EMIT status->activated(confirmed);
        QTRY_VERIFY_WITH_TIMEOUT(page->model()->rowCount() < everything, 10000);
        const QList<QStringList> listed = listedRows(page);
        QVERIFY(!listed.isEmpty());

        const QString path = folder.filePath(u"bahor.csv"_s);
        QString suggested;
        const auto answered = answerNextDialog([&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            if (files == nullptr) {
                dialog->reject();
                return;
            }
            suggested = QFileInfo(files->selectedFiles().value(0)).fileName();
            saveAs(files, path);
        });
        QVERIFY(driver::click(&m_app->view(), u"CSV eksport"_s));
        QVERIFY(m_app->settle());
        QVERIFY(*answered);
        QCOMPARE(suggested, u"Yolvora Management-bronlar.csv"_s);
        QCOMPARE(m_app->root().message(), QString());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> records = readCsv(QString::fromUtf8(bytes.mid(3)));
        QCOMPARE(records.value(0),
                 (QStringList{u"Sana va vaqt"_s, u"Choyxona"_s, u"Xona"_s, u"Krug"_s,
                              u"Mehmonlar"_s, u"Taomlar"_s, u"Holat"_s, u"Summa (so‘m)"_s}));
        QCOMPARE(records.size(), listed.size() + 1);
        for (qsizetype i = 0; i < listed.size(); ++i) {
            const QStringList& record = records[i + 1];
            QCOMPARE(record.size(), 8);
            QCOMPARE((QStringList{record[0], record[2], record[6], record[4]}), listed[i]);
            QCOMPARE(record[1], u"Bahor choyxonasi"_s);
            QVERIFY2(record[7].contains(QRegularExpression(u"^[0-9]+(\\.[0-9]+)?$"_s)),
                     qPrintable(record[7]));
        }
    }

    void cancelledSaveShowsTheFixedText() {
        m_app->startProgram(QSize(1300, 900));
        new CompanionHandler(&m_app->view());
        m_app->useCompanionOf(&m_app->view());
        QVERIFY(m_app->signIn(u"demo"_s, u"demo12345"_s));
        QVERIFY(m_app->openVenue(u"v-bahor"_s));
        QVERIFY(m_app->openSection(u"reports"_s));
        const auto answered = answerNextDialog([](QDialog* dialog) { dialog->reject(); });
        QVERIFY(driver::click(&m_app->view(), u"XLSX eksport"_s));
        QVERIFY(m_app->settle());
        QVERIFY(*answered);
        QCOMPARE(m_app->root().message(), u"Fayl saqlanmadi."_s);
    }
};

QTEST_MAIN(ReportExportEndToEndTest)
#include "report_export_test.moc"
