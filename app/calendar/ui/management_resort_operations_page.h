#pragma once

#include "calendar/management_resort_operations.h"
#include "core/ui/owner_form.h"

#include <QJsonObject>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class OwnerMobile;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace workspace_blocks {
class KeyedSlot;
}

// The section "operations" ("Tariflar, xonalar va kanallar") of a country
// house or resort: the room picker, then the room's readiness, date rates and
// external calendar channels, each change made in a form dialog whose answer
// is shown at once.
class ResortOperationsPage : public QWidget {
    Q_OBJECT
public:
    // Answers the path of the chosen file, "" when the choice was cancelled.
    using FileChooser = std::function<QString(QWidget* parent)>;

    explicit ResortOperationsPage(OwnerMobile& root, QWidget* parent = nullptr);

    ResortOperations& operations() { return *m_operations; }

    // The platform's file chooser by default; tests put their own.
    static void setFileChooser(FileChooser chooser);

    // The actions of the panels (also reached through their buttons).
    QCoro::Task<> housekeeping();
    QCoro::Task<> tariff(std::optional<QJsonObject> previous);
    QCoro::Task<> connectCalendar();
    QCoro::Task<> importCalendar(QString name);
    QCoro::Task<> refreshChannel(QJsonObject channel);
    QCoro::Task<> unlinkChannel(QJsonObject channel);
    QCoro::Task<> exportCalendar();

public Q_SLOTS:
    void refresh();

private:
    // The generic change: the dialog, then the answer, the reload and the
    // link and conflicts dialogs.
    QCoro::Task<> change(QString title, FormBody body, std::function<QJsonObject()> makeBody,
                         QStringList order, FormOptions options = {});
    QCoro::Task<> showExportLink(QString token);
    QCoro::Task<> showConflicts(QJsonObject answer);
    void rebuildPanels();
    QWidget* readinessPanel();
    QWidget* ratesPanel();
    QWidget* channelsPanel();

    OwnerMobile& m_root;
    ResortOperations* m_operations;
    QLabel* m_heading = nullptr;
    QLabel* m_noRooms = nullptr;
    workspace_blocks::KeyedSlot* m_roomSlot = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_failureBox = nullptr;
    QLabel* m_failure = nullptr;
    QPushButton* m_retry = nullptr;
    QWidget* m_panels = nullptr;
    QVBoxLayout* m_panelsLayout = nullptr;
    QString m_panelsKey;
    bool m_fetchedOnce = false;
};
