#pragma once

#include "core/owner_account.h"
#include "core/ui/account_dialogs.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class OwnerMobile;
class QLabel;
class QVBoxLayout;

namespace workspace_blocks {
class KeyedSlot;
}

// The "account" section: who is signed in, and the buttons that change the
// credentials, the phone and the two-step protection, and sign out.
class AccountPage : public QWidget {
    Q_OBJECT
public:
    explicit AccountPage(OwnerMobile& root, QWidget* parent = nullptr);

    // Where the Telegram bot is opened (the system's launcher by default).
    void setUrlLauncher(account_dialogs::UrlLauncher launch) { m_launch = std::move(launch); }

public Q_SLOTS:
    // Follows the root in place.
    void refresh();

private:
    void press(AccountAction action);

    OwnerMobile& m_root;
    OwnerAccount m_account;
    account_dialogs::UrlLauncher m_launch;
    QVBoxLayout* m_rowsLayout = nullptr;
    QStringList m_rowTitles;
    QList<QPair<QLabel*, QLabel*>> m_rows;
    workspace_blocks::KeyedSlot* m_buttons = nullptr;
};
