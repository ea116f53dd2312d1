/*
 * Loads a customer's past visits through an injected coroutine and shows at most one child widget
 * at a time: a busy bar while waiting, a reload button after a failure, or a box with the history.
 * load() drives this by setting m_state and then calling the matching show method. Those methods
 * begin with clearContent(), so m_content is the one widget in the layout, or null. The reload
 * button starts load() again.
 */
#include "finance/ui/management_customer_history.h"

#include "core/records.h"
#include "core/ui/material_icons.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace {

// QLabel guesses the format by default; fixing it to plain text shows a room called "<b>A</b>"
// with its tags instead of in bold.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// JSON numbers arrive as doubles. Rounding to a whole number first avoids fractions and exponents:
// 2.5 gives "3", and a million gives "1000000", not "1e+06".
QString countText(double count) {
    return QString::number(static_cast<qlonglong>(std::llround(count)));
}

} // namespace

ManagementCustomerHistory::ManagementCustomerHistory(Loader loader, Translate t,
                                                     DateFormatter formatDate, QWidget* parent)
    : QWidget(parent), m_loader(std::move(loader)), m_t(std::move(t)),
      m_formatDate(std::move(formatDate)) {
    setObjectName(QStringLiteral("customerHistory"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The coroutine runs at once up to its first wait and then goes on without the task object.
    // The layout must exist before this call, because load() adds the busy bar to it before it
    // suspends.
    [[maybe_unused]] auto loading = load();
}

void ManagementCustomerHistory::clearContent() {
    // Deleting a child widget also takes it out of the layout. The pointer must be reset, since
    // showHistory() may put nothing in its place and the next call would otherwise delete the same
    // widget twice.
    delete m_content;
    m_content = nullptr;
}

QCoro::Task<> ManagementCustomerHistory::load() {
    // The widget can be destroyed while the loader is awaited. This pointer then turns null, and
    // it is checked before a member is touched again.
    QPointer<ManagementCustomerHistory> self(this);
    m_state = State::Loading;
    showLoading();
    // The loader is kept by the block; a copy keeps it alive across the wait.
    const Loader loader = m_loader;
    QJsonObject answer;
    bool failed = false;
    try {
        // An empty loader counts as a failed load and is not called.
        if (!loader) {
            failed = true;
        } else {
            answer = co_await loader();
        }
    } catch (...) {
        // The failure is only noted here. The exception may arrive after the widget is gone, so
        // the reload button is shown further down, behind the check of self.
        failed = true;
    }
    if (!self) {
        co_return;
    }
    if (failed) {
        m_state = State::Failed;
        showFailed();
        co_return;
    }
    m_history = answer;
    m_state = State::Shown;
    showHistory();
}

void ManagementCustomerHistory::showLoading() {
    clearContent();
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("customerHistoryProgress"));
    // A range of 0 to 0 turns the bar into a busy indicator, as the length of the wait is unknown.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    m_content = bar;
    m_layout->addWidget(bar);
}

void ManagementCustomerHistory::showFailed() {
    clearContent();
    auto* button = new QPushButton(m_t(QStringLiteral("Tashrif tarixini qayta yuklash")), this);
    button->setObjectName(QStringLiteral("customerHistoryReload"));
    button->setProperty("variant", QStringLiteral("text"));
    button->setIcon(
        material_icons::icon(QStringLiteral("refresh"), palette().color(QPalette::ButtonText)));
    connect(button, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto again = load(); });
    m_content = button;
    m_layout->addWidget(button);
}

void ManagementCustomerHistory::showHistory() {
    clearContent();
    // A missing "available" reads as false as well. The state is still Shown then, with m_content
    // left null.
    if (!m_history.value(QStringLiteral("available")).toBool()) {
        // No history to tell: the block takes no room at all.
        return;
    }
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("customerHistoryBox"));
    // The selector names this one box because QLabel is itself a QFrame; a plain QFrame rule would
    // draw the border around the labels inside too.
    box->setStyleSheet(QStringLiteral("QFrame#customerHistoryBox { border: 1px solid "
                                      "palette(mid); border-radius: 10px; }"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    auto* title = plainLabel(m_t(QStringLiteral("Avvalgi tashriflar")), box);
    title->setProperty("role", QStringLiteral("titleMedium"));
    layout->addWidget(title);

    if (m_history.value(QStringLiteral("regular")).toBool()) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        auto* star = new QLabel(box);
        star->setObjectName(QStringLiteral("regularStar"));
        star->setPixmap(
            material_icons::icon(QStringLiteral("star"), QColor(0xF5, 0xA6, 0x23)).pixmap(18, 18));
        row->addWidget(star);
        row->addWidget(plainLabel(m_t(QStringLiteral("Doimiy mijoz")), box), 1);
        layout->addLayout(row);
    }

    const double count = number(m_history, QStringLiteral("count"));
    layout->addWidget(plainLabel(
        m_t(QStringLiteral("So‘nggi 12 oy")) + QStringLiteral(": ") + countText(count), box));
    // The test rounds just as countText() does, so a count of 0.4 is shown as "0" and also gets
    // this line.
    if (std::llround(count) == 0) {
        layout->addWidget(
            plainLabel(m_t(QStringLiteral("Tasdiqlangan avvalgi tashrif topilmadi.")), box));
    }
    const QString favourite = value(m_history, QStringLiteral("favoriteRoom"));
    if (!favourite.isEmpty()) {
        layout->addWidget(plainLabel(
            m_t(QStringLiteral("Ko‘p tanlagan xona")) + QStringLiteral(": ") + favourite, box));
    }

    const QList<QJsonObject> recent = records(m_history.value(QStringLiteral("recent")));
    if (!recent.isEmpty()) {
        auto* toggle = new QToolButton(box);
        toggle->setObjectName(QStringLiteral("recentVisitsToggle"));
        toggle->setText(m_t(QStringLiteral("So‘nggi tashriflar")));
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        toggle->setCheckable(true);
        toggle->setChecked(false);
        layout->addWidget(toggle);

        auto* list = new QWidget(box);
        list->setObjectName(QStringLiteral("recentVisits"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(12, 0, 0, 0);
        rows->setSpacing(4);
        for (const QJsonObject& visit : recent) {
            // Without a date formatter the date is shown as it came in the answer.
            auto* date =
                plainLabel(m_formatDate ? m_formatDate(value(visit, QStringLiteral("date")))
                                        : value(visit, QStringLiteral("date")),
                           list);
            date->setObjectName(QStringLiteral("visitDate"));
            rows->addWidget(date);
            const QString room = value(visit, QStringLiteral("room"));
            if (!room.isEmpty()) {
                auto* subtitle = plainLabel(room, list);
                subtitle->setObjectName(QStringLiteral("visitRoom"));
                subtitle->setProperty("role", QStringLiteral("label"));
                rows->addWidget(subtitle);
            }
        }
        list->setVisible(false);
        layout->addWidget(list);
        // The list starts hidden to match the unchecked toggle and its right arrow; from here on
        // both follow the toggled signal. Toggle and list are children of the same box, so they go
        // together when the content is cleared.
        connect(toggle, &QToolButton::toggled, list, [toggle, list](bool open) {
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            list->setVisible(open);
        });
    }
    m_content = box;
    m_layout->addWidget(box);
}
