/*
 * Builds modal calendar and time dialogs and lets coroutine callers await the answer without a
 * nested event loop. A chooser creates its picker widget, has pickerDialog frame it, and suspends
 * in awaitPicker until the dialog finishes or is destroyed. PickerWait carries that event back
 * into the coroutine through a zero timer. The chooser then reads the picker and deletes the
 * dialog, in that order, because the picker is the dialog's child.
 */
#include "core/ui/choose_day.h"

#include "core/owner_mobile.h"
#include "core/formatting.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <functional>
#include <utility>

namespace {

// Resumes the waiting coroutine from the event loop once the picker has ended,
// never inside the dialog's own signal or destruction.
struct PickerWait {
    bool ended = false;
    std::coroutine_handle<> waiting;

    // Only the first call counts: finished and destroyed can both arrive for one dialog, and a
    // coroutine handle must not be resumed twice for one suspension.
    void wake() {
        if (ended) {
            return;
        }
        ended = true;
        // With nobody waiting yet only the flag is set, and await_ready then lets the later
        // co_await pass without suspending.
        if (waiting) {
            const std::coroutine_handle<> handle = std::exchange(waiting, nullptr);
            // The application is the timer's context, so the resumption still runs if the dialog
            // dies in between. The lambda holds the bare handle rather than this object, which
            // lives in the frame being resumed.
            QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
        }
    }

    struct Awaiter {
        PickerWait& wait;
        bool await_ready() const noexcept { return wait.ended; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wait.waiting = handle; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{*this}; }
};

// Finds the window the picker sits over. An open modal comes before the active window, so a picker
// opened from a dialog stacks on that dialog. The result may be null, which leaves the picker
// without a parent.
QWidget* hostFor(QWidget* parent) {
    if (parent != nullptr) {
        return parent->window();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return QApplication::activeWindow();
}

// The dialog frame: the picker on top, "Yopish" and "Tanlash" below.
QDialog* pickerDialog(OwnerMobile& root, QWidget* parent, const QString& objectName,
                      QWidget* picker) {
    auto* dialog = new QDialog(hostFor(parent));
    dialog->setObjectName(objectName);
    dialog->setModal(true);
    // Closing must only hide the dialog: the choosers read the picker afterwards and delete the
    // dialog themselves.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(dialog);
    // The picker arrives without this dialog as its parent; from here the dialog owns it and
    // destroys it along with itself.
    picker->setParent(dialog);
    layout->addWidget(picker);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* close = new QPushButton(root.t(QStringLiteral("Yopish")), dialog);
    close->setProperty("variant", QStringLiteral("text"));
    // Keeps Enter from pressing the dismissing button when it has the focus; the choosing button
    // is the default.
    close->setAutoDefault(false);
    auto* choose = new QPushButton(root.t(QStringLiteral("Tanlash")), dialog);
    choose->setDefault(true);
    buttons->addWidget(close);
    buttons->addWidget(choose);
    layout->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(choose, &QPushButton::clicked, dialog, &QDialog::accept);
    // Closing from the root takes the same path as the dismiss button, so awaitPicker still gets
    // its finished signal.
    QObject::connect(&root, &OwnerMobile::closeOverlays, dialog, &QDialog::reject);
    return dialog;
}

// Shows the dialog and waits until it is answered or gone; true when accepted.
QCoro::Task<bool> awaitPicker(OwnerMobile& root, QPointer<QDialog> dialog) {
    // The root can be destroyed while this coroutine is suspended, so the reference is used again
    // only while this pointer holds.
    QPointer<OwnerMobile> rootAlive(&root);
    root.dialogOpened();
    root.touch();
    PickerWait wait;
    // Stays false when the dialog is destroyed without finishing, which therefore counts as a
    // dismissal.
    bool accepted = false;
    const QMetaObject::Connection finished =
        QObject::connect(dialog, &QDialog::finished, dialog, [&wait, &accepted](int result) {
            accepted = result == QDialog::Accepted;
            wait.wake();
        });
    const QMetaObject::Connection destroyed =
        QObject::connect(dialog, &QObject::destroyed, [&wait] { wait.wake(); });
    // Unlike exec, show returns at once; the suspension below does the waiting.
    dialog->show();
    dialog->activateWindow();
    co_await wait;
    // The dialog may outlive this frame for a moment; it must not wake it again.
    QObject::disconnect(finished);
    QObject::disconnect(destroyed);
    // Balances dialogOpened for an accepted, dismissed or destroyed dialog alike.
    if (rootAlive) {
        root.dialogClosed();
        root.touch();
    }
    co_return accepted;
}

} // namespace

QCoro::Task<std::optional<QDate>> chooseDay(OwnerMobile& root, std::optional<QDate> initial,
                                            QWidget* parent) {
    // Settles the starting day and both limits before the dialog exists, with today taken from the
    // root's clock rather than the system's.
    const DayChooser setUp = dayChooser(initial, tashkentDay(root.now()), root.language());
    // Named first: the task must not be a temporary of the awaited expression.
    QCoro::Task<std::optional<QDate>> choosing =
        chooseDayBetween(root, setUp.initial, setUp.first, setUp.last, parent);
    co_return co_await std::move(choosing);
}

QCoro::Task<std::optional<DayRange>> chooseDayRange(OwnerMobile& root, std::optional<QDate> first,
                                                    std::optional<QDate> last, QDate earliest,
                                                    QDate latest, QWidget* parent) {
    const QDate today = tashkentDay(root.now());
    const QLocale locale = root.language() == QLatin1String("ru")
                               ? QLocale(QLocale::Russian)
                               : QLocale(QLocale::Uzbek, QLocale::LatinScript, QLocale::Uzbekistan);
    auto* pair = new QWidget();
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    QPointer<QCalendarWidget> calendars[2];
    const QString names[2] = {QStringLiteral("rangeFirst"), QStringLiteral("rangeLast")};
    const std::optional<QDate> initial[2] = {first, last};
    for (int i = 0; i < 2; ++i) {
        auto* calendar = new QCalendarWidget(pair);
        calendar->setObjectName(names[i]);
        calendar->setAccessibleName(
            root.t(i == 0 ? QStringLiteral("Boshlanish") : QStringLiteral("Tugash")));
        calendar->setLocale(locale);
        calendar->setFirstDayOfWeek(Qt::Monday);
        calendar->setMinimumDate(earliest);
        calendar->setMaximumDate(latest);
        // An unset or invalid day falls back to today, and the calendar itself holds the selection
        // within the limits set above.
        calendar->setSelectedDate(initial[i] && initial[i]->isValid() ? *initial[i] : today);
        calendar->setGridVisible(false);
        row->addWidget(calendar);
        calendars[i] = calendar;
    }
    QPointer<QDialog> dialog = pickerDialog(root, parent, QStringLiteral("dayRangeChooser"), pair);

    const bool accepted = co_await awaitPicker(root, dialog);
    std::optional<DayRange> chosen;
    // Either pointer is null if the dialog was destroyed before this frame resumed.
    if (accepted && calendars[0] && calendars[1]) {
        const QDate a = calendars[0]->selectedDate();
        const QDate b = calendars[1]->selectedDate();
        // The two calendars are independent, so the user may pick them in reverse: 20 May on the
        // left and 12 May on the right give 12 to 20 May. Equal days give a range of one day.
        chosen = DayRange{std::min(a, b), std::max(a, b)};
    }
    // Deletes both calendars with the dialog, so the dates must be read before this. A dialog
    // already gone leaves a null pointer, and deleting null does nothing.
    delete dialog.data();
    co_return chosen;
}

QCoro::Task<std::optional<QDate>> chooseDayBetween(OwnerMobile& root, QDate initial, QDate first,
                                                   QDate last, QWidget* parent) {
    auto* calendar = new QCalendarWidget();
    calendar->setObjectName(QStringLiteral("dayCalendar"));
    calendar->setLocale(root.language() == QLatin1String("ru")
                            ? QLocale(QLocale::Russian)
                            : QLocale(QLocale::Uzbek, QLocale::LatinScript, QLocale::Uzbekistan));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    // Needs first to be no later than last. With limits of 5 and 25 March, an initial day of 2
    // March opens on the 5th.
    calendar->setSelectedDate(qBound(first, initial, last));
    calendar->setGridVisible(false);
    QPointer<QDialog> dialog = pickerDialog(root, parent, QStringLiteral("dayChooser"), calendar);
    // A double click or Enter on a day answers at once, without the button.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    QPointer<QCalendarWidget> picker(calendar);

    const bool accepted = co_await awaitPicker(root, dialog);
    std::optional<QDate> chosen;
    if (accepted && picker) {
        chosen = picker->selectedDate();
    }
    delete dialog.data();
    co_return chosen;
}

QCoro::Task<std::optional<QTime>> chooseTime(OwnerMobile& root, QTime initial, QWidget* parent) {
    auto* edit = new QTimeEdit();
    edit->setObjectName(QStringLiteral("timeEdit"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    // Drops seconds, which the field does not show: 14:35:50 starts as 14:35. An invalid time
    // starts at 00:00.
    edit->setTime(initial.isValid() ? QTime(initial.hour(), initial.minute()) : QTime(0, 0));
    QPointer<QDialog> dialog = pickerDialog(root, parent, QStringLiteral("timeChooser"), edit);
    QPointer<QTimeEdit> picker(edit);

    const bool accepted = co_await awaitPicker(root, dialog);
    std::optional<QTime> chosen;
    if (accepted && picker) {
        chosen = picker->time();
    }
    delete dialog.data();
    co_return chosen;
}
