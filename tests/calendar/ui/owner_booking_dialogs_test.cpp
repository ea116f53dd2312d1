// The "Bronlash" dialog typed into as a user does: the preset total, the
// remaining sum and the tax estimate following the typing, digits only, the
// dishes of the menu moving the total, and the checks that keep it open.
#include "calendar/ui/owner_booking_dialogs.h"
#include "core/formatting.h"
#include "core/ui/owner_form.h"

#include "workspace_fixture.h"
#include "task_wait.h"
#include "widget_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace workspace_fixture;

class OwnerBookingDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Root> m_fixture;
    std::optional<QCoro::Task<bool>> m_dialog;

    TestRoot& root() { return *m_fixture->root; }

    void open(const QString& type, const QJsonObject& extra) {
        Account account;
        account.managementType = type;
        account.venueExtra = extra;
        m_fixture = std::make_unique<Root>(account);
    }

    QList<OwnerForm*> openForms() {
        QList<OwnerForm*> forms;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<OwnerForm*>(w); form && form->isVisible()) {
                forms.append(form);
            }
        }
        return forms;
    }
    OwnerForm* form(const QString& title) {
        for (OwnerForm* f : openForms()) {
            if (f->windowTitle() == title) {
                return f;
            }
        }
        return nullptr;
    }
    static void type(QWidget* in, const QString& key, const QString& text) {
        auto* edit = in->findChild<QLineEdit*>(key);
        QVERIFY2(edit != nullptr, qPrintable(key));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    static QString text(QWidget* in, const QString& key) {
        return in->findChild<QLineEdit*>(key)->text();
    }
    static QString label(QWidget* in, const QString& name) {
        return in->findChild<QLabel*>(name)->text();
    }

private Q_SLOTS:
    void cleanup() {
        for (OwnerForm* f : openForms()) {
            f->dismiss();
        }
        QCoreApplication::processEvents();
        m_dialog.reset();
        m_fixture.reset();
    }

    void dachaStayWithDepositAndTax() {
        const QJsonObject room{{"id", "r1"}, {"name", "Butun dacha"}, {"price", 1000000}};
        open(QStringLiteral("dacha"), {{"rooms", QJsonArray{room}}});
        const QJsonObject venue = root().venues().first();
        m_dialog = openOwnerBookingDialog(
            root(), venue, QStringLiteral("r1"), tashkentTime(QDate(2026, 5, 1), QTime(12, 0)),
            tashkentTime(QDate(2026, 5, 3), QTime(12, 0)), QStringLiteral("dacha"));
        QTRY_VERIFY(form(QStringLiteral("Bronlash")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Bronlash"));
        QCOMPARE(label(dialog, QStringLiteral("bookingInterval")),
                 QStringLiteral("01.05.2026 · 12:00 – 03.05.2026 · 12:00"));
        QCOMPARE(text(dialog, QStringLiteral("total")), QStringLiteral("2000000"));
        QCOMPARE(label(dialog, QStringLiteral("remainingSum")),
                 QStringLiteral("Qolgan summa · ") + root().amount(2000000));

        type(dialog, QStringLiteral("receivedDeposit"), QStringLiteral("50a0000"));
        QCOMPARE(text(dialog, QStringLiteral("receivedDeposit")), QStringLiteral("500000"));
        QCOMPARE(label(dialog, QStringLiteral("remainingSum")),
                 QStringLiteral("Qolgan summa · ") + root().amount(1500000));

        auto* tax = dialog->findChild<QCheckBox*>(QStringLiteral("taxResident"));
        QVERIFY(tax != nullptr);
        QCOMPARE(tax->text(), QStringLiteral("Rezident jismoniy shaxs ijarasi · 12%"));
        auto* estimate = dialog->findChild<QLabel*>(QStringLiteral("taxEstimate"));
        QVERIFY(!estimate->isVisible());
        tax->click();
        QVERIFY(estimate->isVisible());
        QCOMPARE(estimate->text(),
                 QStringLiteral("Daromad solig‘i taxmini (12%) · ") + root().amount(240000));
        type(dialog, QStringLiteral("total"), QStringLiteral("1000000"));
        QCOMPARE(estimate->text(),
                 QStringLiteral("Daromad solig‘i taxmini (12%) · ") + root().amount(120000));
        // At most ten digits.
        type(dialog, QStringLiteral("total"), QStringLiteral("123456789012"));
        QCOMPARE(text(dialog, QStringLiteral("total")), QStringLiteral("1234567890"));

        // A deposit above the total keeps the dialog open with the reason.
        type(dialog, QStringLiteral("total"), QStringLiteral("400000"));
        QVERIFY(driver::click(dialog, QStringLiteral("Saqlash")));
        QTRY_COMPARE(
            dialog->error(),
            QStringLiteral("Summa va zakladni tekshiring. Zaklad jami summadan oshmasin."));
        QVERIFY(dialog->isVisible());
    }

    void teahouseDishesMoveTheTotal() {
        const QJsonObject room{{"id", "r1"}, {"name", "Tapchan"}, {"price", 50000}};
        const QJsonObject dish{{"id", "m1"}, {"name", "Osh"}, {"price", 15000}};
        open(QStringLiteral("choyxona"), {{"rooms", QJsonArray{room}}, {"menu", QJsonArray{dish}}});
        m_dialog = openOwnerBookingDialog(root(), root().venues().first(), QStringLiteral("r1"),
                                          tashkentTime(QDate(2026, 5, 1), QTime(14, 0)),
                                          tashkentTime(QDate(2026, 5, 1), QTime(16, 0)),
                                          QStringLiteral("choyxona"));
        QTRY_VERIFY(form(QStringLiteral("Bronlash")) != nullptr);
        OwnerForm* dialog = form(QStringLiteral("Bronlash"));
        QVERIFY(dialog->findChild<QCheckBox*>(QStringLiteral("taxResident")) == nullptr);
        QCOMPARE(text(dialog, QStringLiteral("total")), QStringLiteral("50000"));

        QVERIFY(driver::click(dialog, QStringLiteral("Menyu")));
        QTRY_VERIFY(form(QStringLiteral("Menyu")) != nullptr);
        OwnerForm* menu = form(QStringLiteral("Menyu"));
        QCOMPARE(text(menu, QStringLiteral("m1")), QStringLiteral("0"));
        type(menu, QStringLiteral("m1"), QStringLiteral("101"));
        QVERIFY(driver::click(menu, QStringLiteral("Saqlash")));
        QTRY_COMPARE(menu->error(), QStringLiteral("Taom yoki miqdor noto‘g‘ri"));
        type(menu, QStringLiteral("m1"), QStringLiteral("2"));
        QVERIFY(driver::click(menu, QStringLiteral("Saqlash")));
        QTRY_VERIFY(form(QStringLiteral("Menyu")) == nullptr);

        QTRY_COMPARE(text(dialog, QStringLiteral("total")), QStringLiteral("80000"));
        QVERIFY(driver::visibleButton(dialog, QStringLiteral("Menyu · ") + root().amount(30000)) !=
                nullptr);
    }
};

QTEST_MAIN(OwnerBookingDialogsTest)
#include "owner_booking_dialogs_test.moc"
