#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <functional>

class OwnerMobile;
class QPushButton;

// The export buttons of the reports section: "XLSX eksport", "CSV eksport",
// "PDF eksport" and "Chop etish", wrapped left to right, disabled while the
// root is busy. Each exports the bookings that `bookings` answers at the time
// of the press.
class ReportActions : public QWidget {
    Q_OBJECT
public:
    ReportActions(OwnerMobile& root, std::function<QList<QJsonObject>()> bookings,
                  QWidget* parent = nullptr);

    QList<QPushButton*> buttons() const { return m_buttons; }

public Q_SLOTS:
    // Follows the busy flag, the language and the theme.
    void refresh();

private:
    OwnerMobile& m_root;
    std::function<QList<QJsonObject>()> m_bookings;
    QList<QPushButton*> m_buttons;
};
