/*
 * Turns a booking record into a column of labels, gaps and button rows. Each new record or refresh
 * computes the blocks again, reduces them to a signature string and rebuilds the widgets only when
 * that string differs from the last one. The customer history is the exception: it is moved from
 * one build to the next as long as its key stays the same. Buttons hand the current record to the
 * booking actions and are disabled while the root is busy.
 */
#include "workspace/ui/booking_details_view.h"

#include "core/api.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/material_icons.h"
#include "finance/ui/management_customer_history.h"
#include "workspace/booking_actions.h"
#include "workspace/ui/booking_action_dialogs.h"
#include "core/ui/flow_layout.h"
#include "core/ui/workspace_blocks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString iconName(DetailIcon icon) {
    switch (icon) {
    case DetailIcon::Arrival:
        return QStringLiteral("login");
    case DetailIcon::Departure:
        return QStringLiteral("logout");
    case DetailIcon::Note:
        return QStringLiteral("sticky_note_2");
    case DetailIcon::Checklist:
        return QStringLiteral("checklist");
    case DetailIcon::PersonOff:
        return QStringLiteral("person_off");
    case DetailIcon::Clock:
        return QStringLiteral("schedule");
    case DetailIcon::Cross:
        return QStringLiteral("close");
    case DetailIcon::Check:
        return QStringLiteral("check");
    }
    return QStringLiteral("check");
}

// What the drawn blocks depend on, to skip redraws that would change nothing.
QString signatureOf(const QList<DetailBlock>& blocks) {
    // One line per block, with its buttons in brackets. Two buttons labelled A and B end the line
    // as "[A,...][B,...]", so a changed label, icon, fill, action or argument is enough to cause a
    // redraw.
    QString text;
    for (const DetailBlock& block : blocks) {
        text += QString::number(int(block.part)) + QLatin1Char('|') +
                QString::number(int(block.style)) + QLatin1Char('|') + block.text +
                QLatin1Char('|') + QString::number(block.gap) + QLatin1Char('|') + block.key;
        for (const DetailButton& button : block.buttons) {
            text += QLatin1Char('[') + button.label + QLatin1Char(',') +
                    QString::number(int(button.icon)) + QLatin1Char(',') +
                    QString::number(int(button.filled)) + QLatin1Char(',') +
                    QString::number(int(button.action)) + QLatin1Char(',') + button.argument +
                    QLatin1Char(']');
        }
        text += QLatin1Char('\n');
    }
    return text;
}

// A free coroutine with parameters taken by value: its frame owns the pointer and the id, so they
// stay valid across the wait even if the loader lambda is destroyed. A missing root reaches the
// awaiting code as an exception.
QCoro::Task<QJsonObject> historyOf(QPointer<OwnerMobile> root, QString bookingId) {
    if (!root) {
        throw ValidationError(QStringLiteral("Amal bajarilmadi. Qayta urinib ko‘ring."));
    }
    co_return co_await loadCustomerHistory(*root, bookingId);
}

} // namespace

BookingDetailsView::BookingDetailsView(OwnerMobile& root, const QJsonObject& booking,
                                       QWidget* parent)
    : QWidget(parent), m_root(root), m_booking(booking),
      m_id(value(booking, QStringLiteral("id"))) {
    setObjectName(QStringLiteral("bookingDetails"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    // Any root change may start or end a busy spell, so the buttons follow each one without a
    // redraw.
    connect(&m_root, &OwnerMobile::changed, this, &BookingDetailsView::followBusy);
    refresh();
}

void BookingDetailsView::setBooking(const QJsonObject& booking) {
    m_booking = booking;
    refresh();
}

void BookingDetailsView::followDashboard() {
    // Matches by id, as the dashboard may hold a newer record for it. If the booking is no longer
    // there, the last record stays on screen.
    connect(&m_root, &OwnerMobile::changed, this, [this] {
        for (const QJsonObject& booking : m_root.bookings()) {
            if (value(booking, QStringLiteral("id")) == m_id) {
                setBooking(booking);
                return;
            }
        }
    });
}

void BookingDetailsView::refresh() {
    const QList<DetailBlock> blocks = bookingDetails(m_booking, detailsContext(m_root));
    const QString signature = signatureOf(blocks);
    // The second test lets the very first call through: with no blocks the signature is empty,
    // just like the initial m_signature.
    if (signature == m_signature && !m_items.isEmpty()) {
        return;
    }
    m_signature = signature;
    rebuild(blocks);
}

void BookingDetailsView::followBusy() {
    const bool idle = !m_root.busy();
    for (const QPointer<QWidget>& button : m_buttons) {
        if (button) {
            button->setEnabled(idle);
        }
    }
}

void BookingDetailsView::rebuild(const QList<DetailBlock>& blocks) {
    m_blocks = blocks;
    // The customer history stays out of the clean-up: it loads once per booking.
    for (QWidget* item : std::as_const(m_items)) {
        // Every item leaves the layout, the history too, so that the loop below can add them all
        // again in the new order. The history widget itself survives this step; historyBlock
        // either reuses or replaces it.
        m_layout->removeWidget(item);
        if (item != m_history.data()) {
            delete item;
        }
    }
    m_items.clear();
    m_buttons.clear();
    bool historyShown = false;
    for (const DetailBlock& block : blocks) {
        QWidget* item = block.kind == DetailBlock::Kind::CustomerHistory ? historyBlock(block)
                                                                         : blockWidget(block);
        historyShown = historyShown || block.kind == DetailBlock::Kind::CustomerHistory;
        m_layout->addWidget(item);
        m_items.append(item);
    }
    // With no history block among the new ones, historyBlock was not called, so the kept widget
    // has to be deleted here or it would float in the view outside the layout.
    if (!historyShown && m_history) {
        delete m_history.data();
        m_historyKey.clear();
    }
    // New buttons start enabled; this applies the busy state to them.
    followBusy();
}

QWidget* BookingDetailsView::historyBlock(const DetailBlock& block) {
    // The same key gives back the same widget, with whatever it has already loaded. Another key
    // deletes it and builds a new one, which gets its data through a new loader.
    if (m_history && m_historyKey == block.key) {
        return m_history;
    }
    delete m_history.data();
    QPointer<OwnerMobile> root(&m_root);
    const QString id = m_id;
    ManagementCustomerHistory::Loader loader = [root, id] { return historyOf(root, id); };
    m_history =
        new ManagementCustomerHistory(std::move(loader), translator(m_root), &isoDateText, this);
    m_historyKey = block.key;
    return m_history;
}

QWidget* BookingDetailsView::blockWidget(const DetailBlock& block) {
    if (block.kind == DetailBlock::Kind::Gap) {
        auto* gap = new QWidget(this);
        gap->setFixedHeight(block.gap);
        return gap;
    }
    if (block.kind == DetailBlock::Kind::Buttons) {
        return buttonRow(block.buttons);
    }
    auto* label = new QLabel(block.text, this);
    // Booking text may contain characters that look like markup; plain text shows them as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    switch (block.style) {
    case DetailBlock::Style::LargeTitle:
        label->setProperty("role", QStringLiteral("titleLarge"));
        break;
    case DetailBlock::Style::MediumTitle:
    case DetailBlock::Style::Heading:
        label->setProperty("role", QStringLiteral("titleMedium"));
        break;
    case DetailBlock::Style::Error:
        label->setProperty("role", QStringLiteral("error"));
        break;
    case DetailBlock::Style::Body:
        break;
    }
    return label;
}

QWidget* BookingDetailsView::buttonRow(const QList<DetailButton>& buttons) {
    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(row, 8, 8);
    const ColorScheme& colors = workspace_blocks::currentTheme(m_root).colors;
    for (const DetailButton& button : buttons) {
        auto* push = new QPushButton(button.label, row);
        if (!button.filled) {
            push->setProperty("variant", QStringLiteral("outlined"));
        }
        push->setIcon(material_icons::icon(iconName(button.icon),
                                           button.filled ? colors.onPrimary : colors.primary));
        push->setAccessibleName(button.label);
        // The button is copied into the handler because the list it came from may be gone by the
        // time of the click. The record is read from m_booking at the click, so a newer one that
        // did not change the blocks is used.
        connect(push, &QPushButton::clicked, this, [this, button] {
            // The record as drawn: the action works on what the user saw.
            startBookingAction(m_root, m_booking, button);
        });
        flow->addWidget(push);
        m_buttons.append(push);
    }
    return row;
}
