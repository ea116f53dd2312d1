/*
 * Shows the signed-in account as rows of titles and values with a column of buttons below, and
 * turns each press into a dialog. refresh() asks OwnerAccount for the rows and actions and keeps
 * the widgets it has where it can: rows are rebuilt only when their titles change, and the buttons
 * are placed under a key made from the actions. The constructor must create the row layout and the
 * button slot before its first refresh(), which uses both.
 */
#include "core/ui/account_page.h"

#include "core/owner_mobile.h"
#include "core/ui/workspace_blocks.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

using workspace_blocks::KeyedSlot;

namespace {

constexpr int kColumnWidth = 720;

// The comma keeps different lists apart: 1 and 12 give "1,12,", 11 and 2 give "11,2,", while
// without it both would be "112". Order counts too.
QString actionsKey(const QList<AccountAction>& actions) {
    QString key;
    for (AccountAction action : actions) {
        key += QString::number(static_cast<int>(action)) + QLatin1Char(',');
    }
    return key;
}

} // namespace

AccountPage::AccountPage(OwnerMobile& root, QWidget* parent)
    : QWidget(parent), m_root(root), m_account(root),
      m_launch(account_dialogs::systemUrlLauncher()) {
    setObjectName(QStringLiteral("accountPage"));
    QVBoxLayout* layout =
        workspace_blocks::centredScrollColumn(this, kColumnWidth, QStringLiteral("account"));

    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("accountRows"));
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(10);
    m_buttons = new KeyedSlot;
    m_buttons->setObjectName(QStringLiteral("accountButtons"));
    layout->addWidget(workspace_blocks::panel({rows, m_buttons}));
    layout->addStretch();
    refresh();
}

void AccountPage::refresh() {
    const QList<AccountRow> rows = m_account.accountRows();
    QStringList titles;
    for (const AccountRow& entry : rows) {
        titles << entry.title;
    }
    // Compares the untranslated titles, so a change of language keeps the widgets and only sets
    // new texts below.
    if (titles != m_rowTitles) {
        for (const auto& [title, text] : std::as_const(m_rows)) {
            // Both labels are children of the holder, so deleting it removes the pair. The
            // pointers in m_rows are stale until the list is cleared.
            delete title->parentWidget();
        }
        m_rows.clear();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            auto* holder = new QWidget;
            auto* pair = new QVBoxLayout(holder);
            pair->setContentsMargins(0, 0, 0, 0);
            pair->setSpacing(2);
            auto* title = new QLabel(holder);
            title->setProperty("role", QStringLiteral("label"));
            title->setTextFormat(Qt::PlainText);
            auto* text = new QLabel(holder);
            text->setObjectName(QStringLiteral("accountValue"));
            // Account values are data, so they are shown literally and never read as markup.
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            pair->addWidget(title);
            pair->addWidget(text);
            m_rowsLayout->addWidget(holder);
            m_rows.append(qMakePair(title, text));
        }
        m_rowTitles = titles;
    }
    // m_rows now has one pair for each row, in the same order, so one index serves both lists.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_rows[i].first->setText(m_root.t(rows[i].title));
        m_rows[i].second->setText(rows[i].value);
        // Lets a screen reader announce the value together with its title.
        m_rows[i].second->setAccessibleName(m_rows[i].first->text());
    }

    const QList<AccountAction> actions = m_account.accountActions();
    QWidget* buttons =
        m_buttons->place(actionsKey(actions), [this, &actions](QWidget* parent) -> QWidget* {
            auto* holder = new QWidget(parent);
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 6, 0, 0);
            layout->setSpacing(8);
            for (AccountAction action : actions) {
                // The handler copies the action, because the loop variable is gone by the time the
                // button is pressed.
                QPushButton* button = workspace_blocks::action(
                    m_root, OwnerAccount::actionLabel(action), OwnerAccount::actionIcon(action),
                    [this, action] { press(action); }, false, holder);
                layout->addWidget(button);
            }
            return holder;
        });
    // A new child of a shown slot must be shown by hand.
    buttons->show();
}

// Starts the dialog and returns at once; the dropped task runs on by itself. With no default case,
// the compiler can warn when a new action is not handled.
void AccountPage::press(AccountAction action) {
    switch (action) {
    case AccountAction::StaffPassword:
        account_dialogs::editStaffPassword(m_root);
        break;
    case AccountAction::Credentials:
        account_dialogs::editCredentials(m_root);
        break;
    case AccountAction::Phone:
        // The launcher is copied into the dialog, so replacing it later affects only dialogs
        // opened afterwards.
        account_dialogs::editPhone(m_root, m_launch, m_account.telegramHost());
        break;
    case AccountAction::SecurityOn:
        account_dialogs::changeSecurity(m_root, true);
        break;
    case AccountAction::SecurityOff:
        account_dialogs::changeSecurity(m_root, false);
        break;
    case AccountAction::SignOut:
        account_dialogs::signOut(m_root);
        break;
    }
}
