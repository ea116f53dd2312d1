/*
 * Points standard paths, XDG folders and QSettings at the temporary folder. Create it before any
 * QSettings object, because setPath() does not affect existing ones.
 */
#include "test_config.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

TestConfig::TestConfig() {
    QStandardPaths::setTestModeEnabled(true);
    const QString config = m_dir.path() + QStringLiteral("/config");
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (m_dir.path() + QStringLiteral("/cache")).toUtf8());
    // The path is kept per format, so both need it.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
}

TestConfig::~TestConfig() = default;
