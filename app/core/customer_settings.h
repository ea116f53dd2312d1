#pragma once

#include <QObject>
#include <QString>

// The appearance settings the root application object reads. Nothing in the
// program changes them after creation; the signal exists so the application
// rebuilds should that ever happen.
class CustomerSettings : public QObject {
    Q_OBJECT
public:
    QString language() const { return m_language; }
    bool dark() const { return m_dark; }

Q_SIGNALS:
    void changed();

private:
    QString m_language = QStringLiteral("uz");
    bool m_dark = false;
};

// The one instance, created on first use.
CustomerSettings& customerSettings();
