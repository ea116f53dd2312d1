/*
 * Keeps secrets in the system keychain under one service name. Each operation sets up a QtKeychain
 * job, starts it and suspends its coroutine until the job has finished, then turns the job's error
 * into a result or a SecureStoreError. An entry that is not there is no failure when reading or
 * removing.
 */
#include "core/secure_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {

template <typename Job> void prepare(Job& job, const QString& key) {
    // The jobs are local variables of the coroutines, so a job deleting itself after finishing
    // would free an object it does not own.
    job.setAutoDelete(false);
    // Without a usable keychain the job fails and the caller gets an exception; the secret is not
    // written as plain text instead.
    job.setInsecureFallback(false);
    job.setKey(key);
}

class KeychainStore final : public SecureStore {
public:
    explicit KeychainStore(QString service) : m_service(std::move(service)) {}

    // The key is taken by value because a reference could dangle while the coroutine is suspended.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        QKeychain::ReadPasswordJob job(m_service);
        prepare(job, key);
        job.start();
        co_await qCoro(&job, &QKeychain::Job::finished);
        if (job.error() == QKeychain::EntryNotFound) {
            co_return std::nullopt;
        }
        if (job.error() != QKeychain::NoError) {
            throw SecureStoreError(job.errorString());
        }
        co_return job.textData();
    }

    QCoro::Task<> write(QString key, QString value) override {
        QKeychain::WritePasswordJob job(m_service);
        prepare(job, key);
        job.setTextData(value);
        job.start();
        co_await qCoro(&job, &QKeychain::Job::finished);
        if (job.error() != QKeychain::NoError) {
            throw SecureStoreError(job.errorString());
        }
    }

    QCoro::Task<> remove(QString key) override {
        QKeychain::DeletePasswordJob job(m_service);
        prepare(job, key);
        job.start();
        co_await qCoro(&job, &QKeychain::Job::finished);
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
            throw SecureStoreError(job.errorString());
        }
    }

private:
    QString m_service;
};

} // namespace

std::unique_ptr<SecureStore> makeKeychainStore() {
    return makeKeychainStore(QString::fromLatin1(kSecureStoreService));
}

std::unique_ptr<SecureStore> makeKeychainStore(const QString& service) {
    return std::make_unique<KeychainStore>(service);
}
