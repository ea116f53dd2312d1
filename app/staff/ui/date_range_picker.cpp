#include "staff/ui/date_range_picker.h"

#include "core/formatting.h"
#include "core/owner_mobile.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <coroutine>
#include <utility>

namespace {

// Resumes the waiting coroutine from the event loop once the dialog has
// ended, never inside the dialog's own signal or destruction.
struct DialogEnd {
    bool ended = false;
    std::coroutine_handle<> waiting;

    void wake() {
        if (ended) {
            return;
        }
        ended = true;
        if (waiting) {
            const std::coroutine_handle<> handle = std::exchange(waiting, nullptr);
            QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
        }
    }
    struct Awaiter {
        DialogEnd& end;
        bool await_ready() const noexcept { return end.ended; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { end.waiting = handle; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{*this}; }
};

QCalendarWidget* boundedCalendar(OwnerMobile& root, const QDate& selected, const QDate& today,
                                 const QString& name, QWidget* parent) {
    auto* calendar = new QCalendarWidget(parent);
    calendar->setObjectName(name);
    calendar->setLocale(root.language() == QLatin1String("ru")
                            ? QLocale(QLocale::Russian)
                            : QLocale(QLocale::Uzbek, QLocale::LatinScript, QLocale::Uzbekistan));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setMinimumDate(personnel::firstSelectableDay());
    calendar->setMaximumDate(today);
    calendar->setSelectedDate(selected);
    calendar->setGridVisible(false);
    return calendar;
}

QWidget* hostFor(QWidget* parent) {
    if (parent != nullptr) {
        return parent->window();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return QApplication::activeWindow();
}

} // namespace

QCoro::Task<std::optional<personnel::DateRange>>
chooseDateRange(OwnerMobile& root, std::optional<personnel::DateRange> initial, QWidget* parent) {
    QPointer<OwnerMobile> rootAlive(&root);
    const QDate today = root.now().toUTC().addSecs(kTashkentOffsetSeconds).date();
    const QDate first = initial ? initial->first : today;
    const QDate last = initial ? initial->last : today;

    QPointer<QDialog> dialog = new QDialog(hostFor(parent));
    dialog->setObjectName(QStringLiteral("dateRangePicker"));
    dialog->setModal(true);
    dialog->setWindowTitle(root.t(QStringLiteral("Davr")));
    auto* layout = new QVBoxLayout(dialog);
    auto* calendars = new QHBoxLayout();
    QPointer<QCalendarWidget> from;
    QPointer<QCalendarWidget> to;
    for (const bool start : {true, false}) {
        auto* column = new QVBoxLayout();
        auto* caption = new QLabel(
            root.t(start ? QStringLiteral("Boshlanish") : QStringLiteral("Tugash")), dialog);
        caption->setTextFormat(Qt::PlainText);
        caption->setProperty("role", QStringLiteral("titleMedium"));
        QCalendarWidget* calendar = boundedCalendar(
            root, start ? first : last, today,
            start ? QStringLiteral("rangeFirst") : QStringLiteral("rangeLast"), dialog);
        calendar->setAccessibleName(caption->text());
        caption->setBuddy(calendar);
        column->addWidget(caption);
        column->addWidget(calendar);
        calendars->addLayout(column);
        (start ? from : to) = calendar;
    }
    layout->addLayout(calendars);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* close = new QPushButton(root.t(QStringLiteral("Yopish")), dialog);
    close->setProperty("variant", QStringLiteral("text"));
    close->setAutoDefault(false);
    auto* choose = new QPushButton(root.t(QStringLiteral("Tanlash")), dialog);
    choose->setObjectName(QStringLiteral("chooseRange"));
    choose->setDefault(true);
    buttons->addWidget(close);
    buttons->addWidget(choose);
    layout->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(choose, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(&root, &OwnerMobile::closeOverlays, dialog, &QDialog::reject);

    root.dialogOpened();
    root.touch();
    DialogEnd end;
    bool accepted = false;
    const QMetaObject::Connection finished =
        QObject::connect(dialog, &QDialog::finished, dialog, [&end, &accepted](int result) {
            accepted = result == QDialog::Accepted;
            end.wake();
        });
    const QMetaObject::Connection destroyed =
        QObject::connect(dialog, &QObject::destroyed, [&end] { end.wake(); });
    dialog->show();
    dialog->activateWindow();
    co_await end;
    QObject::disconnect(finished);
    QObject::disconnect(destroyed);
    if (rootAlive) {
        root.dialogClosed();
        root.touch();
    }
    std::optional<personnel::DateRange> chosen;
    if (accepted && from && to) {
        QDate a = from->selectedDate();
        QDate b = to->selectedDate();
        if (b < a) {
            std::swap(a, b);
        }
        chosen = personnel::DateRange{a, b};
    }
    delete dialog.data();
    co_return chosen;
}
