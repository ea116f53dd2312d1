/*
 * Lays out the wallet page once in the constructor and fills it from the root's dashboard in
 * refresh(), which can be called any number of times. walletView() turns the dashboard into
 * finished texts, the labels take theirs directly, and the rows go to the model behind the table.
 * The table never scrolls by itself: fitHistory() gives it the height of its rows, so it has to
 * run after new rows and after a change of width.
 */
#include "workspace/ui/wallet_page.h"

#include "core/owner_mobile.h"
#include "core/ui/workspace_blocks.h"
#include "workspace/booking_actions.h"
#include "workspace/wallet.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QTableView>

namespace {

// Plain text format makes any markup in a text show as typed characters instead of being rendered.
QLabel* plainLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

WalletPage::WalletPage(OwnerMobile& root, QWidget* parent) : QScrollArea(parent), m_root(root) {
    setObjectName(QStringLiteral("page-wallet"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent: setWidget() at the end hands it to the scroll area, which then
    // owns it and the widgets inside.
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    m_title = plainLabel(body, QStringLiteral("pageTitle"));
    m_title->setProperty("role", QStringLiteral("headlineSmall"));
    column->addWidget(m_title);
    column->addSpacing(12);

    m_balance = plainLabel(body, QStringLiteral("walletBalance"));
    m_balance->setProperty("role", QStringLiteral("headlineSmall"));
    m_balance->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(workspace_blocks::panel({m_balance}, body));
    column->addSpacing(10);

    m_empty = plainLabel(body, QStringLiteral("walletEmpty"));
    m_history = new QTableView(body);
    m_history->setObjectName(QStringLiteral("walletHistory"));
    // The table is the model's parent, since setModel() does not take ownership.
    m_model = new WalletHistoryModel(m_history);
    m_history->setModel(m_model);
    m_history->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_history->setSelectionMode(QAbstractItemView::SingleSelection);
    m_history->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_history->setShowGrid(false);
    m_history->setWordWrap(true);
    m_history->horizontalHeader()->hide();
    m_history->verticalHeader()->hide();
    m_history->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The amounts take the width they need and the movements get the rest, so a longer amount can
    // make the movement text wrap differently.
    m_history->horizontalHeader()->setSectionResizeMode(WalletHistoryModel::Movement,
                                                        QHeaderView::Stretch);
    m_history->horizontalHeader()->setSectionResizeMode(WalletHistoryModel::Amount,
                                                        QHeaderView::ResizeToContents);
    // Wrapped lines depend on the width: fit the rows again whenever it
    // changes, once the columns have taken the new width.
    m_history->installEventFilter(this);
    column->addWidget(workspace_blocks::panel({m_empty, m_history}, body));
    column->addStretch(1);
    setWidget(body);
    workspace_blocks::rememberScroll(this, QStringLiteral("wallet"));
    // Comes last because refresh() writes to the labels, the table and the model created above.
    refresh();
}

// Sets the fixed texts again along with the data, so one call also brings in a changed language.
// The rows must reach the model before fitHistory(), which measures them.
void WalletPage::refresh() {
    const WalletView view = walletView(m_root.dashboard(), translator(m_root));
    m_title->setText(m_root.t(QStringLiteral("Demo balans")));
    m_balance->setText(view.balanceText);
    const bool empty = view.rows.isEmpty();
    m_empty->setText(m_root.t(QStringLiteral("Hozircha yozuv topilmadi.")));
    m_empty->setVisible(empty);
    m_history->setVisible(!empty);
    m_history->setAccessibleName(m_root.t(QStringLiteral("Demo balans")));
    m_model->setRows(view.rows);
    fitHistory();
}

bool WalletPage::eventFilter(QObject* watched, QEvent* event) {
    // Compares widths alone because fitHistory() changes the table's height, which sends another
    // resize event here. Reacting to height as well would make the page answer its own change.
    if (watched == m_history && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->oldSize().width() !=
            static_cast<QResizeEvent*>(event)->size().width()) {
        // Queued, so it runs after the table has handled this resize. A direct call would measure
        // the wrapping at the old column widths.
        QMetaObject::invokeMethod(this, &WalletPage::fitHistory, Qt::QueuedConnection);
    }
    // The event is passed on, not consumed, so the table still gets its resize.
    return QScrollArea::eventFilter(watched, event);
}

void WalletPage::fitHistory() {
    // The page scrolls; the list shows every movement.
    m_history->resizeRowsToContents();
    // The hidden vertical header still knows the total height of the rows. With three rows of 40
    // pixels and a frame of 1 this gives 120 + 2 + 2 = 124.
    m_history->setFixedHeight(m_history->verticalHeader()->length() + 2 * m_history->frameWidth() +
                              2);
}
