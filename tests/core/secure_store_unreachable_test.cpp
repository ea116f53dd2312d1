// Without a reachable Secret Service the key store fails with an error; it
// neither crashes nor keeps the value in a plain file.
#include "core/secure_store.h"
#include "task_wait.h"
#include "test_config.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

class SecureStoreUnreachableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // No session bus for this program, whatever the test run has.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sadorik-no-bus");
    }

    void everyOperationFails() {
        TestConfig config;
        auto store = makeKeychainStore();
        const QString k = QStringLiteral("sadorik.test.unreachable");
        QVERIFY_THROWS_EXCEPTION(SecureStoreError,
                                 awaitResult(store->write(k, QStringLiteral("secret-value"))));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, awaitResult(store->read(k)));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, awaitResult(store->remove(k)));
        QDirIterator it(config.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(!f.readAll().contains("secret-value"));
        }
    }
};

QTEST_GUILESS_MAIN(SecureStoreUnreachableTest)
#include "secure_store_unreachable_test.moc"
