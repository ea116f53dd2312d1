/*
 * Runs the booking actions that need a dialog: status changes, rescheduling, cancelling, no-shows,
 * preparation answers and front desk steps. startBookingAction picks a coroutine by the button's
 * action; that coroutine first closes the topmost open dialog, then prepares a plan or a draft and
 * shows a form. Inputs write into a draft shared with the form's closures, and sendFromDialog
 * turns it into a request only when the user saves, then reloads the dashboard. The root can
 * disappear while a dialog waits, so it is held in a QPointer and tested again after a wait.
 * Errors that leave the dialog end on the root's message line.
 */
#include "workspace/ui/booking_action_dialogs.h"

#include "core/api.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/material_icons.h"
#include "core/ui/owner_form.h"
#include "workspace/booking_actions.h"
#include "core/ui/choose_day.h"
#include "core/ui/workspace_blocks.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

// Used where a failure brings no text meant for the user.
const QString kGenericFailure = QStringLiteral("Amal bajarilmadi. Qayta urinib ko‘ring.");

// Plain text format makes Qt show any markup in booking data literally instead of rendering it.
QLabel* bodyText(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton* outlinedButton(OwnerMobile& root, const QString& text, const QString& icon) {
    auto* button = new QPushButton(text);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setIcon(
        material_icons::icon(icon, workspace_blocks::currentTheme(root).colors.primary));
    return button;
}

// The workspace is on screen: signed in, unlocked, a venue managed.
bool workspaceShown(const QPointer<OwnerMobile>& root) {
    // The pointer test must come first, since the others dereference it. QPointer turns null once
    // the root is destroyed.
    return root && !root->locked() && root->dashboard().has_value() &&
           !root->managementVenue().isEmpty();
}

// A failure outside any dialog: the root's message line.
void showFailure(OwnerMobile& root, const QString& message) {
    // The message is set before the notification, so listeners already find it.
    root.setMessage(message);
    root.notifyChanged();
}

// The reschedule dialog's day and hour pickers. Their arguments live in the
// coroutine's frame: the button that started one may be rebuilt meanwhile.
QCoro::Task<> pickDay(QPointer<OwnerMobile> guard, std::shared_ptr<BookingChangeDraft> draft,
                      FormRefresh refresh, QPointer<QPushButton> button) {
    if (!guard || guard->busy()) {
        co_return;
    }
    // Without a choice the draft keeps its day. The shared pointer keeps the draft alive while the
    // picker is open, even if the form closes.
    const std::optional<QDate> chosen = co_await chooseDay(*guard, draft->date(), button);
    // The dialog is still open while its button is.
    if (chosen && button) {
        // The change is handed to the form's refresh instead of being made here, because the
        // button's caption is made from the draft and has to follow the new day.
        refresh([draft, day = *chosen] { draft->setDate(day); });
    }
}

// Works like pickDay for the hour: no choice, or a button that is gone, leaves the draft's time
// alone.
QCoro::Task<> pickTime(QPointer<OwnerMobile> guard, std::shared_ptr<BookingChangeDraft> draft,
                       FormRefresh refresh, QPointer<QPushButton> button) {
    if (!guard || guard->busy()) {
        co_return;
    }
    const std::optional<QTime> chosen = co_await chooseTime(*guard, draft->time(), button);
    if (chosen && button) {
        refresh([draft, time = *chosen] { draft->setTime(time); });
    }
}

} // namespace

// Dismisses at most one form, the one on top, as if the user had cancelled it. The actions below
// call it before opening their own dialog, so the new form replaces the one it was started from.
void closeTopmostDialog(OwnerMobile& root) {
    if (root.openDialogs() <= 0) {
        return;
    }
    QList<OwnerForm*> open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<OwnerForm*>(window); form != nullptr && form->isVisible()) {
            open.append(form);
        }
    }
    // The active modal window is the quick answer. It does not serve when it is null or not one of
    // the visible forms, and then the parent links decide.
    OwnerForm* top = qobject_cast<OwnerForm*>(QApplication::activeModalWidget());
    if (top == nullptr || !open.contains(top)) {
        // The one no other open dialog was opened over.
        for (OwnerForm* form : open) {
            bool covered = false;
            for (OwnerForm* other : open) {
                // isAncestorOf stops at a window's edge, so a form that is its own window is
                // traced through the widget it was opened over. If B was opened over a widget
                // inside A, A is covered and B is not, so B is picked. With several uncovered
                // forms the last in the list wins.
                covered = covered || (other != form && form->isAncestorOf(other)) ||
                          (other != form && other->parentWidget() != nullptr &&
                           form->isAncestorOf(other->parentWidget()));
            }
            if (!covered) {
                top = form;
            }
        }
    }
    if (top != nullptr) {
        top->reject();
    }
}

namespace {

// A dialog whose save sends the request it is given at that moment (the
// dialog's inputs shape it); after a save the dashboard is loaded again
// through `run`. Failures of the save stay in the dialog.
QCoro::Task<> sendFromDialog(OwnerMobile& root, QString title, FormBody body,
                             std::function<BookingRequest()> request, QString saveLabel) {
    QPointer<OwnerMobile> guard(&root);
    std::function<QCoro::Task<bool>()> onSave = [guard, request]() -> QCoro::Task<bool> {
        if (!guard) {
            throw ValidationError(kGenericFailure);
        }
        // Built at the moment of saving, so a second try after a failed save sends what the inputs
        // hold then.
        const BookingRequest sent = request();
        co_await sendBookingRequest(*guard, sent);
        co_return true;
    };
    FormOptions options;
    options.saveLabel = saveLabel;
    const std::optional<bool> saved =
        co_await showForm<bool>(root, title, std::move(body), std::move(onSave), std::move(options));
    // A dismissed dialog gives no value, so nothing is reloaded. The root is tested again because
    // it may have gone while the form was open.
    if (saved && guard) {
        co_await reloadThroughRun(*guard);
    }
}

} // namespace

// The plan picks one of three ways: change the status at once, ask a plain question first, or open
// a form for the initiator and, when rescheduling, the new day and hour. The booking and the
// target are copies, since they are still needed after the waits.
QCoro::Task<> changeBooking(OwnerMobile& root, QJsonObject booking, QString target) {
    closeTopmostDialog(root);
    QPointer<OwnerMobile> guard(&root);
    const Translate t = translator(root);
    try {
        const ChangeBookingPlan plan = changeBookingPlan(booking, target, rootTashkentNow(root), t);
        if (plan.kind == ChangeBookingPlan::Kind::Direct) {
            co_await changeStatusThroughRun(root, booking, target);
            co_return;
        }
        if (plan.kind == ChangeBookingPlan::Kind::Confirmation) {
            const QString question = plan.text;
            FormBody body = [question](const FormRefresh&) {
                return QList<QWidget*>{bodyText(question)};
            };
            // Saving here only reports the answer. The status change is sent after the dialog has
            // closed, so its failures do not appear inside the question.
            std::function<QCoro::Task<bool>()> onSave = []() -> QCoro::Task<bool> {
                co_return true;
            };
            FormOptions options;
            options.saveLabel = plan.saveLabel;
            const std::optional<bool> confirmed = co_await showForm<bool>(
                root, plan.title, std::move(body), std::move(onSave), std::move(options));
            // The workspace may have been locked, or its dashboard dropped, while the question was
            // open; a confirmation is then ignored.
            if (confirmed && workspaceShown(guard)) {
                co_await changeStatusThroughRun(*guard, booking, target);
            }
            co_return;
        }

        // A cancellation or a new time: who asked for it, and for a new time
        // the day and the hour in Tashkent.
        auto draft = std::make_shared<BookingChangeDraft>(booking, target, rootTashkentNow(root));
        // May run again on a refresh. It reads captions and the selected initiator from the draft,
        // so a rebuilt form keeps what was already chosen.
        FormBody body = [guard, draft, t](const FormRefresh& refresh) {
            QList<QWidget*> items;
            if (!guard) {
                return items;
            }
            OwnerMobile& owner = *guard;
            if (draft->reschedule()) {
                QPushButton* day = outlinedButton(owner, draft->dateButtonText(t),
                                                  QStringLiteral("calendar_month"));
                day->setObjectName(QStringLiteral("rescheduleDay"));
                // The button is the connection's context, so the handler is removed together with
                // it.
                QObject::connect(day, &QPushButton::clicked, day, [guard, draft, refresh, day] {
                    // The task is dropped on purpose: a QCoro coroutine starts at once and runs on
                    // after its task object is gone.
                    [[maybe_unused]] auto picking = pickDay(guard, draft, refresh, day);
                });
                items.append(day);
                QPushButton* hour =
                    outlinedButton(owner, draft->timeButtonText(t), QStringLiteral("schedule"));
                hour->setObjectName(QStringLiteral("rescheduleTime"));
                QObject::connect(hour, &QPushButton::clicked, hour, [guard, draft, refresh, hour] {
                    [[maybe_unused]] auto picking = pickTime(guard, draft, refresh, hour);
                });
                items.append(hour);
            }
            items.append(workspace_blocks::select(
                owner, QStringLiteral("Kimning tashabbusi?"), draft->initiator(),
                initiatorOptions(), [draft](const QString& key) { draft->setInitiator(key); }));
            return items;
        };
        std::function<BookingRequest()> request = [draft] { return draft->request(); };
        const QString title = plan.title;
        const QString saveLabel = plan.saveLabel;
        co_await sendFromDialog(root, title, std::move(body), std::move(request), saveLabel);
    } catch (const ValidationError& failure) {
        if (guard) {
            showFailure(*guard, failure.message);
        }
    } catch (...) {
        if (guard) {
            showFailure(*guard, kGenericFailure);
        }
    }
}

// The request is fixed when the dialog opens, as there is nothing to fill in. It is wrapped in a
// function only to fit sendFromDialog, and a repeated save sends the same request.
QCoro::Task<> markNoShow(OwnerMobile& root, QJsonObject booking) {
    closeTopmostDialog(root);
    QPointer<OwnerMobile> guard(&root);
    try {
        const NoShowDialog dialog = noShowDialog(booking, translator(root));
        const QString startText = dialog.startText;
        const QString question = dialog.question;
        FormBody body = [startText, question](const FormRefresh&) {
            return QList<QWidget*>{bodyText(startText), bodyText(question)};
        };
        const BookingRequest request = dialog.request;
        std::function<BookingRequest()> send = [request] { return request; };
        const QString title = dialog.title;
        const QString saveLabel = dialog.saveLabel;
        co_await sendFromDialog(root, title, std::move(body), std::move(send), saveLabel);
    } catch (const ValidationError& failure) {
        if (guard) {
            showFailure(*guard, failure.message);
        }
    } catch (...) {
        if (guard) {
            showFailure(*guard, kGenericFailure);
        }
    }
}

// Shows one checkbox per wish, and each toggle is written to the shared answer under the wish's
// id. Nothing is sent until the form is saved, when the request is made from that answer.
QCoro::Task<> reviewPreparation(OwnerMobile& root, QJsonObject booking) {
    closeTopmostDialog(root);
    QPointer<OwnerMobile> guard(&root);
    const Translate t = translator(root);
    try {
        auto answer = std::make_shared<PreparationAnswer>(booking);
        FormBody body = [answer](const FormRefresh&) {
            QList<QWidget*> items{bodyText(PreparationAnswer::hint())};
            for (const QJsonObject& wish : answer->wishes()) {
                // Going through QVariant also turns a numeric id into text, 7 into "7";
                // QJsonValue's own toString would give an empty string for a number.
                const QString id = wish.value(QStringLiteral("id")).toVariant().toString();
                auto* box = new QCheckBox(wish.value(QStringLiteral("label")).toString());
                box->setObjectName(QStringLiteral("wish-") + id);
                // Set before the signal is connected, so showing the stored state is not written
                // back as a change.
                box->setChecked(answer->accepted(id));
                QObject::connect(box, &QCheckBox::toggled, box,
                                 [answer, id](bool on) { answer->setAccepted(id, on); });
                items.append(box);
            }
            return items;
        };
        std::function<BookingRequest()> request = [answer] { return answer->request(); };
        const QString title = PreparationAnswer::title(t);
        const QString saveLabel = PreparationAnswer::saveLabel(t);
        co_await sendFromDialog(root, title, std::move(body), std::move(request), saveLabel);
    } catch (const ValidationError& failure) {
        if (guard) {
            showFailure(*guard, failure.message);
        }
    } catch (...) {
        if (guard) {
            showFailure(*guard, kGenericFailure);
        }
    }
}

// Serves two kinds of action with one form: a note action gets a text field, any other gets only a
// confirmation text under the start time.
QCoro::Task<> frontDeskAction(OwnerMobile& root, QJsonObject booking, QString action) {
    closeTopmostDialog(root);
    QPointer<OwnerMobile> guard(&root);
    const Translate t = translator(root);
    try {
        auto draft = std::make_shared<FrontDeskDraft>(booking, action);
        // The note field writes here; the draft keeps the note it sends.
        auto fields = std::make_shared<QJsonObject>();
        // Filled before the body is built, so the field opens with the booking's present note. The
        // shared object must outlive the field that works on it, which is why the closures hold it
        // too.
        fields->insert(QStringLiteral("note"), draft->note());
        FormBody body = [guard, draft, fields, t](const FormRefresh&) {
            QList<QWidget*> items{bodyText(draft->startText())};
            if (!draft->noteAction()) {
                items.append(bodyText(draft->confirmation(t)));
                return items;
            }
            if (!guard) {
                return items;
            }
            FieldOptions options;
            options.multiline = true;
            // Copies each edit into the draft, because the request is made from the draft and not
            // from the field's object.
            options.onChanged = [draft, fields] {
                draft->setNote(fields->value(QStringLiteral("note")).toString());
            };
            QWidget* note = field(*guard, *fields, QStringLiteral("note"),
                                  QStringLiteral("Ichki izoh"), std::move(options));
            if (auto* edit = note->findChild<QPlainTextEdit*>()) {
                // At most 500 characters and four lines shown.
                QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
                    // Replacing the text emits textChanged again, but the nested call finds the
                    // length within the limit and stops. A paste that makes 520 characters is cut
                    // to the first 500. The cursor is moved to the end because setPlainText puts
                    // it back at the start.
                    const QString text = edit->toPlainText();
                    if (text.size() > kOperationsNoteMaxLength) {
                        edit->setPlainText(text.left(kOperationsNoteMaxLength));
                        QTextCursor cursor = edit->textCursor();
                        cursor.movePosition(QTextCursor::End);
                        edit->setTextCursor(cursor);
                    }
                });
                // Four text lines, the document margin and the frame on both sides, and 12 pixels
                // to spare. Longer notes scroll inside the field.
                const int line = edit->fontMetrics().lineSpacing();
                edit->setMaximumHeight(line * 4 + 2 * int(edit->document()->documentMargin()) +
                                       edit->frameWidth() * 2 + 12);
            }
            items.append(note);
            return items;
        };
        std::function<BookingRequest()> request = [draft] { return draft->request(); };
        const QString title = draft->title(t);
        const QString saveLabel = draft->saveLabel(t);
        co_await sendFromDialog(root, title, std::move(body), std::move(request), saveLabel);
    } catch (const ValidationError& failure) {
        if (guard) {
            showFailure(*guard, failure.message);
        }
    } catch (...) {
        if (guard) {
            showFailure(*guard, kGenericFailure);
        }
    }
}

// Clicks are ignored while the root is busy, so a second action does not start over a running one.
// The coroutines run on by themselves after this returns; each takes its own copy of the booking,
// so the references passed in need not last. The button's argument is the action name for the
// front desk and the target status for a booking change; the other two do not use it.
void startBookingAction(OwnerMobile& root, const QJsonObject& booking, const DetailButton& button) {
    if (root.busy()) {
        return;
    }
    switch (button.action) {
    case BookingAction::FrontDesk: {
        [[maybe_unused]] auto running = frontDeskAction(root, booking, button.argument);
        break;
    }
    case BookingAction::ReviewPreparation: {
        [[maybe_unused]] auto running = reviewPreparation(root, booking);
        break;
    }
    case BookingAction::MarkNoShow: {
        [[maybe_unused]] auto running = markNoShow(root, booking);
        break;
    }
    case BookingAction::ChangeBooking: {
        [[maybe_unused]] auto running = changeBooking(root, booking, button.argument);
        break;
    }
    }
}
