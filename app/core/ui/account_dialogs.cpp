/*
 * Runs the account and settings forms as coroutines. Each editor makes a body, whose fields are
 * tied by key to a JSON draft, and a save step that reads the draft, then gives both to showForm()
 * and waits for its answer. The draft and flags live in the editor's coroutine frame and the
 * lambdas refer to them, so they must outlast the form. The root may be destroyed during a wait,
 * so whatever touches it afterwards goes through a QPointer tested first. Where the account
 * changed, the new state is loaded or accepted inside the root's run().
 */
#include "core/ui/account_dialogs.h"

#include "core/management_theme.h"
#include "core/owner_account.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/material_icons.h"
#include "core/ui/owner_form.h"
#include "core/ui/workspace_blocks.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace account_dialogs {

namespace {

// Builds a translated, wrapping label. The plain text format shows characters such as "<" as they
// are instead of reading them as markup.
QLabel* plainText(OwnerMobile& root, const QString& text, const QString& name = {}) {
    auto* label = new QLabel(root.t(text));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

// The options shared by all the password fields in these dialogs.
FieldOptions hidden() {
    FieldOptions options;
    options.secret = true;
    return options;
}

// Loads a fresh dashboard inside `run` after a save that changed the account.
QCoro::Task<> reloadAfterSave(QPointer<OwnerMobile> root) {
    // The root may have gone between the end of the form and this call.
    if (!root) {
        co_return;
    }
    // The action holds its own copy of the pointer and tests it again when run() calls it.
    std::function<QCoro::Task<>()> action = [root]() -> QCoro::Task<> {
        if (root) {
            co_await root->reload();
        }
    };
    co_await root->run(std::move(action));
}

} // namespace

UrlLauncher systemUrlLauncher() {
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

QCoro::Task<std::optional<int>> editIdleTime(OwnerMobile& root) {
    QPointer<OwnerMobile> guard(&root);
    // Seeded with the present setting, so the form opens on the value in force.
    QJsonObject draft{{QStringLiteral("idle"), QString::number(root.idleMinutes())}};
    FormBody body = [&root, &draft](const FormRefresh&) {
        FieldOptions options;
        options.keyboard = FieldKeyboard::Number;
        return QList<QWidget*>{
            field(root, draft, QStringLiteral("idle"), QStringLiteral("0 — o‘chiq"), options)};
    };
    std::function<QCoro::Task<int>()> save = [guard, &draft]() -> QCoro::Task<int> {
        // The text is parsed before anything is stored, and the same number is both saved and
        // answered to the caller.
        const int minutes = OwnerAccount::parseIdleMinutes(value(draft, QStringLiteral("idle")));
        if (guard) {
            guard->saveIdleMinutes(minutes);
        }
        co_return minutes;
    };
    const QString title = QStringLiteral("Avtomatik qulflash (daqiqa)");
    co_return co_await showForm<int>(root, title, std::move(body), std::move(save));
}

QCoro::Task<std::optional<bool>> editLocalPassword(OwnerMobile& root) {
    QPointer<OwnerMobile> guard(&root);
    QJsonObject draft;
    // Read once, before the form opens, so the body and the save step agree on whether the current
    // password is asked for, even if the record changes meanwhile.
    const bool hasRecord = root.localPasswordRecord().has_value();
    // Shared state of the form: the check box sets it, the body picks its fields by it, and the
    // save step passes it on.
    bool removing = false;
    FormBody body = [&root, &draft, &removing, hasRecord](const FormRefresh& refresh) {
        QList<QWidget*> items;
        if (hasRecord) {
            items << field(root, draft, QStringLiteral("current"),
                           QStringLiteral("Joriy lokal parol"), hidden());
            auto* remove = new QCheckBox(root.t(QStringLiteral("Lokal parolni o‘chirish")));
            remove->setObjectName(QStringLiteral("removeLocalPassword"));
            // The body makes a new check box each time it runs, so the tick has to be restored
            // from the flag.
            remove->setChecked(removing);
            // The change is handed to refresh() rather than made here, so that the flag and the
            // fields shown change together.
            QObject::connect(remove, &QCheckBox::toggled, remove, [&removing, refresh](bool on) {
                refresh([&removing, on] { removing = on; });
            });
            items << remove;
        }
        // Removal needs no new password, so these two fields are left out. Text typed before the
        // box was ticked stays in the draft, and the flag passed along with it tells the two cases
        // apart.
        if (!removing) {
            items << field(root, draft, QStringLiteral("next"), QStringLiteral("Yangi lokal parol"),
                           hidden());
            items << field(root, draft, QStringLiteral("confirmation"),
                           QStringLiteral("Parolni takrorlang"), hidden());
        }
        return items;
    };
    std::function<QCoro::Task<bool>()> save = [guard, &draft, &removing,
                                               hasRecord]() -> QCoro::Task<bool> {
        if (!guard) {
            co_return false;
        }
        // Stays none when there is no password yet, which is different from an empty current
        // password typed by the user.
        std::optional<QString> current;
        if (hasRecord) {
            current = value(draft, QStringLiteral("current"));
        }
        co_return co_await guard->saveLocalPassword(current, removing,
                                                    value(draft, QStringLiteral("next")),
                                                    value(draft, QStringLiteral("confirmation")));
    };
    const QString title = QStringLiteral("Lokal parolni sozlash");
    co_return co_await showForm<bool>(root, title, std::move(body), std::move(save));
}

QCoro::Task<> editCredentials(OwnerMobile& root) {
    QPointer<OwnerMobile> guard(&root);
    // Only the login is filled in beforehand; the draft starts with no password keys.
    QJsonObject draft{{QStringLiteral("login"), value(root.dashboard(), QStringLiteral("login"))}};
    FormBody body = [&root, &draft](const FormRefresh&) {
        return QList<QWidget*>{
            field(root, draft, QStringLiteral("login"), QStringLiteral("Login")),
            field(root, draft, QStringLiteral("password"), QStringLiteral("Joriy parol"), hidden()),
            field(root, draft, QStringLiteral("newPassword"),
                  QStringLiteral("Yangi parol (ixtiyoriy)"), hidden()),
            field(root, draft, QStringLiteral("confirmation"), QStringLiteral("Parolni takrorlang"),
                  hidden()),
        };
    };
    std::function<QCoro::Task<bool>()> save = [guard, &draft]() -> QCoro::Task<bool> {
        if (!guard) {
            co_return false;
        }
        // Made only once the root is known to exist, because it is built on a reference to it. As
        // a local of this coroutine it lives until the awaited call ends.
        OwnerAccount account(*guard);
        co_return co_await account.saveCredentials(draft);
    };
    const QString title = QStringLiteral("Login va parolni almashtirish");
    const std::optional<bool> saved =
        co_await showForm<bool>(root, title, std::move(body), std::move(save));
    // A closed form gives none and a vanished root gives false; neither leads to a reload.
    if (saved.value_or(false)) {
        co_await reloadAfterSave(guard);
    }
}

// One form serves both directions: `on` picks the title and is passed to the save step, while the
// draft carries just the password.
QCoro::Task<> changeSecurity(OwnerMobile& root, bool on) {
    QPointer<OwnerMobile> guard(&root);
    QJsonObject draft;
    FormBody body = [&root, &draft](const FormRefresh&) {
        return QList<QWidget*>{field(root, draft, QStringLiteral("password"),
                                     QStringLiteral("Joriy parol"), hidden())};
    };
    std::function<QCoro::Task<bool>()> save = [guard, &draft, on]() -> QCoro::Task<bool> {
        if (!guard) {
            co_return false;
        }
        OwnerAccount account(*guard);
        co_return co_await account.saveSecurity(draft, on);
    };
    const std::optional<bool> saved = co_await showForm<bool>(root, OwnerAccount::securityTitle(on),
                                                              std::move(body), std::move(save));
    if (saved.value_or(false)) {
        co_await reloadAfterSave(guard);
    }
}

// The launcher and the host are taken by value, so they live in this coroutine's frame through
// both forms. The second body refers to them long after the caller has moved on.
QCoro::Task<> editPhone(OwnerMobile& root, UrlLauncher launch, QString telegramHost) {
    QPointer<OwnerMobile> guard(&root);
    // SMS is the method selected when the form opens, and the one sent if the user leaves the
    // choice alone.
    QJsonObject draft{{QStringLiteral("method"), QStringLiteral("sms")}};
    FormBody startBody = [&root, &draft](const FormRefresh&) {
        FieldOptions phone;
        phone.keyboard = FieldKeyboard::Phone;
        phone.prefix = QStringLiteral("+998 ");
        // The choice writes its key into the draft through its own callback; the fields below get
        // the draft directly.
        workspace_blocks::SelectField* method = workspace_blocks::select(
            root, QStringLiteral("Tasdiqlash usuli"), value(draft, QStringLiteral("method")),
            {{QStringLiteral("sms"), QStringLiteral("SMS")},
             {QStringLiteral("telegram"), QStringLiteral("Telegram")}},
            [&draft](const QString& key) { draft.insert(QStringLiteral("method"), key); });
        method->setObjectName(QStringLiteral("method"));
        return QList<QWidget*>{
            field(root, draft, QStringLiteral("phone"), QStringLiteral("Yangi raqam"), phone),
            field(root, draft, QStringLiteral("password"), QStringLiteral("Joriy parol"), hidden()),
            method,
        };
    };
    std::function<QCoro::Task<QJsonObject>()> start = [guard,
                                                       &draft]() -> QCoro::Task<QJsonObject> {
        if (!guard) {
            co_return QJsonObject();
        }
        OwnerAccount account(*guard);
        co_return co_await account.startPhoneChange(draft);
    };
    FormOptions startOptions;
    startOptions.saveLabel = QStringLiteral("Davom etish");
    const QString title = QStringLiteral("Raqamni almashtirish");
    // The first step only starts the change. Its answer is the challenge that the second form has
    // to confirm.
    const std::optional<QJsonObject> started = co_await showForm<QJsonObject>(
        root, title, std::move(startBody), std::move(start), startOptions);
    // The password typed for the first step is not kept any longer than needed.
    draft = QJsonObject();
    // None means the form was closed. When the root has gone, the first step answers an empty
    // object rather than none, so the pointer must be tested as well before the next form uses the
    // root.
    if (!started || !guard) {
        co_return;
    }

    const QJsonObject challenge = *started;
    // The second form follows the challenge, not the method chosen earlier, which went when the
    // draft was emptied.
    const bool sms = OwnerAccount::smsConfirmation(challenge);
    // A separate draft for the second step. By the Telegram path no field writes to it, so it
    // reaches confirmPhoneChange() empty.
    QJsonObject codeDraft;
    FormBody confirmBody = [&root, &codeDraft, &challenge, &launch, &telegramHost,
                            sms](const FormRefresh&) {
        if (sms) {
            FieldOptions code;
            code.keyboard = FieldKeyboard::Number;
            return QList<QWidget*>{
                field(root, codeDraft, QStringLiteral("code"), QStringLiteral("SMS kodi"), code)};
        }
        auto* open = new QPushButton(root.t(QStringLiteral("Telegram botni ochish")));
        open->setObjectName(QStringLiteral("openTelegram"));
        open->setIcon(material_icons::icon(QStringLiteral("send"),
                                           workspace_blocks::currentTheme(root).colors.primary));
        // The button is also the context object, so the connection ends when the button is
        // destroyed.
        QObject::connect(open, &QPushButton::clicked, open,
                         [&root, &challenge, &launch, &telegramHost] {
                             const OwnerAccount account(root, telegramHost);
                             // Nothing opens unless the challenge yields a link and a launcher is
                             // set; calling an empty std::function would throw.
                             if (const std::optional<QUrl> link = account.telegramLink(challenge);
                                 link && launch) {
                                 launch(*link);
                             }
                         });
        return QList<QWidget*>{
            plainText(root,
                      QStringLiteral("Telegram botda Start va kontaktni ulashish tugmalarini "
                                     "bosing. So‘ng bu oynada tasdiqni tekshiring."),
                      QStringLiteral("telegramHint")),
            open};
    };
    // Serves both paths: with SMS it sends the typed code, with Telegram it asks whether the
    // confirmation made in the bot has arrived.
    std::function<QCoro::Task<bool>()> confirm = [guard, &codeDraft,
                                                  &challenge]() -> QCoro::Task<bool> {
        if (!guard) {
            co_return false;
        }
        OwnerAccount account(*guard);
        co_return co_await account.confirmPhoneChange(challenge, codeDraft);
    };
    FormOptions confirmOptions;
    confirmOptions.saveLabel = QStringLiteral("Tasdiqlash");
    const QString confirmTitle = QStringLiteral("Raqamni tasdiqlash");
    const std::optional<bool> confirmed = co_await showForm<bool>(
        root, confirmTitle, std::move(confirmBody), std::move(confirm), confirmOptions);
    if (confirmed.value_or(false)) {
        co_await reloadAfterSave(guard);
    }
}

// The form is only a question here. The real work starts after it has closed, inside the root's
// run().
QCoro::Task<> signOut(OwnerMobile& root) {
    QPointer<OwnerMobile> guard(&root);
    FormBody body = [&root](const FormRefresh&) {
        return QList<QWidget*>{plainText(root, QStringLiteral("Akkauntdan chiqasizmi?"))};
    };
    // Has nothing to save: answering true is what tells a press of the button from a closed form,
    // which gives none.
    std::function<QCoro::Task<bool>()> confirm = []() -> QCoro::Task<bool> { co_return true; };
    FormOptions options;
    options.saveLabel = QStringLiteral("Chiqish");
    const QString title = QStringLiteral("Akkauntdan chiqish");
    const std::optional<bool> confirmed =
        co_await showForm<bool>(root, title, std::move(body), std::move(confirm), options);
    if (!confirmed.value_or(false) || !guard) {
        co_return;
    }
    // Captures only the guarded pointer, and tests it again because the root could go before the
    // action is called.
    std::function<QCoro::Task<>()> action = [guard]() -> QCoro::Task<> {
        if (!guard) {
            co_return;
        }
        OwnerAccount account(*guard);
        co_await account.signOut();
    };
    co_await guard->run(std::move(action));
}

// Unlike editCredentials(), this does not reload after saving: the answer carries a new session,
// which replaces the present one through accept().
QCoro::Task<> editStaffPassword(OwnerMobile& root) {
    QPointer<OwnerMobile> guard(&root);
    QJsonObject draft;
    FormBody body = [&root, &draft](const FormRefresh&) {
        return QList<QWidget*>{
            field(root, draft, QStringLiteral("password"), QStringLiteral("Joriy parol"), hidden()),
            field(root, draft, QStringLiteral("newPassword"), QStringLiteral("Yangi parol"),
                  hidden()),
            field(root, draft, QStringLiteral("confirmation"), QStringLiteral("Parolni takrorlang"),
                  hidden()),
        };
    };
    std::function<QCoro::Task<QJsonObject>()> save = [guard, &draft]() -> QCoro::Task<QJsonObject> {
        if (!guard) {
            co_return QJsonObject();
        }
        OwnerAccount account(*guard);
        co_return co_await account.changeStaffPassword(draft);
    };
    const QString title = QStringLiteral("Parolni almashtirish");
    const std::optional<QJsonObject> answer =
        co_await showForm<QJsonObject>(root, title, std::move(body), std::move(save));
    // Drops the typed passwords as soon as the form is done, before the wait that follows.
    draft = QJsonObject();
    // As in editPhone(), an empty object can come from a root that has gone, so both tests are
    // needed.
    if (!answer || !guard) {
        co_return;
    }
    const QJsonObject session = *answer;
    // The session is captured by value, so the action holds its own copy and does not depend on
    // this function's locals.
    std::function<QCoro::Task<>()> action = [guard, session]() -> QCoro::Task<> {
        if (guard) {
            co_await guard->accept(session);
        }
    };
    co_await guard->run(std::move(action));
}

} // namespace account_dialogs
