#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// How often the customer of a booking came before: a small block inside the
// booking details. It knows nothing of bookings: it is given how to load the
// history, how to translate, and how to write a visit's date. The history is
// loaded once, when the block is made; a failed load offers a reload.
class ManagementCustomerHistory : public QWidget {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QJsonObject>()>;
    using Translate = std::function<QString(const QString&)>;
    using DateFormatter = std::function<QString(const QString&)>;

    enum class State { Loading, Failed, Shown };

    ManagementCustomerHistory(Loader loader, Translate t, DateFormatter formatDate,
                              QWidget* parent = nullptr);

    State state() const { return m_state; }
    // The answer last loaded (empty until one arrived).
    const QJsonObject& history() const { return m_history; }

private:
    QCoro::Task<> load();
    void showLoading();
    void showFailed();
    void showHistory();
    void clearContent();

    Loader m_loader;
    Translate m_t;
    DateFormatter m_formatDate;
    State m_state = State::Loading;
    QJsonObject m_history;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
};
