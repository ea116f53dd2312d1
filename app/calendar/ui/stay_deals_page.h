#pragma once

#include <QJsonObject>
#include <QWidget>

class ManagementStayDeals;
class OwnerMobile;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The panel "Bugun bo‘sh" of one country house or resort (the venue tabs
// place it). Its texts are shown as written.
class StayDealsPanel : public QWidget {
    Q_OBJECT
public:
    StayDealsPanel(OwnerMobile& root, const QJsonObject& venue, QWidget* parent = nullptr);

    ManagementStayDeals& deals() { return *m_deals; }

public Q_SLOTS:
    void refresh();

private:
    void pickDate();

    OwnerMobile& m_root;
    ManagementStayDeals* m_deals;
    QProgressBar* m_loading = nullptr;
    QWidget* m_form = nullptr;
    QLabel* m_roomLabel = nullptr;
    QComboBox* m_room = nullptr;
    QPushButton* m_date = nullptr;
    QLineEdit* m_nights = nullptr;
    QLineEdit* m_percent = nullptr;
    QPushButton* m_publish = nullptr;
    QLabel* m_disabled = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QString m_listKey;
};
