/*
 * Lets the user work on one room: its readiness, its rates by date and its iCal channels.
 * refresh() draws what ResortOperations holds and starts a fetch when the chosen room is not the
 * one last fetched; the panels are rebuilt when their key changes. Edits go through change(),
 * which shows a form, sends the body as a patch, hands the answer back, reloads the root and then
 * shows an export link or date conflicts if the answer has them. The edit methods differ in the
 * fields they build and the body they make. Forms can outlast the page, so their callbacks work on
 * copies and shared drafts.
 */
#include "calendar/ui/management_resort_operations_page.h"

#include "core/api.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/choose_day.h"
#include "core/ui/owner_form.h"
#include "core/ui/workspace_blocks.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <memory>

using namespace operations;
using workspace_blocks::action;
using workspace_blocks::panel;
using workspace_blocks::select;

namespace {

// One chooser serves the whole program and is built at first use. The default returns an empty
// path when the dialog is cancelled, which importCalendar() takes as no choice.
ResortOperationsPage::FileChooser& fileChooser() {
    static ResortOperationsPage::FileChooser chooser = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                            QStringLiteral("iCalendar (*.ics)"));
    };
    return chooser;
}

// Plain text keeps names that come from data from being read as markup. A label made without a
// parent must be put into a panel or layout by the caller, or nothing deletes it.
QLabel* text(const QString& shown, const QString& role = {}, QWidget* parent = nullptr) {
    auto* label = new QLabel(shown, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    return label;
}

// A line of a panel: title over subtitle; a button when it can be tapped,
// plain text otherwise; an optional trailing icon button.
QWidget* tile(const Row& row, const QString& name, std::function<void()> onTap,
              QToolButton* trailing = nullptr) {
    auto* box = new QWidget();
    box->setObjectName(name);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // An empty function counts as false, so a caller whose user lacks the right passes one and
    // gets plain labels instead of a button.
    if (onTap) {
        auto* button = new QPushButton(row.title + QLatin1Char('\n') + row.subtitle, box);
        button->setObjectName(name + QStringLiteral("Open"));
        button->setProperty("variant", QStringLiteral("text"));
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        // The button's text holds title and subtitle with a line break between them. A screen
        // reader gets them apart, as name and description.
        button->setAccessibleName(row.title);
        button->setAccessibleDescription(row.subtitle);
        QObject::connect(button, &QPushButton::clicked, button, std::move(onTap));
        layout->addWidget(button, 1);
    } else {
        auto* lines = new QWidget(box);
        auto* column = new QVBoxLayout(lines);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(text(row.title, QStringLiteral("titleSmall"), lines));
        column->addWidget(text(row.subtitle, QStringLiteral("message"), lines));
        layout->addWidget(lines, 1);
    }
    if (trailing != nullptr) {
        // The trailing button is made without a parent, so the box takes ownership of it here.
        trailing->setParent(box);
        layout->addWidget(trailing);
    }
    return box;
}

// The key order passed to patch() for the bodies made by channelBody(), shared by refreshing and
// unlinking a channel.
QStringList nameOrder() {
    return {QStringLiteral("action"), QStringLiteral("name")};
}

// dayText() takes a date with a time, so the day is put at midnight UTC.
QString dayButtonText(OwnerMobile& root, const QString& label, const QDate& day) {
    return root.t(label) + QStringLiteral(" · ") + dayText(QDateTime(day, QTime(0, 0), Qt::UTC));
}

} // namespace

// Replaces the chooser for pages that are already open too, since it is looked up at each click.
// It must be callable, as the click calls it without a check.
void ResortOperationsPage::setFileChooser(FileChooser chooser) {
    fileChooser() = std::move(chooser);
}

ResortOperationsPage::ResortOperationsPage(OwnerMobile& root, QWidget* parent)
    : QWidget(parent), m_root(root), m_operations(new ResortOperations(root, this)) {
    setObjectName(QStringLiteral("resortOperations"));
    auto* layout =
        workspace_blocks::centredScrollColumn(this, 760, QStringLiteral("resort-operations"));
    // The layout belongs to the scrolled column. Parts created with that column as parent scroll
    // along with it.
    QWidget* column = layout->parentWidget();

    m_heading = text(QString(), QStringLiteral("titleLarge"), column);
    m_heading->setObjectName(QStringLiteral("operationsHeading"));
    layout->addWidget(m_heading);

    m_noRooms = text(QString(), QStringLiteral("message"), column);
    m_noRooms->setObjectName(QStringLiteral("operationsNoRooms"));
    layout->addWidget(m_noRooms);

    m_roomSlot = new workspace_blocks::KeyedSlot(column);
    layout->addWidget(m_roomSlot);

    m_progress = new QProgressBar(column);
    m_progress->setObjectName(QStringLiteral("operationsLoading"));
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    layout->addWidget(m_progress);

    m_failureBox = new QWidget(column);
    auto* failure = new QVBoxLayout(m_failureBox);
    failure->setContentsMargins(0, 0, 0, 0);
    m_failure = text(QString(), QStringLiteral("error"), m_failureBox);
    m_failure->setObjectName(QStringLiteral("operationsFailure"));
    failure->addWidget(m_failure);
    m_retry = new QPushButton(m_failureBox);
    m_retry->setObjectName(QStringLiteral("operationsRetry"));
    // A QCoro task starts at once and runs on when its Task object is dropped, so the result can
    // be ignored here. The page redraws from the changed signal.
    connect(m_retry, &QPushButton::clicked, this,
            [this] { [[maybe_unused]] auto loading = m_operations->fetch(); });
    failure->addWidget(m_retry, 0, Qt::AlignLeft);
    layout->addWidget(m_failureBox);

    m_panels = new QWidget(column);
    m_panelsLayout = new QVBoxLayout(m_panels);
    m_panelsLayout->setContentsMargins(0, 0, 0, 0);
    m_panelsLayout->setSpacing(12);
    layout->addWidget(m_panels);
    layout->addStretch(1);

    connect(m_operations, &ResortOperations::changed, this, &ResortOperationsPage::refresh);
    connect(&m_root, &OwnerMobile::changed, this, &ResortOperationsPage::refresh);
    // The first refresh draws the page before anything is fetched, and with m_fetchedOnce still
    // false it starts no fetch itself. The flag is set before fetch() so that a changed signal
    // sent during that call already finds it set.
    refresh();
    m_fetchedOnce = true;
    [[maybe_unused]] auto loading = m_operations->fetch();
}

// Runs on the changed signals of both ResortOperations and the root. The heading and the room
// choice are brought up to date first, then the state of the load decides between progress bar,
// failure box and panels. At most one of these three shows, and none of them when there are no
// rooms.
void ResortOperationsPage::refresh() {
    m_heading->setText(m_root.t(QStringLiteral("Tariflar, xonalar va kanallar")));
    const QList<QJsonObject> rooms = m_operations->rooms();
    const bool noRooms = rooms.isEmpty();
    m_noRooms->setText(m_root.t(QStringLiteral("Bron qilish uchun xona yoki o‘rin qo‘shing.")));
    m_noRooms->setVisible(noRooms);
    m_roomSlot->setVisible(!noRooms);

    workspace_blocks::Options options;
    QStringList ids;
    // The key gets id and name of each room, so a renamed room changes it as well as an added or
    // removed one. Rooms 1 "A" and 2 "B" with 2 chosen give "1=A|2=B#2", followed by the language.
    for (const QJsonObject& room : rooms) {
        options.append({value(room, QStringLiteral("id")), value(room, QStringLiteral("name"))});
        ids << options.last().first + QLatin1Char('=') + options.last().second;
    }
    const QString chosen = m_operations->chosen();
    // The builder refers to local variables of refresh(), so it must not be kept for later. The
    // callback inside it holds just the page pointer and may run at any time while the page lives.
    m_roomSlot->place(ids.join(QLatin1Char('|')) + QLatin1Char('#') + chosen + m_root.language(),
                      [&](QWidget* parent) -> QWidget* {
                          auto* field = select(
                              m_root, QStringLiteral("Xona"), chosen, options,
                              [this](const QString& id) { m_operations->selectRoom(id); }, false,
                              parent);
                          field->setObjectName(QStringLiteral("operationsRoom"));
                          return field;
                      });

    // A new dashboard may have taken the shown room away.
    if (m_fetchedOnce && chosen != m_operations->fetchedFor()) {
        // The rest is left as it was until the fetch reports back. A changed signal that arrives
        // while the chosen and the fetched room still differ would lead here again and start
        // another fetch.
        [[maybe_unused]] auto loading = m_operations->fetch();
        return;
    }
    const ResortOperations::Load load = m_operations->load();
    m_progress->setVisible(!noRooms && load == ResortOperations::Load::Pending);
    m_failureBox->setVisible(!noRooms && load == ResortOperations::Load::Failed);
    m_failure->setText(m_root.t(m_operations->failure()));
    m_retry->setText(m_root.t(QStringLiteral("Qayta urinish")));
    m_panels->setVisible(!noRooms && load == ResortOperations::Load::Ready);
    // Asks whether the panels would show if the page did. They are therefore built on a page that
    // is not on screen yet, and left alone while the room is loading or has failed.
    if (m_panels->isVisibleTo(this)) {
        rebuildPanels();
    }
}

// Throws away the three panels and builds them anew, but leaves them untouched when the key is the
// same. A root change that does not alter the key therefore costs no rebuild.
void ResortOperationsPage::rebuildPanels() {
    const QJsonObject venue = m_operations->venue();
    // A panel that starts to read something new needs it in this key, or it goes on showing the
    // old value. The rights are in it because they decide which buttons exist, and the busy flag
    // because it decides whether the unlink buttons can be pressed.
    const QString key =
        QString::fromUtf8(QJsonDocument(m_operations->snapshot()).toJson(QJsonDocument::Compact)) +
        QLatin1Char('|') + m_operations->chosen() + QLatin1Char('|') + m_root.language() +
        QLatin1Char('|') +
        QString::number(int(m_root.permit(venue, QStringLiteral("booking.manage")))) +
        QString::number(int(m_root.permit(venue, QStringLiteral("price.edit")))) +
        QString::number(int(mayManageChannels(m_root, venue))) +
        QString::number(int(m_root.busy())) +
        value(m_operations->chosenRoom(), QStringLiteral("price"));
    if (key == m_panelsKey) {
        return;
    }
    m_panelsKey = key;
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // hide() clears the screen at once, while deleteLater() keeps a button alive if the rebuild
    // was reached from that button's own handler.
    while (QLayoutItem* item = m_panelsLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The list is evaluated from left to right, which is also the order on screen. setParent()
    // leaves a widget hidden, hence the explicit show().
    for (QWidget* p : {readinessPanel(), ratesPanel(), channelsPanel()}) {
        p->setParent(m_panels);
        m_panelsLayout->addWidget(p);
        p->show();
    }
}

// The state is shown to everyone who sees the panel; the button to change it needs the
// booking.manage right.
QWidget* ResortOperationsPage::readinessPanel() {
    const QJsonObject hk = m_operations->housekeeping();
    QList<QWidget*> children{
        text(m_root.t(QStringLiteral("Xona tayyorligi")), QStringLiteral("titleMedium")),
        text(m_root.t(readinessLabel(value(hk, QStringLiteral("state"))))),
    };
    children.last()->setObjectName(QStringLiteral("readinessState"));
    // A missing time and a null one are treated alike: the line is left out.
    const QJsonValue at = hk.value(QStringLiteral("at"));
    if (!at.isUndefined() && !at.isNull()) {
        children << text(dateText(bookingDate(hk, QStringLiteral("at"))),
                         QStringLiteral("message"));
        children.last()->setObjectName(QStringLiteral("readinessAt"));
    }
    if (m_root.permit(m_operations->venue(), QStringLiteral("booking.manage"))) {
        QPushButton* button = action(m_root, QStringLiteral("Holatni o‘zgartirish"),
                                     QStringLiteral("cleaning_services"),
                                     [this] { [[maybe_unused]] auto changing = housekeeping(); });
        button->setObjectName(QStringLiteral("changeReadiness"));
        children << button;
    }
    QFrame* card = panel(children);
    card->setObjectName(QStringLiteral("readinessPanel"));
    return card;
}

QWidget* ResortOperationsPage::ratesPanel() {
    const bool mayEdit = m_root.permit(m_operations->venue(), QStringLiteral("price.edit"));
    QList<QWidget*> children{
        text(m_root.t(QStringLiteral("Sana bo‘yicha tarif")), QStringLiteral("titleMedium"))};
    int index = 0;
    for (const QJsonObject& rate : m_operations->dateRates()) {
        // Stays empty without the right to edit prices, which makes tile() draw plain text.
        // Otherwise the function holds its own copy of the rate, as the loop's reference ends with
        // the loop.
        std::function<void()> open;
        if (mayEdit) {
            open = [this, rate] { [[maybe_unused]] auto changing = tariff(rate); };
        }
        children << tile(rateRow(rate, m_root.currency()),
                         QStringLiteral("dateRate%1").arg(index++), open);
    }
    if (mayEdit) {
        // An empty optional means a new rate, while a tapped line passes the rate to be edited.
        QPushButton* button =
            action(m_root, QStringLiteral("Tarif qo‘shish"), QStringLiteral("add"),
                   [this] { [[maybe_unused]] auto changing = tariff(std::nullopt); });
        button->setObjectName(QStringLiteral("addTariff"));
        children << button;
    }
    QFrame* card = panel(children);
    card->setObjectName(QStringLiteral("ratesPanel"));
    return card;
}

QWidget* ResortOperationsPage::channelsPanel() {
    const bool manage = mayManageChannels(m_root, m_operations->venue());
    const Translate t = [this](const QString& s) { return m_root.t(s); };
    QList<QWidget*> children{
        text(m_root.t(QStringLiteral("Kanallar")), QStringLiteral("titleMedium")),
        text(m_root.t(QStringLiteral("Booking.com, Airbnb yoki boshqa iCal platformasi. Faqat "
                                     "band sanalar almashiladi.")),
             QStringLiteral("message")),
    };
    // Without the right to manage channels the lines below are still listed, but they cannot be
    // tapped and have no unlink button.
    if (manage) {
        auto* buttons = new QWidget();
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        QPushButton* connectButton =
            action(m_root, QStringLiteral("Kanal havolasini ulash"), QStringLiteral("link"),
                   [this] { [[maybe_unused]] auto changing = connectCalendar(); });
        connectButton->setObjectName(QStringLiteral("connectChannel"));
        QPushButton* importButton =
            action(m_root, QStringLiteral("iCal faylini yuklash"), QStringLiteral("upload_file"),
                   [this] { [[maybe_unused]] auto changing = importCalendar(QString()); });
        importButton->setObjectName(QStringLiteral("importChannel"));
        // The label depends on whether a link exists, because making another one replaces it;
        // exportCalendar() warns about that in its form.
        QPushButton* exportButton =
            action(m_root,
                   m_operations->hasExport() ? QStringLiteral("iCal havolasini yangilash")
                                             : QStringLiteral("iCal havolasi"),
                   QStringLiteral("ios_share"),
                   [this] { [[maybe_unused]] auto changing = exportCalendar(); });
        exportButton->setObjectName(QStringLiteral("exportChannel"));
        for (QPushButton* b : {connectButton, importButton, exportButton}) {
            b->setParent(buttons);
            row->addWidget(b);
        }
        row->addStretch(1);
        children << buttons;
    }
    int index = 0;
    for (const QJsonObject& channel : m_operations->channels()) {
        std::function<void()> open;
        QToolButton* unlink = nullptr;
        if (manage) {
            // An online channel is refreshed through the service. Any other one opens the file
            // import with its name filled in, since a new upload under the same name updates the
            // earlier dates.
            if (online(channel)) {
                open = [this, channel] { [[maybe_unused]] auto c = refreshChannel(channel); };
            } else {
                open = [this, channel] {
                    [[maybe_unused]] auto c =
                        importCalendar(value(channel, QStringLiteral("name")));
                };
            }
            // The index goes up in the tile() call below, so the button named unlinkChannel0 sits
            // in the line named channel0.
            unlink = new QToolButton();
            unlink->setObjectName(QStringLiteral("unlinkChannel%1").arg(index));
            unlink->setText(QStringLiteral("✕"));
            unlink->setToolTip(m_root.t(QStringLiteral("Kanalni uzish")));
            unlink->setAccessibleName(m_root.t(QStringLiteral("Kanalni uzish")));
            // The busy flag is part of the panels' key, so a change of it rebuilds the button with
            // the right state.
            unlink->setEnabled(!m_root.busy());
            connect(unlink, &QToolButton::clicked, this,
                    [this, channel] { [[maybe_unused]] auto c = unlinkChannel(channel); });
        }
        children << tile(channelRow(channel, t), QStringLiteral("channel%1").arg(index++), open,
                         unlink);
    }
    QFrame* card = panel(children);
    card->setObjectName(QStringLiteral("channelsPanel"));
    return card;
}

// The common path of the edits. body builds the fields, makeBody is called at saving time and so
// reads the draft as it stands then, and order is the key order for patch(). The arguments are
// taken by value because the coroutine is suspended while the form is open, when references to a
// caller's temporaries would no longer hold.
QCoro::Task<> ResortOperationsPage::change(QString title, FormBody body,
                                           std::function<QJsonObject()> makeBody, QStringList order,
                                           FormOptions options) {
    // The page can be destroyed while a form is open, so after each wait its members are used only
    // if self is still set. The root is held as a plain reference and must outlive the coroutine.
    QPointer<ResortOperationsPage> self(this);
    OwnerMobile& root = m_root;
    QPointer<ResortOperations> operations(m_operations);
    // Holds a guarded pointer to the operations instead of the page. If they are gone by the time
    // of saving, nothing can be sent and the save fails with the general message.
    std::function<QCoro::Task<QJsonObject>()> save = [operations, makeBody,
                                                      order]() -> QCoro::Task<QJsonObject> {
        const QJsonObject sent = makeBody();
        if (!operations) {
            throw ValidationError(api::genericActionFailure());
        }
        QCoro::Task<QJsonObject> patching = operations->patch(sent, order);
        co_return co_await std::move(patching);
    };
    QCoro::Task<std::optional<QJsonObject>> form =
        showForm<QJsonObject>(root, std::move(title), std::move(body), std::move(save), options);
    const std::optional<QJsonObject> answer = co_await std::move(form);
    // No answer means that nothing was saved, so there is nothing to take over or reload.
    if (!answer || !self) {
        co_return;
    }
    // The answer is handed over before the reload starts, so any refresh() that the reload sets
    // off comes after it.
    m_operations->takeAnswer(*answer);
    // Captures the root and not the page, so the reload can finish even if the page goes away
    // meanwhile.
    std::function<QCoro::Task<>()> reload = [&root]() -> QCoro::Task<> { co_await root.reload(); };
    QCoro::Task<> reloading = root.run(std::move(reload));
    co_await std::move(reloading);
    // A page that is gone or no longer on screen, for example after a move to another section,
    // opens no further dialogs.
    if (!self || !self->isVisible()) {
        co_return;
    }
    // The link comes first, and conflicts wait until its dialog is closed. The user may have left
    // the page by then, so it is checked again.
    if (const std::optional<QString> token = exportToken(*answer)) {
        QCoro::Task<> linkShown = showExportLink(*token);
        co_await std::move(linkShown);
        if (!self || !self->isVisible()) {
            co_return;
        }
    }
    if (!conflictLines(*answer).isEmpty()) {
        QCoro::Task<> conflictsShown = showConflicts(*answer);
        co_await std::move(conflictsShown);
    }
}

// The chosen state is shared by the select's callback and the body maker, which both run after
// this method has been suspended. The body is made against the record as it was when the form
// opened, even if newer data has arrived since.
QCoro::Task<> ResortOperationsPage::housekeeping() {
    auto state = std::make_shared<QString>(housekeepingStart(m_operations->housekeeping()));
    const QJsonObject current = m_operations->housekeeping();
    OwnerMobile& root = m_root;
    workspace_blocks::Options options;
    for (const QString& k : readinessKeys()) {
        options.append({k, readinessLabel(k)});
    }
    QCoro::Task<> changing = change(
        QStringLiteral("Xona tayyorligi"),
        [&root, state, options](const FormRefresh&) -> QList<QWidget*> {
            auto* field = select(
                root, QStringLiteral("Holat"), *state, options,
                [state](const QString& chosen) { *state = chosen; }, true);
            field->setObjectName(QStringLiteral("readinessChoice"));
            return {field};
        },
        [state, current] { return housekeepingBody(*state, current); }, housekeepingOrder());
    co_await std::move(changing);
}

// Handles both a new rate and the change of an existing one. The days and the reset mark live in a
// TariffDraft, the price in a JSON object of its own because field() edits a key of such an
// object.
QCoro::Task<> ResortOperationsPage::tariff(std::optional<QJsonObject> previous) {
    OwnerMobile& root = m_root;
    auto draft = std::make_shared<TariffDraft>(
        tariffDraft(previous, m_operations->chosenRoom(), tashkentDay(root.now())));
    // Created outside the body builder, which runs again after a change of day or reset, so a
    // price already typed is kept.
    auto priceDraft = std::make_shared<QJsonObject>(
        QJsonObject{{QStringLiteral("price"), managementPriceDigits(draft->price)}});
    QCoro::Task<> changing = change(
        QStringLiteral("Sana bo‘yicha tarif"),
        [&root, draft, priceDraft](const FormRefresh& refresh) -> QList<QWidget*> {
            auto* days = new QWidget();
            auto* row = new QHBoxLayout(days);
            row->setContentsMargins(0, 0, 0, 12);
            auto* start = new QPushButton(
                dayButtonText(root, QStringLiteral("Boshlanish"), draft->from), days);
            start->setObjectName(QStringLiteral("tariffFrom"));
            start->setProperty("variant", QStringLiteral("outlined"));
            auto* end =
                new QPushButton(dayButtonText(root, QStringLiteral("Tugash"), draft->to), days);
            end->setObjectName(QStringLiteral("tariffTo"));
            end->setProperty("variant", QStringLiteral("outlined"));
            // The inner lambda is a coroutine without captures: captures would vanish with the
            // temporary lambda at its first suspension, whereas parameters are copied into the
            // coroutine. The parent is a guarded pointer, since the button may be deleted while
            // the day is being chosen.
            QObject::connect(start, &QPushButton::clicked, start, [&root, draft, refresh, start] {
                [](OwnerMobile& r, std::shared_ptr<TariffDraft> d, FormRefresh f,
                   QPointer<QWidget> parent) -> QCoro::Task<> {
                    const std::optional<QDate> day = co_await chooseDay(r, d->from, parent);
                    // Closing the day dialog without a choice leaves the draft alone. A chosen day
                    // is set through the form's refresh, because the button shows the day it was
                    // built with.
                    if (day) {
                        f([d, day] { chooseTariffStart(*d, *day); });
                    }
                }(root, draft, refresh, start);
            });
            QObject::connect(end, &QPushButton::clicked, end, [&root, draft, refresh, end] {
                [](OwnerMobile& r, std::shared_ptr<TariffDraft> d, FormRefresh f,
                   QPointer<QWidget> parent) -> QCoro::Task<> {
                    const std::optional<QDate> day = co_await chooseDay(r, d->to, parent);
                    if (day) {
                        f([d, day] { chooseTariffEnd(*d, *day); });
                    }
                }(root, draft, refresh, end);
            });
            row->addWidget(start);
            row->addWidget(end);
            row->addStretch(1);
            // A rate that goes back to the main tariff needs no price of its own, so the field is
            // disabled while the reset box is ticked.
            QWidget* price =
                field(root, *priceDraft, QStringLiteral("price"), QStringLiteral("Bir kecha narxi"),
                      {.enabled = !draft->reset, .moneyInput = true});
            auto* reset = new QCheckBox(root.t(QStringLiteral("Asosiy tarifga qaytarish")));
            reset->setObjectName(QStringLiteral("tariffReset"));
            // Set before the signal is connected. In the other order, building the form with reset
            // on would emit toggled and ask for another refresh at once.
            reset->setChecked(draft->reset);
            QObject::connect(reset, &QCheckBox::toggled, reset, [draft, refresh](bool on) {
                refresh([draft, on] { draft->reset = on; });
            });
            return {days, price, reset};
        },
        [draft, priceDraft] {
            // The typed price is put into a copy, so a failed save leaves the draft as it was.
            TariffDraft sent = *draft;
            sent.price = value(*priceDraft, QStringLiteral("price"));
            return tariffBody(sent);
        },
        tariffOrder());
    co_await std::move(changing);
}

QCoro::Task<> ResortOperationsPage::connectCalendar() {
    OwnerMobile& root = m_root;
    // Starts with the first platform, so the list of platforms must not be empty. The first half
    // of a pair is the key that is sent, the second is the label.
    auto provider = std::make_shared<QString>(platforms().first().first);
    auto draft = std::make_shared<QJsonObject>(QJsonObject{{QStringLiteral("url"), QString()}});
    QCoro::Task<> changing = change(
        QStringLiteral("Kanal havolasini ulash"),
        [&root, provider, draft](const FormRefresh&) -> QList<QWidget*> {
            workspace_blocks::Options options;
            for (const auto& p : platforms()) {
                options.append(p);
            }
            auto* platform = select(
                root, QStringLiteral("Platforma"), *provider, options,
                [provider](const QString& chosen) { *provider = chosen; }, false);
            platform->setObjectName(QStringLiteral("channelPlatform"));
            QWidget* url =
                field(root, *draft, QStringLiteral("url"), QStringLiteral("iCal havolasi"),
                      {.keyboard = FieldKeyboard::Url, .secret = true});
            return {platform, url,
                    text(root.t(QStringLiteral("Bandlik har 30 daqiqada tekshiriladi.")),
                         QStringLiteral("message"))};
        },
        [provider, draft] { return connectBody(*provider, value(*draft, QStringLiteral("url"))); },
        connectOrder());
    co_await std::move(changing);
}

// The name is empty when called from the import button and filled in when called from a channel's
// line; it can be edited in both cases.
QCoro::Task<> ResortOperationsPage::importCalendar(QString name) {
    OwnerMobile& root = m_root;
    auto draft = std::make_shared<QJsonObject>(QJsonObject{{QStringLiteral("name"), name}});
    // Empty until a file has been read, in which case importBody() is told that there is no text.
    auto file = std::make_shared<std::optional<IcalFile>>();
    QCoro::Task<> changing = change(
        QStringLiteral("iCal faylini yuklash"),
        [&root, draft, file](const FormRefresh& refresh) -> QList<QWidget*> {
            QWidget* nameField =
                field(root, *draft, QStringLiteral("name"), QStringLiteral("Kanal nomi"));
            auto* choose = new QPushButton(*file ? (*file)->name
                                                 : root.t(QStringLiteral("iCal faylini tanlang")));
            choose->setObjectName(QStringLiteral("chooseIcalFile"));
            choose->setProperty("variant", QStringLiteral("outlined"));
            QObject::connect(choose, &QPushButton::clicked, choose, [&root, file, refresh, choose] {
                // The form's window is the parent, so the file dialog opens above the form.
                const QString path = fileChooser()(choose->window());
                if (path.isEmpty()) {
                    return;
                }
                // The file is read when it is chosen, not when the form is saved. A bad file is
                // reported while the form is still open, and a file picked earlier stays in place.
                const IcalFile read = readIcalFile(path);
                if (!read.ok()) {
                    Q_EMIT root.notice(root.t(read.notice));
                    return;
                }
                refresh([file, read] { *file = read; });
            });
            return {nameField, choose,
                    text(root.t(QStringLiteral(
                             "Shu nom bilan qayta yuklasangiz, eski bandliklar yangilanadi.")),
                         QStringLiteral("message"))};
        },
        [draft, file] {
            return importBody(value(*draft, QStringLiteral("name")),
                              *file ? std::optional<QString>((*file)->text) : std::nullopt);
        },
        importOrder());
    co_await std::move(changing);
}

// Name and failure mark are copied before the form opens, so the form stays with the tapped
// channel even if the list changes behind it. The request names the channel by its name alone.
QCoro::Task<> ResortOperationsPage::refreshChannel(QJsonObject channel) {
    OwnerMobile& root = m_root;
    const QString name = value(channel, QStringLiteral("name"));
    const bool failed = syncFailed(channel);
    QCoro::Task<> changing = change(
        QStringLiteral("Kanalni yangilash"),
        [&root, name, failed](const FormRefresh&) -> QList<QWidget*> {
            QList<QWidget*> items{text(name, QStringLiteral("titleSmall"))};
            if (failed) {
                items << text(root.t(QStringLiteral("Oxirgi yangilanish amalga oshmadi.")),
                              QStringLiteral("error"));
            }
            return items;
        },
        [name] { return channelBody(QStringLiteral("refresh"), name); }, nameOrder());
    co_await std::move(changing);
}

// The form has no fields and serves as the confirmation: the unlink request goes out when it is
// saved, and closing it changes nothing.
QCoro::Task<> ResortOperationsPage::unlinkChannel(QJsonObject channel) {
    OwnerMobile& root = m_root;
    const QString name = value(channel, QStringLiteral("name"));
    QCoro::Task<> changing = change(
        QStringLiteral("Kanalni uzish"),
        [&root, name](const FormRefresh&) -> QList<QWidget*> {
            return {text(name, QStringLiteral("titleSmall")),
                    text(root.t(QStringLiteral("Bu kanaldan olingan bandliklar olib tashlanadi.")),
                         QStringLiteral("message"))};
        },
        [name] { return channelBody(QStringLiteral("unlink"), name); }, nameOrder());
    co_await std::move(changing);
}

// The request is the same for a first link and for a renewed one; has only selects the text. The
// new link itself is shown by change(), once the answer brings a token.
QCoro::Task<> ResortOperationsPage::exportCalendar() {
    OwnerMobile& root = m_root;
    const bool has = m_operations->hasExport();
    QCoro::Task<> changing = change(
        QStringLiteral("iCal havolasi"),
        [&root, has](const FormRefresh&) -> QList<QWidget*> {
            return {text(root.t(has ? QStringLiteral("Eski havola o‘chadi. Yangi havolani "
                                                     "platformalarda almashtiring.")
                                    : QStringLiteral("Havolani tashqi platformaning "
                                                     "kalendariga qo‘shing.")),
                         QStringLiteral("message"))};
        },
        [] { return exportBody(); }, QStringList(QStringLiteral("action")));
    co_await std::move(changing);
}

// Shows the link made from the service address and the token. The form has no save action, so its
// result is not used.
QCoro::Task<> ResortOperationsPage::showExportLink(QString token) {
    OwnerMobile& root = m_root;
    const QString link = exportLink(api::serviceBaseAddress(), token);
    FormOptions options;
    options.save = false;
    QCoro::Task<std::optional<bool>> shown = showForm<bool>(
        root, QStringLiteral("iCal havolasi"),
        [&root, link](const FormRefresh&) -> QList<QWidget*> {
            auto* shown = new QLineEdit(link);
            shown->setObjectName(QStringLiteral("exportLink"));
            shown->setReadOnly(true);
            shown->setAccessibleName(root.t(QStringLiteral("iCal havolasi")));
            auto* copy = new QPushButton(root.t(QStringLiteral("Nusxa olish")));
            copy->setObjectName(QStringLiteral("copyExportLink"));
            // Copies the captured link and not the field's text, so the result does not depend on
            // what is selected there.
            QObject::connect(copy, &QPushButton::clicked, copy, [&root, link] {
                QGuiApplication::clipboard()->setText(link);
                Q_EMIT root.notice(root.t(QStringLiteral("Nusxa olindi")));
            });
            return {text(root.t(QStringLiteral("Havolani faqat ulaydigan platformangizga bering.")),
                         QStringLiteral("message")),
                    shown, copy};
        },
        {}, options);
    co_await std::move(shown);
}

// Called by change() when the answer holds at least one conflict line. The lines are worked out
// once and copied into the builder, so the dialog needs neither the page nor the answer
// afterwards.
QCoro::Task<> ResortOperationsPage::showConflicts(QJsonObject answer) {
    OwnerMobile& root = m_root;
    const QStringList lines = conflictLines(answer);
    FormOptions options;
    options.save = false;
    QCoro::Task<std::optional<bool>> shown = showForm<bool>(
        root, QStringLiteral("Bandliklar ustma-ust tushdi"),
        [&root, lines](const FormRefresh&) -> QList<QWidget*> {
            QList<QWidget*> items{
                text(root.t(QStringLiteral(
                         "Bor bronlar saqlandi. Ikkala platformadagi sanalarni tekshiring.")),
                     QStringLiteral("message"))};
            for (const QString& line : lines) {
                // These labels all share one object name, so a search by name has to ask for the
                // whole list.
                items << text(line);
                items.last()->setObjectName(QStringLiteral("conflictLine"));
            }
            return items;
        },
        {}, options);
    co_await std::move(shown);
}
