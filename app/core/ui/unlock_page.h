#pragma once

#include <QWidget>

class OwnerMobile;
class QLabel;
class QLineEdit;
class QPushButton;

// The unlock screen of a locked workspace: a lock, the hidden local-password
// input, "Ochish" and the message line, in a centred column at most 420 wide.
// The title bar above it belongs to the root view. refresh() follows the root
// state in place; what is typed survives every refresh. The lock and a
// successful unlock empty the input (OwnerMobile::passwordInputCleared).
class UnlockPage : public QWidget {
    Q_OBJECT
public:
    explicit UnlockPage(OwnerMobile& root, QWidget* parent = nullptr);

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void unlock();

    OwnerMobile& m_root;
    QLabel* m_label = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_button = nullptr;
    QLabel* m_message = nullptr;
};
