/*
 * Shows a form for offering a discount on a free date and, below it, the venue's current deals,
 * each with a button that withdraws it. The state lives in ManagementStayDeals: the widgets pass
 * each edit to it, and its changed signal runs refresh(), which copies the state back to the
 * screen. The two number fields are the exception, as they are filled once and afterwards only
 * report what is typed. The constructor connects that signal and draws once before it starts
 * loading, so the results of the load have a screen to land on.
 */
#include "calendar/ui/stay_deals_page.h"

#include "calendar/stay_deals.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/choose_day.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace {

// Plain text format keeps markup in venue or deal data from being rendered; it appears as typed.
// An empty role leaves the property unset.
QLabel* plain(const QString& shown, const QString& role, QWidget* parent) {
    auto* label = new QLabel(shown, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    return label;
}

// The validator accepts zero to three digits, so the field can be emptied while editing. It checks
// the form only, not the range: 0 and 999 both pass here. The edit owns the validator.
QLineEdit* numberField(const QString& name, const QString& label, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(label);
    edit->setPlaceholderText(label);
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), edit));
    return edit;
}

} // namespace

// The clock is taken in UTC and shifted by the Tashkent offset, so its date part reads as the
// local day. With five hours, 20:30 UTC on the 1st becomes 01:30 on the 2nd.
StayDealsPanel::StayDealsPanel(OwnerMobile& root, const QJsonObject& venue, QWidget* parent)
    : QWidget(parent), m_root(root),
      m_deals(new ManagementStayDeals(root, venue,
                                      root.now().toUTC().addSecs(kTashkentOffsetSeconds), this)) {
    setObjectName(QStringLiteral("stayDeals"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(plain(QStringLiteral("Bugun bo‘sh"), QStringLiteral("titleMedium"), this));
    layout->addWidget(plain(QStringLiteral("Yaqin 72 soat ichida boshlanadigan bo‘sh sana uchun "
                                           "10–50% chegirma. Band vaqt katalogdan chiqadi."),
                            QStringLiteral("message"), this));
    m_loading = new QProgressBar(this);
    m_loading->setObjectName(QStringLiteral("stayDealsLoading"));
    // A range of 0 to 0 makes the bar run without a percentage, as the length of a load isn't
    // known.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedHeight(4);
    layout->addWidget(m_loading);

    m_form = new QWidget(this);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    m_roomLabel = plain(QStringLiteral("Xona"), QStringLiteral("label"), m_form);
    form->addWidget(m_roomLabel);
    m_room = new QComboBox(m_form);
    m_room->setObjectName(QStringLiteral("stayDealRoom"));
    m_room->setAccessibleName(QStringLiteral("Xona"));
    m_roomLabel->setBuddy(m_room);
    // Rooms are added once, here, with the id as item data; refresh() only selects among them by
    // that id.
    for (const QJsonObject& room : m_deals->rooms()) {
        m_room->addItem(value(room, QStringLiteral("name")), value(room, QStringLiteral("id")));
    }
    // activated fires only on a user's choice, so the setCurrentIndex in refresh() doesn't come
    // back here as an edit.
    connect(m_room, &QComboBox::activated, this,
            [this](int index) { m_deals->setRoomId(m_room->itemData(index).toString()); });
    form->addWidget(m_room);
    m_date = new QPushButton(m_form);
    m_date->setObjectName(QStringLiteral("stayDealDate"));
    m_date->setProperty("variant", QStringLiteral("outlined"));
    connect(m_date, &QPushButton::clicked, this, &StayDealsPanel::pickDate);
    form->addWidget(m_date, 0, Qt::AlignLeft);
    auto* numbers = new QHBoxLayout();
    m_nights = numberField(QStringLiteral("stayDealNights"), QStringLiteral("Kechalar"), m_form);
    m_percent =
        numberField(QStringLiteral("stayDealPercent"), QStringLiteral("Chegirma (%)"), m_form);
    // Filled before the connections below, so the starting texts aren't written back as edits.
    m_nights->setText(m_deals->nightsText());
    m_percent->setText(m_deals->percentText());
    connect(m_nights, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_deals->setNightsText(text); });
    connect(m_percent, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_deals->setPercentText(text); });
    for (auto [edit, label] : {std::pair{m_nights, QStringLiteral("Kechalar")},
                               std::pair{m_percent, QStringLiteral("Chegirma (%)")}}) {
        auto* column = new QVBoxLayout();
        QLabel* caption = plain(label, QStringLiteral("label"), m_form);
        caption->setBuddy(edit);
        column->addWidget(caption);
        column->addWidget(edit);
        numbers->addLayout(column);
    }
    form->addLayout(numbers);
    m_publish = new QPushButton(QStringLiteral("Chegirmani e’lon qilish"), m_form);
    m_publish->setObjectName(QStringLiteral("publishStayDeal"));
    // A QCoro task starts at once and runs on after its Task object is dropped, so the result can
    // be discarded.
    connect(m_publish, &QPushButton::clicked, this,
            [this] { [[maybe_unused]] auto publishing = m_deals->publish(); });
    form->addWidget(m_publish, 0, Qt::AlignLeft);
    layout->addWidget(m_form);

    m_disabled = plain(QStringLiteral("Bu yo‘nalishda chegirmalar hali yoqilmagan."),
                       QStringLiteral("message"), this);
    m_disabled->setObjectName(QStringLiteral("stayDealsDisabled"));
    layout->addWidget(m_disabled);
    m_message = plain(QString(), QStringLiteral("message"), this);
    m_message->setObjectName(QStringLiteral("stayDealsMessage"));
    layout->addWidget(m_message);
    m_list = new QWidget(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    connect(m_deals, &ManagementStayDeals::changed, this, &StayDealsPanel::refresh);
    refresh();
    [[maybe_unused]] auto loading = m_deals->load();
}

void StayDealsPanel::pickDate() {
    if (m_deals->busy()) {
        return;
    }
    // The panel and root are passed as parameters because those are kept in the coroutine's frame;
    // captures would die with this temporary lambda at the first suspension. QPointer notices if
    // the panel is deleted while the day is being chosen.
    [](QPointer<StayDealsPanel> self, OwnerMobile& root) -> QCoro::Task<> {
        // Reading through self without a check is fine up to here, as nothing has suspended since
        // the call.
        QCoro::Task<std::optional<QDate>> picking =
            chooseDayBetween(root, self->m_deals->date().date(), self->m_deals->firstDay(),
                             self->m_deals->lastDay(), self);
        const std::optional<QDate> day = co_await std::move(picking);
        // After the wait the panel may be gone, or no day may have come back; either way the date
        // stays as it was.
        if (self && day) {
            self->m_deals->setDate(*day);
        }
    }(QPointer<StayDealsPanel>(this), m_root);
}

// Runs on every change of the deals, so it updates the form in place and rebuilds the rows only
// when their key differs.
void StayDealsPanel::refresh() {
    const bool loading = m_deals->loading();
    const bool enabled = m_deals->enabled();
    const bool busy = m_deals->busy();
    m_loading->setVisible(loading);
    m_form->setVisible(!loading && enabled);
    m_roomLabel->setVisible(m_deals->isResort());
    m_room->setVisible(m_deals->isResort());
    m_room->setEnabled(!busy);
    // An id that isn't in the box gives index -1, which clears the selection.
    if (const auto id = m_deals->roomId()) {
        m_room->setCurrentIndex(m_room->findData(*id));
    }
    m_date->setText(ManagementStayDeals::day(m_deals->date()));
    m_date->setAccessibleName(ManagementStayDeals::day(m_deals->date()));
    m_date->setEnabled(!busy);
    m_publish->setEnabled(!busy);
    // The "not enabled" note gives way to a message: if loading ends with deals disabled and a
    // message set, only the message shows.
    m_disabled->setVisible(!loading && !enabled && m_deals->message().isEmpty());
    m_message->setText(m_deals->message());
    m_message->setVisible(!m_deals->message().isEmpty());

    // The key covers everything a row depends on: the two flags, then each deal as compact JSON.
    // Idle and enabled with one deal gives "01{...}". The flags belong in it because the remove
    // buttons take their enabled state only when built; without them, a change of busy alone would
    // leave the buttons stale.
    QString key = QString::number(int(busy)) + QString::number(int(enabled));
    for (const QJsonObject& deal : m_deals->deals()) {
        key += QString::fromUtf8(QJsonDocument(deal).toJson(QJsonDocument::Compact));
    }
    if (key == m_listKey) {
        return;
    }
    m_listKey = key;
    // takeAt hands over the layout item but not its widget, so both need disposal. The widget is
    // hidden now and deleted later, since this can run inside the click of a button in that very
    // row.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    int index = 0;
    for (const QJsonObject& deal : m_deals->deals()) {
        auto* row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("stayDeal%1").arg(index++));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout();
        texts->addWidget(
            plain(ManagementStayDeals::dealTitle(deal), QStringLiteral("titleSmall"), row));
        texts->addWidget(
            plain(ManagementStayDeals::dealSubtitle(deal), QStringLiteral("message"), row));
        line->addLayout(texts, 1);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("withdrawStayDeal"));
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(QStringLiteral("Chegirmani olib tashlash"));
        remove->setAccessibleName(QStringLiteral("Chegirmani olib tashlash"));
        remove->setEnabled(!busy && enabled);
        // Copied into the handler by value, because the click comes long after the loop's deal
        // reference has ended.
        const QString id = value(deal, QStringLiteral("id"));
        connect(remove, &QToolButton::clicked, this, [this, id] {
            [[maybe_unused]] auto c = m_deals->change(QStringLiteral("DELETE"), {}, id);
        });
        line->addWidget(remove);
        m_listLayout->addWidget(row);
    }
}
