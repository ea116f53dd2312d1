// The booking report: headers by management type, the rows, the channel
// arguments and how the companion's answers end.
#include "workspace/report_export.h"

#include "fake_companion.h"
#include "task_wait.h"
#include "workspace_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Returns the text unchanged, so the expected strings in tests that use it are the source texts
// themselves.
const Translate kSame = [](const QString& text) { return text; };

// The two totals differ on purpose: the expected row then shows which of them the report picks.
// The start is given in UTC and the report shows it five hours later, in Tashkent time.
QJsonObject booking() {
    return {{"id", "b1"},
            {"venueName", "Bahor"},
            {"roomName", "Tapchan 1"},
            {"groupName", "Sinfdoshlar"},
            {"guests", 6},
            {"status", "confirmed"},
            {"start", "2026-03-05T04:05:00Z"},
            {"total", 180000},
            {"finalTotal", 150000},
            {"items", QJsonArray{QJsonObject{{"name", "Osh"}, {"quantity", 2}}}}};
}

} // namespace

// The table functions are checked on plain values without a root; the last test sends the same
// kind of table through a fake companion and looks at what the root reports afterwards.
class ReportExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Just the venue and room headings depend on the scope, so these are the columns of the data;
    // the other six headings are fixed in the check.
    void headers_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("venue");
        QTest::addColumn<QString>("room");
        QTest::newRow("teahouse") << "choyxona"
                                  << "Choyxona"
                                  << "Xona";
        QTest::newRow("sport") << "sport"
                               << "Choyxona"
                               << "Xona";
        QTest::newRow("dacha") << "dacha"
                               << "Dacha"
                               << "Dacha";
        QTest::newRow("resort") << "resort"
                                << "Dam olish maskani"
                                << "Xona";
        QTest::newRow("gaming") << "gaming"
                                << "Joy"
                                << "O‘rin";
        QTest::newRow("entertainment") << "entertainment"
                                       << "Joy"
                                       << "O‘rin";
    }
    void headers() {
        QFETCH(QString, scope);
        QFETCH(QString, venue);
        QFETCH(QString, room);
        const QList<QStringList> rows = reportTable({}, scope, kSame);
        // With no booking the table still holds its header.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), (QStringList{"Sana va vaqt", venue, room, "Krug", "Mehmonlar",
                                            "Taomlar", "Holat", "Summa (so‘m)"}));
    }

    void rows() {
        // Puts marks around whatever passes through translation. In the expected row the status
        // alone carries them, so names, dishes and numbers must reach the table untranslated.
        const Translate marked = [](const QString& text) { return u"«"_s + text + u"»"_s; };
        QList<QStringList> rows = reportTable({booking()}, "choyxona", marked);
        // 04:05 UTC becomes 09:05, and the sum is the final 150000, not the total of 180000.
        QCOMPARE(rows.at(1), (QStringList{"05.03.2026 · 09:05", "Bahor", "Tapchan 1", "Sinfdoshlar",
                                          "6", "Osh × 2", "«Tasdiqlangan»", "150000"}));
        // Almost every field is missing: the start becomes a dash, the room falls back to the
        // whole-dacha text, and the other absent values stay empty. Without a final total the
        // plain total is used, with its fraction kept.
        QJsonObject bare{{"status", "pending"}, {"total", 1234567.5}};
        rows = reportTable({bare}, "dacha", kSame);
        QCOMPARE(rows.at(1),
                 (QStringList{"—", "", "Butun dacha", "", "", "", "Kutilmoqda", "1234567.5"}));
        // The rows already hold the header, so one booking gives two entries. The title is
        // translated; the file name comes through without marks.
        const QVariantMap arguments = reportArguments("csv", rows, marked);
        QCOMPARE(arguments.value("format").toString(), u"csv"_s);
        QCOMPARE(arguments.value("title").toString(), u"«Yolvora · Bronlar hisoboti»"_s);
        QCOMPARE(arguments.value("name").toString(), u"Yolvora Management-bronlar"_s);
        QCOMPARE(arguments.value("rows").toList().size(), 2);
        QCOMPARE(arguments.value("rows").toList().at(1).toStringList().at(2), u"Butun dacha"_s);
    }

    void channelAnswers() {
        using namespace workspace_fixture;
        Root fixture;
        auto companion = std::make_unique<FakeCompanion>();
        // Taken before the move below, because the unique pointer is empty afterwards. The fixture
        // owns the companion from then on, so this pointer is good as long as the fixture lives.
        FakeCompanion* fake = companion.get();
        fixture.platform.companion = std::move(companion);
        TestRoot& root = *fixture.root;

        awaitResult(exportReport(root, {booking()}, "xlsx"));
        QCOMPARE(root.message(), QString());
        QCOMPARE(fake->calls.size(), 1);
        QCOMPARE(fake->calls.first().first, u"report"_s);
        const QVariantMap sent = fake->calls.first().second.toMap();
        QCOMPARE(sent.value("format").toString(), u"xlsx"_s);
        QCOMPARE(sent.value("rows").toList().size(), 2);
        QVERIFY(!root.busy());

        // The native side's message; the fixed text when it sends none.
        fake->mode = FakeCompanion::Mode::NativeError;
        awaitResult(exportReport(root, {}, "pdf"));
        QCOMPARE(root.message(), u"native failure"_s);
        // A message of blanks counts as no message.
        QCOMPARE(reportFailure(" "), u"Fayl saqlanmadi."_s);
        // No native handler: the generic message of `run`.
        fake->mode = FakeCompanion::Mode::Missing;
        awaitResult(exportReport(root, {}, "print"));
        QCOMPARE(root.message(), u"Server bilan aloqa uzildi. Qayta urinib ko‘ring."_s);
        // Ignored while another action runs.
        root.setBusy(true);
        fake->mode = FakeCompanion::Mode::Answer;
        // Compared with the count after the earlier exports, so the check holds however many calls
        // those made.
        const qsizetype before = fake->calls.size();
        awaitResult(exportReport(root, {}, "csv"));
        QCOMPARE(fake->calls.size(), before);
    }
};

// Nothing here needs a window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(ReportExportTest)
#include "report_export_test.moc"
