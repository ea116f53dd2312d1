#pragma once

#include "app_entry.h"

#include <QLibrary>
#include <QString>

// Loads the application module from the data folder beside the program.
class ModuleLoader {
public:
    // The module's path for a program in `programFolder`.
    static QString modulePath(const QString& programFolder);

    // Loads the module and resolves its entry; on failure `error()` says what failed.
    bool load(const QString& programFolder);
    SadorikAppEntry entry() const { return m_entry; }
    QString error() const { return m_error; }

private:
    QLibrary m_library;
    SadorikAppEntry m_entry = nullptr;
    QString m_error;
};
