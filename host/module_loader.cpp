/*
 * Finds the application module under data/ beside the program, loads it and resolves its entry
 * function. load() stops at the first step that fails, leaves the reason in m_error and returns
 * false, so entry() is to be called after load() has returned true.
 */
#include "module_loader.h"

#include <QDir>
#include <QFileInfo>

QString ModuleLoader::modulePath(const QString& programFolder) {
#ifdef _WIN32
    const QString name = QStringLiteral("app.dll");
#else
    const QString name = QStringLiteral("libapp.so");
#endif
    return QDir(programFolder).filePath(QStringLiteral("data/") + name);
}

bool ModuleLoader::load(const QString& programFolder) {
    const QString path = modulePath(programFolder);
    if (!QFileInfo::exists(path)) {
        m_error = QStringLiteral("the application module %1 does not exist")
                      .arg(QDir::toNativeSeparators(path));
        return false;
    }
    m_library.setFileName(path);
    if (!m_library.load()) {
        m_error = QStringLiteral("the application module %1 could not be loaded: %2")
                      .arg(QDir::toNativeSeparators(path), m_library.errorString());
        return false;
    }
    // resolve() gives an untyped function pointer; the cast relies on the module exporting this
    // name with exactly the signature of SadorikAppEntry, which nothing checks at run time.
    m_entry = reinterpret_cast<SadorikAppEntry>(m_library.resolve(SADORIK_APP_ENTRY_NAME));
    if (m_entry == nullptr) {
        m_error = QStringLiteral("the application module %1 has no entry %2")
                      .arg(QDir::toNativeSeparators(path), QStringLiteral(SADORIK_APP_ENTRY_NAME));
        return false;
    }
    return true;
}
