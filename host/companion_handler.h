#pragma once

#include <QObject>
#include <QVariant>

class QSystemTrayIcon;
class QWidget;

// The native side of the companion channel "uz.sadorik/owner": desktop
// notifications, the local password record and report files or printing.
// Every call is answered once through `answered`; password hashing and
// report files are done off the UI thread (printing paints on it). The save
// and print dialogs open over the window the handler lives in.
class CompanionHandler : public QObject {
    Q_OBJECT
public:
    explicit CompanionHandler(QObject* parent = nullptr);
    ~CompanionHandler() override;

public Q_SLOTS:
    void call(quint64 id, const QString& method, const QVariant& argument);

Q_SIGNALS:
    void answered(quint64 id, bool ok, const QVariant& result, const QString& error);

private:
    void notify(quint64 id, const QVariant& argument);
    void hashLocal(quint64 id, const QVariant& argument);
    void verifyLocal(quint64 id, const QVariant& argument);
    void report(quint64 id, const QVariant& argument);
    QWidget* dialogParent() const;

    QSystemTrayIcon* m_tray = nullptr;
    bool m_sodiumReady = false;
};
