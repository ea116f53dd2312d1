/*
 * Runs the staff account dialogs as coroutines: creating an account, changing its role, resetting
 * its password and showing newly issued credentials. Each flow builds a body closure for the
 * widgets and, where there is something to send, a save closure, then awaits showForm with both.
 * Creating and resetting finish in the credentials dialog, and the edit dialog can hand over to
 * the reset flow. The closures share state through locals of the awaiting coroutine, so those
 * locals have to stay in place until showForm returns. Flows that go on after an await hold the
 * root in a QPointer and test it before using it again.
 */
#include "staff/ui/staff_dialogs.h"

#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/material_icons.h"
#include "core/ui/owner_form.h"
#include "staff/management_personnel.h"
#include "staff/management_staff.h"
#include "core/ui/workspace_blocks.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace staff_dialogs {

namespace {

// Plain text is forced so that account data is shown literally: a name such as "<b>Ali</b>" keeps
// its angle brackets instead of turning bold.
QLabel* textItem(const QString& text, const QString& name = {}) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

// Text the user may select and copy, also from the keyboard.
QLabel* selectableItem(const QString& text, const QString& name) {
    QLabel* label = textItem(text, name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Has to come after the flags, because QLabel resets its own focus policy when they are set,
    // and for selectable text it picks click focus, which would leave the label out of the tab
    // order.
    label->setFocusPolicy(Qt::StrongFocus);
    return label;
}

QWidget* gap(int height) {
    auto* space = new QWidget();
    space->setFixedHeight(height);
    return space;
}

// A drop-down whose every change of choice (by the user or through the
// accessibility tree) reaches `onChange`.
workspace_blocks::SelectField* roleSelect(OwnerMobile& root, const QString& current,
                                          const workspace_blocks::Options& options,
                                          std::function<void(const QString&)> onChange) {
    // The callback goes both to the field and to the signal below, so one choice may report the
    // same key twice. Callbacks passed here should therefore only store the key, as the two in use
    // do.
    workspace_blocks::SelectField* select =
        workspace_blocks::select(root, QStringLiteral("Rol"), current, options, onChange);
    select->setObjectName(QStringLiteral("role"));
    QComboBox* combo = select->comboBox();
    combo->setAccessibleName(root.t(QStringLiteral("Rol")));
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo, onChange](int index) {
        // Index -1 means that the combo box has no current item. It has to be skipped, since its
        // empty data would look like the empty key that editStaff uses for "no access".
        if (index >= 0) {
            onChange(combo->itemData(index).toString());
        }
    });
    return select;
}

workspace_blocks::Options roles() {
    workspace_blocks::Options options;
    for (const auto& [key, label] : personnel::roleOptions()) {
        options.append({key, label});
    }
    return options;
}

} // namespace

// Gives true once an account was issued and its credentials dialog has closed, and false when the
// form ended without an answer or the root is gone. The venue is taken by value so that it lives
// in the coroutine frame across the awaits.
QCoro::Task<bool> createStaff(OwnerMobile& root, QJsonObject venue) {
    QPointer<OwnerMobile> guard(&root);
    QJsonObject draft = ManagementStaff::createDraft();
    // The fields and the save closure work on the same draft by reference, so what is sent is the
    // draft as it stands when saving starts.
    FormBody body = [&root, &draft](const FormRefresh&) {
        FieldOptions phone;
        phone.keyboard = FieldKeyboard::Phone;
        phone.prefix = QStringLiteral("+998 ");
        return QList<QWidget*>{
            field(root, draft, QStringLiteral("name"), QStringLiteral("Ism va familiya")),
            field(root, draft, QStringLiteral("login"), QStringLiteral("Login")),
            field(root, draft, QStringLiteral("phone"), QStringLiteral("Mobil raqam"), phone),
            roleSelect(root, value(draft, QStringLiteral("role")), roles(),
                       [&draft](const QString& key) { draft.insert(QStringLiteral("role"), key); }),
        };
    };
    // A coroutine lambda reads its captures from the closure object, not from its own frame, so
    // the function object must outlive the running save. An empty object returned for a lost root
    // is no sign of failure by itself; the guard test after showForm turns that case into false.
    std::function<QCoro::Task<QJsonObject>()> save = [guard, &draft,
                                                      venue]() -> QCoro::Task<QJsonObject> {
        if (!guard) {
            co_return QJsonObject();
        }
        ManagementStaff staff(*guard);
        co_return co_await staff.create(venue, draft);
    };
    std::optional<QJsonObject> answer = co_await showForm<QJsonObject>(
        root, QStringLiteral("Xodim yaratish"), std::move(body), std::move(save));
    if (!answer || !guard) {
        co_return false;
    }
    // Takes the answer out and leaves an empty object, so this frame does not keep the issued
    // credentials while the next dialog is open.
    QJsonObject issued = std::exchange(*answer, QJsonObject());
    co_await temporaryCredentials(*guard, std::move(issued));
    co_return true;
}

QCoro::Task<> temporaryCredentials(OwnerMobile& root, QJsonObject answer) {
    const QString login = value(answer, QStringLiteral("login"));
    QString password = value(answer, QStringLiteral("temporaryPassword"));
    answer = QJsonObject();
    FormBody body = [&root, &login, &password](const FormRefresh&) {
        QLabel* secret = selectableItem(password, QStringLiteral("temporaryPassword"));
        secret->setProperty("role", QStringLiteral("titleMedium"));
        QFont mono = secret->font();
        // The hint lets Qt choose another fixed-width font where no family named "monospace" is
        // found.
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        secret->setFont(mono);
        secret->setAccessibleName(root.t(QStringLiteral("Vaqtinchalik parol")));
        auto* copy = new QPushButton(root.t(QStringLiteral("Nusxa olish")));
        copy->setObjectName(QStringLiteral("copyPassword"));
        copy->setProperty("variant", QStringLiteral("text"));
        copy->setIcon(material_icons::icon(QStringLiteral("content_copy"),
                                           workspace_blocks::currentTheme(root).colors.primary));
        OwnerMobile* r = &root;
        // The handler refers to the password string in the coroutine frame, so it is valid only
        // while that frame is waiting for the form. The button as context object ends the
        // connection with the button.
        QObject::connect(copy, &QPushButton::clicked, copy, [copy, r, &password] {
            QGuiApplication::clipboard()->setText(password);
            copy->setText(r->t(QStringLiteral("Nusxa olindi")));
        });
        return QList<QWidget*>{
            selectableItem(root.t(QStringLiteral("Login")) + QStringLiteral(" · ") + login,
                           QStringLiteral("credentialsLogin")),
            gap(8),
            textItem(root.t(QStringLiteral("Vaqtinchalik parol 24 soat amal qiladi. Xodim "
                                           "birinchi kirishda uni almashtiradi."))),
            gap(8),
            secret,
            copy,
        };
    };
    FormOptions options;
    // There is nothing to send here, hence the empty save function and the unused result: the
    // credentials are already issued, however the dialog is closed.
    options.save = false;
    co_await showForm<bool>(root, QStringLiteral("Xodim uchun kirish ma’lumotlari"),
                            std::move(body), {}, options);
    // Nothing of the password stays behind in this program.
    password.fill(QChar(u'\0'));
    password.clear();
}

// Gives the outcome of the role form, or that of the password reset if the user switched to it. An
// empty role stands for an account without access.
QCoro::Task<bool> editStaff(OwnerMobile& root, QJsonObject venue, QJsonObject staff) {
    QPointer<OwnerMobile> guard(&root);
    const QString current = value(staff, QStringLiteral("role"));
    QString chosen = current;
    bool resetRequested = false;
    FormBody body = [&root, &staff, &venue, &chosen, &resetRequested, current](const FormRefresh&) {
        QLabel* name = textItem(value(staff, QStringLiteral("name")), QStringLiteral("staffName"));
        name->setProperty("role", QStringLiteral("titleMedium"));
        QList<QWidget*> items{
            name,
            selectableItem(root.t(QStringLiteral("Login")) + QStringLiteral(" · ") +
                               value(staff, QStringLiteral("login")),
                           QStringLiteral("staffLogin")),
        };
        const QString phone = value(staff, QStringLiteral("phone"));
        if (!phone.isEmpty()) {
            items << selectableItem(root.t(QStringLiteral("Mobil raqam")) + QStringLiteral(" · ") +
                                        phone,
                                    QStringLiteral("staffPhone"));
        }
        items << textItem(root.t(QStringLiteral("Muassasa")) + QStringLiteral(" · ") +
                              value(venue, QStringLiteral("name")),
                          QStringLiteral("staffVenue"));
        items << gap(12);
        // The empty key comes first so that an account without a role has a matching entry.
        // Picking it stores an empty string in chosen, which is then what changeRole receives.
        workspace_blocks::Options options{{QString(), QStringLiteral("Ruxsat yo‘q")}};
        options += roles();
        // Starts from chosen, not from current, so a body built again would keep the user's
        // unsaved pick.
        items << roleSelect(root, chosen, options, [&chosen](const QString& key) { chosen = key; });
        // An account whose stored role is empty gets no reset button, even if a role has just been
        // picked in the list.
        if (!current.isEmpty()) {
            auto* reset = new QPushButton(root.t(QStringLiteral("Parolni tiklash")));
            reset->setObjectName(QStringLiteral("resetPassword"));
            reset->setProperty("variant", QStringLiteral("text"));
            reset->setIcon(material_icons::icon(
                QStringLiteral("key"), workspace_blocks::currentTheme(root).colors.primary));
            QObject::connect(reset, &QPushButton::clicked, reset, [reset, &resetRequested] {
                auto* form = qobject_cast<OwnerForm*>(reset->window());
                // Clicks are ignored during a save, so a role change under way is not cut short by
                // the switch to the reset flow.
                if (form == nullptr || form->saving()) {
                    return;
                }
                // Set before the form is dismissed, because the code after showForm reads this
                // flag to tell the switch from a plain cancel.
                resetRequested = true;
                form->dismiss();
            });
            items << reset;
        }
        return items;
    };
    std::function<QCoro::Task<bool>()> save = [guard, &chosen, venue,
                                               staff]() -> QCoro::Task<bool> {
        if (!guard) {
            co_return false;
        }
        ManagementStaff accounts(*guard);
        // The role is read through the reference at this moment, so the last pick counts. The true
        // below is reached only if this call ends without an exception.
        co_await accounts.changeRole(venue, staff, chosen);
        co_return true;
    };
    const std::optional<bool> saved = co_await showForm<bool>(
        root, QStringLiteral("Xodim akkaunti sozlamalari"), std::move(body), std::move(save));
    // Tested before the form's own result. A role picked but not saved is not carried over: with
    // "a" stored and "b" picked, this path goes on to the reset without looking at "b".
    if (resetRequested) {
        if (!guard) {
            co_return false;
        }
        co_return co_await resetStaffPassword(*guard, venue, staff);
    }
    co_return saved.has_value();
}

// The reset request is made only from the save closure, after the user has seen the account and
// the warning that its sessions will end. The result follows the same rule as in createStaff.
QCoro::Task<bool> resetStaffPassword(OwnerMobile& root, QJsonObject venue, QJsonObject staff) {
    QPointer<OwnerMobile> guard(&root);
    FormBody body = [&root, &staff](const FormRefresh&) {
        return QList<QWidget*>{
            textItem(value(staff, QStringLiteral("name")) + QStringLiteral(" · ") +
                         value(staff, QStringLiteral("login")),
                     QStringLiteral("resetAccount")),
            gap(8),
            textItem(root.t(QStringLiteral(
                         "Parol tiklansa, xodimning barcha faol sessiyalari tugaydi.")),
                     QStringLiteral("resetWarning")),
        };
    };
    std::function<QCoro::Task<QJsonObject>()> save = [guard, venue,
                                                      staff]() -> QCoro::Task<QJsonObject> {
        if (!guard) {
            co_return QJsonObject();
        }
        ManagementStaff accounts(*guard);
        co_return co_await accounts.resetPassword(venue, staff);
    };
    FormOptions options;
    options.saveLabel = QStringLiteral("Parolni tiklash");
    std::optional<QJsonObject> answer = co_await showForm<QJsonObject>(
        root, QStringLiteral("Parolni tiklash"), std::move(body), std::move(save), options);
    if (!answer || !guard) {
        co_return false;
    }
    // As in createStaff, the credentials are moved on rather than copied, and the second dialog
    // opens only after the first has returned its answer.
    QJsonObject issued = std::exchange(*answer, QJsonObject());
    co_await temporaryCredentials(*guard, std::move(issued));
    co_return true;
}

} // namespace staff_dialogs
