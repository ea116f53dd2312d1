// The real key store over the Secret Service of the test run (scripts/test
// starts a private, unlocked gnome-keyring).
#include "core/secure_store.h"
#include "task_wait.h"
#include "test_config.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

class SecureStoreTest : public QObject {
    Q_OBJECT
private:
    QString key(const char* name) {
        // Keys of this run only, so runs never see each other's entries.
        return QStringLiteral("sadorik.test.%1.%2").arg(QLatin1String(name)).arg(m_run);
    }
    quint64 m_run = QRandomGenerator::system()->generate64();

private Q_SLOTS:
    void roundTrip() {
        auto store = makeKeychainStore();
        const QString k = key("round-trip");
        QCOMPARE(awaitResult(store->read(k)), std::nullopt);
        awaitResult(store->write(k, QStringLiteral("токен ‘1’")));
        QCOMPARE(awaitResult(store->read(k)), std::optional<QString>(QStringLiteral("токен ‘1’")));
        awaitResult(store->write(k, QStringLiteral("second")));
        QCOMPARE(awaitResult(store->read(k)), std::optional<QString>(QStringLiteral("second")));
        awaitResult(store->remove(k));
        QCOMPARE(awaitResult(store->read(k)), std::nullopt);
        // Removing what is not there is not a failure.
        awaitResult(store->remove(k));
    }

    void valuesNeverReachPlainFiles() {
        TestConfig config;
        auto store = makeKeychainStore();
        const QString k = key("plain");
        const QString secret = QStringLiteral("never-on-disk-%1").arg(m_run);
        awaitResult(store->write(k, secret));
        // Nothing under the configuration folders holds the value.
        const QByteArray needle = secret.toUtf8();
        for (const QString& path : {config.path()}) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                QVERIFY(f.open(QIODevice::ReadOnly));
                QVERIFY2(!f.readAll().contains(needle), qPrintable(f.fileName()));
            }
        }
        awaitResult(store->remove(k));
    }
};

QTEST_GUILESS_MAIN(SecureStoreTest)
#include "secure_store_test.moc"
