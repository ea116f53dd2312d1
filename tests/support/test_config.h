#pragma once

#include <QString>
#include <QTemporaryDir>

// A throw-away configuration for one test program: standard paths in test mode,
// QSettings and the XDG folders inside a temporary folder that is removed at the end.
class TestConfig {
public:
    TestConfig();
    ~TestConfig();

    QString path() const { return m_dir.path(); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};
