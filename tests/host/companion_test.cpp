#include "companion_handler.h"
#include "core/companion.h"
#include "task_wait.h"

#include <QApplication>
#include <QTest>

namespace {

QVariant invoke(CompanionChannel& channel, const char* method, const QVariant& argument) {
    return awaitResult(channel.invoke(QString::fromLatin1(method), argument));
}

QVariantMap verifyArgument(const QString& password, const QVariant& record) {
    return {{QStringLiteral("password"), password}, {QStringLiteral("record"), record}};
}

} // namespace

class CompanionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void localPasswordRecord() {
        CompanionHandler handler;
        auto channel = makeCompanionChannel(&handler);
        const QString password = QStringLiteral("to‘g‘ri-parol-1");
        const QVariant record = invoke(*channel, companion::kHashLocal, password);
        QCOMPARE(record.typeId(), QMetaType::QString);
        // An opaque record that does not hold the password.
        QVERIFY(!record.toString().contains(password));
        QVERIFY(record.toString().startsWith(QLatin1String("$argon2id$")));

        QCOMPARE(invoke(*channel, companion::kVerifyLocal, verifyArgument(password, record)), QVariant(true));
        QCOMPARE(invoke(*channel, companion::kVerifyLocal,
                        verifyArgument(QStringLiteral("to‘g‘ri-parol-2"), record)),
                 QVariant(false));
        QCOMPARE(invoke(*channel, companion::kVerifyLocal, verifyArgument(password, QVariant())),
                 QVariant(false));
        QCOMPARE(invoke(*channel, companion::kVerifyLocal,
                        verifyArgument(password, QStringLiteral("not a record"))),
                 QVariant(false));
    }

    void refusals_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::newRow("password of 9 characters") << "hashLocal" << QVariant(QStringLiteral("123456789"));
        QTest::newRow("password of 129 characters")
            << "hashLocal" << QVariant(QString(129, u'a'));
        QTest::newRow("password that is not text") << "hashLocal" << QVariant(qlonglong(1234567890123));
        QTest::newRow("report files") << "report" << QVariant(QVariantMap{});
        QTest::newRow("unknown method") << "format-disk" << QVariant();
    }
    void refusals() {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        CompanionHandler handler;
        auto channel = makeCompanionChannel(&handler);
        QVERIFY_THROWS_EXCEPTION(CompanionError, awaitResult(channel->invoke(method, argument)));
    }

    void acceptedBoundsAndPermission() {
        CompanionHandler handler;
        auto channel = makeCompanionChannel(&handler);
        QCOMPARE(invoke(*channel, companion::kHashLocal, QString(10, u'x')).typeId(), QMetaType::QString);
        QCOMPARE(invoke(*channel, companion::kHashLocal, QString(128, u'x')).typeId(), QMetaType::QString);
        QCOMPARE(invoke(*channel, companion::kNotificationPermission, QVariant()), QVariant());
    }

    void overlappingCallsGetTheirOwnAnswers() {
        CompanionHandler handler;
        auto channel = makeCompanionChannel(&handler);
        const QString a = QStringLiteral("birinchi-parol");
        const QString b = QStringLiteral("ikkinchi-parol");
        auto first = channel->invoke(QStringLiteral("hashLocal"), a);
        auto second = channel->invoke(QStringLiteral("hashLocal"), b);
        const QString recordA = awaitResult(std::move(first)).toString();
        const QString recordB = awaitResult(std::move(second)).toString();
        QCOMPARE(invoke(*channel, companion::kVerifyLocal, verifyArgument(a, recordA)), QVariant(true));
        QCOMPARE(invoke(*channel, companion::kVerifyLocal, verifyArgument(b, recordB)), QVariant(true));
        QCOMPARE(invoke(*channel, companion::kVerifyLocal, verifyArgument(a, recordB)), QVariant(false));
    }

    void withoutAHandler() {
        auto channel = makeCompanionChannel(nullptr);
        QVERIFY_THROWS_EXCEPTION(CompanionMissing,
                                 awaitResult(channel->invoke(QStringLiteral("notify"), QVariant())));
        QObject notAHandler;
        auto wrong = makeCompanionChannel(&notAHandler);
        QVERIFY_THROWS_EXCEPTION(CompanionMissing,
                                 awaitResult(wrong->invoke(QStringLiteral("notify"), QVariant())));
    }
};

QTEST_MAIN(CompanionTest)
#include "companion_test.moc"
