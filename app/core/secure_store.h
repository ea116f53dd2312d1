#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

// The platform's protected per-user store: text values by key.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // None when the key has no value.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that has no value is not a failure.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The store could not be reached or refused the operation (no Secret Service,
// a locked keyring, access denied). The message is the store's own; it never
// holds the value.
class SecureStoreError : public std::runtime_error {
public:
    explicit SecureStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The real store: Windows Credential Manager, or the Secret Service on Linux,
// under one service name for the program. Never falls back to plain files.
std::unique_ptr<SecureStore> makeKeychainStore();
// The same store under another service name (tests keep their entries apart).
std::unique_ptr<SecureStore> makeKeychainStore(const QString& service);

// The service name the program's entries are kept under.
inline constexpr const char* kSecureStoreService = "Yolvora Management";
