/*
 * Builds two form dialogs, one for a new booking and one for closing an interval, as coroutines
 * that wait for the form and answer whether it was saved. Each keeps a draft and a JSON object of
 * typed values behind shared pointers, because the form's callbacks use them long after the lines
 * that made them. A change goes from the widget into the typed object, through onChanged into the
 * draft, and in the booking form on to the labels with the computed sums. Saving reads the draft
 * alone. The dishes are edited in a second form over the booking form, and the new total is copied
 * back into the typed object before the outer form is redrawn.
 */
#include "calendar/ui/owner_booking_dialogs.h"

#include "calendar/owner_booking.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/owner_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <memory>

namespace {

// At most `maxLength` characters in the field's input, digits only when asked.
void limitInput(QWidget* box, const QString& key, int maxLength, bool digitsOnly) {
    // The key is also the object name of the editor inside the box. Where neither kind of editor
    // carries that name, nothing happens and the input stays unlimited.
    if (auto* edit = box->findChild<QLineEdit*>(key)) {
        edit->setMaxLength(maxLength);
        if (digitsOnly) {
            // The pattern also matches empty text, so the field can be cleared. Spaces, signs and
            // separators are refused, so pasting "1 000" changes nothing.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edit));
        }
        return;
    }
    if (auto* text = box->findChild<QPlainTextEdit*>(key)) {
        // QPlainTextEdit has no maximum length of its own, so text that is too long is cut after
        // it has been entered.
        QObject::connect(text, &QPlainTextEdit::textChanged, text, [text, maxLength] {
            const QString typed = text->toPlainText();
            // setPlainText() below emits textChanged again; the cut text is exactly maxLength
            // long, so the nested call ends here.
            if (typed.size() <= maxLength) {
                return;
            }
            QTextCursor cursor = text->textCursor();
            // setPlainText() puts the cursor at the start, so its place is saved first and limited
            // to the new end. With a limit of 500, typing past the end leaves the cursor at 500,
            // while typing at position 20 of a full text keeps it there and drops the last
            // character.
            const int position = std::min<int>(cursor.position(), maxLength);
            text->setPlainText(typed.left(maxLength));
            cursor = text->textCursor();
            cursor.setPosition(position);
            text->setTextCursor(cursor);
        });
    }
}

QLabel* plainLabel(const QString& text, const QString& role = QString()) {
    auto* label = new QLabel(text);
    // Names come from data and are shown literally; by default QLabel would treat text that looks
    // like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    return label;
}

// The labels that follow the typed sums while the dialog is open.
struct LiveLabels {
    // The form owns the labels and may destroy them while this struct lives on in the callbacks. A
    // QPointer then reads as null and updateLive() skips that label.
    QPointer<QLabel> remaining;
    QPointer<QLabel> tax;
    QPointer<QLabel> taxNote;
};

// Computes from the draft and not from the typed values, so a caller must hand its change to the
// draft first.
void updateLive(OwnerMobile& root, const OwnerBookingDraft& booking, const LiveLabels& live) {
    const Translate t = [&root](const QString& text) { return root.t(text); };
    const AmountText amount = [&root](double sum) { return root.amount(sum); };
    if (live.remaining) {
        live.remaining->setText(booking.remainingText(t, amount));
    }
    const bool chosen = booking.taxOffered() && booking.taxChosen();
    if (live.tax) {
        live.tax->setVisible(chosen);
        live.tax->setText(booking.taxText(t, amount));
    }
    if (live.taxNote) {
        live.taxNote->setVisible(chosen);
    }
}

// "Menyu": the quantity of every dish; on save the booking takes them and
// its total moves by the change of the dishes' sum. `outer` is refreshed so
// that "Jami summa (so‘m)" shows the new total.
QCoro::Task<> openMenu(OwnerMobile& root, std::shared_ptr<OwnerBookingDraft> booking,
                       std::shared_ptr<QJsonObject> typedDraft, QPointer<OwnerForm> outer) {
    const MenuEdit edit = booking->beginMenu();
    const QList<DishField> fields = booking->menuFields(root.currency());
    // The quantities have their own object and reach the booking only through onSave, so a menu
    // closed without saving changes no dish.
    auto typed = std::make_shared<QJsonObject>();
    for (const DishField& f : fields) {
        // Each dish is entered with its preset, so saveMenu() also receives the dishes that were
        // not touched.
        typed->insert(f.itemId, f.preset);
    }
    FormBody body = [&root, fields, typed](const FormRefresh&) -> QList<QWidget*> {
        QList<QWidget*> items;
        for (const DishField& f : fields) {
            FieldOptions options;
            options.keyboard = FieldKeyboard::Number;
            QWidget* input = field(root, *typed, f.itemId, f.label, options);
            // Three digits allow at most 999 of one dish.
            limitInput(input, f.itemId, 3, true);
            items.append(input);
        }
        return items;
    };
    std::function<QCoro::Task<bool>()> onSave = [booking, edit, typed]() -> QCoro::Task<bool> {
        QHash<QString, QString> quantities;
        for (auto it = typed->begin(); it != typed->end(); ++it) {
            quantities.insert(it.key(), value(*typed, it.key()));
        }
        // The edit taken when the menu opened goes in together with the new quantities. No result
        // is looked at, so the form is told true once this has run.
        booking->saveMenu(edit, quantities);
        co_return true;
    };
    const std::optional<bool> saved =
        co_await showForm<bool>(root, QStringLiteral("Menyu"), std::move(body), std::move(onSave));
    // The outer form may be gone by now, and then there is nothing to redraw. Otherwise the total
    // is written before refresh(), because the rebuilt field takes its text from the typed object.
    if (saved && *saved && outer) {
        typedDraft->insert(QStringLiteral("total"), booking->text(QStringLiteral("total")));
        outer->refresh();
    }
}

} // namespace

QCoro::Task<bool> openOwnerBookingDialog(OwnerMobile& root, QJsonObject venue, QString roomId,
                                         QDateTime start, QDateTime end, QString scope) {
    auto booking = std::make_shared<OwnerBookingDraft>(venue, roomId, start, end, scope);
    // What the fields write; every change is handed to the booking's draft.
    auto typed = std::make_shared<QJsonObject>(booking->draft());
    // One set of pointers serves each run of the body: a run points it at the labels just made,
    // and the callbacks find those.
    auto live = std::make_shared<LiveLabels>();

    // Refreshing the form runs this again, so whatever must survive a redraw is kept in the draft
    // or the typed object, not in the widgets.
    FormBody body = [&root, booking, typed, live](const FormRefresh&) -> QList<QWidget*> {
        const Translate t = [&root](const QString& text) { return root.t(text); };
        const AmountText amount = [&root](double sum) { return root.amount(sum); };
        QList<QWidget*> items;
        auto* name = plainLabel(booking->venueName(), QStringLiteral("titleMedium"));
        name->setObjectName(QStringLiteral("bookingVenue"));
        items.append(name);
        auto* interval = plainLabel(booking->interval(), QStringLiteral("message"));
        interval->setObjectName(QStringLiteral("bookingInterval"));
        interval->setContentsMargins(0, 0, 0, 12);
        items.append(interval);

        const auto input = [&](const QString& key, const QString& label, FieldOptions options) {
            // This callback outlives the helper around it, so it copies the key and the shared
            // pointers instead of referring to locals of the body.
            options.onChanged = [&root, booking, typed, live, key] {
                booking->setText(key, value(*typed, key));
                updateLive(root, *booking, *live);
            };
            return field(root, *typed, key, label, options);
        };
        items.append(
            input(QStringLiteral("firstName"), QStringLiteral("Buyurtmachining ismi"), {}));
        items.append(input(QStringLiteral("lastName"), QStringLiteral("Familiya (ixtiyoriy)"), {}));
        FieldOptions phone;
        phone.keyboard = FieldKeyboard::Phone;
        items.append(input(QStringLiteral("phone"), QStringLiteral("Mobil raqam"), phone));

        if (!booking->menu().isEmpty()) {
            auto* menu = new QPushButton(booking->menuButtonText(t, amount));
            menu->setObjectName(QStringLiteral("bookingMenu"));
            menu->setProperty("variant", QStringLiteral("outlined"));
            QObject::connect(menu, &QPushButton::clicked, menu, [&root, booking, typed, menu] {
                // window() climbs from the button to the dialog around it. If that is not an
                // OwnerForm the pointer is null, and openMenu() leaves the outer form alone.
                QPointer<OwnerForm> outer = qobject_cast<OwnerForm*>(menu->window());
                [[maybe_unused]] auto opening = openMenu(root, booking, typed, outer);
            });
            // The wrapper adds the gap below and lets the button keep its own width at the left.
            auto* spaced = new QWidget();
            auto* layout = new QVBoxLayout(spaced);
            layout->setContentsMargins(0, 0, 0, 12);
            layout->addWidget(menu, 0, Qt::AlignLeft);
            items.append(spaced);
        }

        FieldOptions digits;
        digits.keyboard = FieldKeyboard::Number;
        QWidget* total =
            input(QStringLiteral("total"), QStringLiteral("Jami summa (so‘m)"), digits);
        // Ten digits reach 9 999 999 999, more than a 32-bit integer can hold; the amount
        // callbacks take a double.
        limitInput(total, QStringLiteral("total"), 10, true);
        items.append(total);
        QWidget* deposit = input(QStringLiteral("receivedDeposit"),
                                 QStringLiteral("Olingan zaklad (so‘m)"), digits);
        limitInput(deposit, QStringLiteral("receivedDeposit"), 10, true);
        items.append(deposit);

        live->remaining = plainLabel(QString(), QStringLiteral("titleMedium"));
        live->remaining->setObjectName(QStringLiteral("remainingSum"));
        live->remaining->setContentsMargins(0, 0, 0, 12);
        items.append(live->remaining);
        // Cleared on each run, so without the tax block updateLive() finds null instead of labels
        // from an earlier run.
        live->tax.clear();
        live->taxNote.clear();
        if (booking->taxOffered()) {
            auto* check = new QCheckBox(t(QStringLiteral("Rezident jismoniy shaxs ijarasi · 12%")));
            check->setObjectName(QStringLiteral("taxResident"));
            // Set before the connection is made, so restoring the tick on a redraw does not run
            // the handler.
            check->setChecked(booking->taxChosen());
            // The tick has no entry in the typed object; it goes straight to the draft.
            QObject::connect(check, &QCheckBox::toggled, check, [&root, booking, live](bool on) {
                booking->setTaxChosen(on);
                updateLive(root, *booking, *live);
            });
            items.append(check);
            live->tax = plainLabel(QString());
            live->tax->setObjectName(QStringLiteral("taxEstimate"));
            items.append(live->tax);
            live->taxNote =
                plainLabel(t(QStringLiteral("Hududiy eng kam ijara bazasi hisobga olinmagan.")),
                           QStringLiteral("message"));
            live->taxNote->setContentsMargins(0, 0, 0, 12);
            items.append(live->taxNote);
        }

        FieldOptions note;
        note.multiline = true;
        QWidget* noteField = input(QStringLiteral("note"), QStringLiteral("Izoh"), note);
        limitInput(noteField, QStringLiteral("note"), 500, false);
        items.append(noteField);
        // The sum labels were made empty. This fills them and hides the tax lines if the tax is
        // not chosen, so it has to follow the assignment of the pointers.
        updateLive(root, *booking, *live);
        return items;
    };
    std::function<QCoro::Task<bool>()> onSave = [&root, booking]() -> QCoro::Task<bool> {
        co_return co_await saveOwnerBooking(root, *booking);
    };
    const std::optional<bool> saved = co_await showForm<bool>(root, QStringLiteral("Bronlash"),
                                                              std::move(body), std::move(onSave));
    // A form that ends without a value counts as not saved.
    co_return saved.value_or(false);
}

QCoro::Task<bool> openClosedTimeDialog(OwnerMobile& root, QJsonObject venue, QString roomId,
                                       QDateTime start, QDateTime end) {
    auto closed = std::make_shared<ClosedTimeDraft>(venue, roomId, start, end);
    // Starts empty, unlike the booking's, so the reason has no preset here.
    auto typed = std::make_shared<QJsonObject>();
    FormBody body = [&root, closed, typed](const FormRefresh&) -> QList<QWidget*> {
        QList<QWidget*> items;
        auto* name = plainLabel(closed->venueName(), QStringLiteral("titleMedium"));
        name->setObjectName(QStringLiteral("closedVenue"));
        items.append(name);
        items.append(plainLabel(closed->interval(), QStringLiteral("message")));
        auto* warning = plainLabel(root.t(QStringLiteral("Bu vaqt mijozlarga band ko‘rinadi.")));
        warning->setContentsMargins(0, 0, 0, 12);
        items.append(warning);
        FieldOptions reason;
        reason.multiline = true;
        // onSave passes only the draft on, so a reason left in the typed object alone would be
        // lost.
        reason.onChanged = [closed, typed] {
            closed->setReason(value(*typed, QStringLiteral("reason")));
        };
        QWidget* input =
            field(root, *typed, QStringLiteral("reason"), QStringLiteral("Yopish sababi"), reason);
        limitInput(input, QStringLiteral("reason"), 500, false);
        items.append(input);
        return items;
    };
    std::function<QCoro::Task<bool>()> onSave = [&root, closed]() -> QCoro::Task<bool> {
        co_return co_await saveClosedTime(root, *closed);
    };
    const std::optional<bool> saved = co_await showForm<bool>(root, QStringLiteral("Vaqtni yopish"),
                                                              std::move(body), std::move(onSave));
    co_return saved.value_or(false);
}
