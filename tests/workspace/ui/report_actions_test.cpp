// The export buttons: four in order, each handing the current report
// bookings to the companion in its format; all disabled while the root is busy.
#include "workspace/ui/report_actions.h"

#include "workspace_fixture.h"
#include "fake_companion.h"
#include "widget_driver.h"

#include <QPushButton>
#include <QTest>

using namespace workspace_fixture;
using namespace Qt::StringLiterals;

// Runs the export buttons against a fake companion held by the fixture's platform. One click must
// ask the callback for bookings once and reach the companion as a format and rows; the busy flag
// of the shared root then decides whether the buttons can be pressed.
class ReportActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pressExports() {
        Root fixture;
        auto companion = std::make_unique<FakeCompanion>();
        // Ownership moves to the fixture next, so this raw pointer is kept for reading the
        // recorded calls.
        FakeCompanion* fake = companion.get();
        fixture.platform.companion = std::move(companion);
        int asked = 0;
        ReportActions actions(*fixture.root, [&asked] {
            ++asked;
            return QList<QJsonObject>{QJsonObject{{"status", "pending"}, {"total", 5}}};
        });
        actions.show();
        QStringList texts;
        for (QPushButton* button : actions.buttons()) {
            texts << button->text();
        }
        QCOMPARE(texts, (QStringList{"XLSX eksport", "CSV eksport", "PDF eksport", "Chop etish"}));

        QVERIFY(driver::click(&actions, u"CSV eksport"_s));
        QTRY_COMPARE_WITH_TIMEOUT(fake->calls.size(), 1, 5000);
        QCOMPARE(asked, 1);
        const QVariantMap sent = fake->calls.first().second.toMap();
        QCOMPARE(sent.value("format").toString(), u"csv"_s);
        // The single booking arrives as two rows.
        QCOMPARE(sent.value("rows").toList().size(), 2);
        // The export must be over first, so that the busy state below comes from setBusy alone.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.root->busy(), 5000);

        fixture.root->setBusy(true);
        actions.refresh();
        for (QPushButton* button : actions.buttons()) {
            QVERIFY(!button->isEnabled());
        }
        QVERIFY(!driver::click(&actions, u"Chop etish"_s));
    }
};

QTEST_MAIN(ReportActionsTest)
#include "report_actions_test.moc"
