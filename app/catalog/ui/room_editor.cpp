/*
 * Edits one room through a shared draft, RoomEditorState, that passes through three steps: the
 * photo load fills it, the form body shows and changes it, and the save hands it to the catalog.
 * Text fields are bound straight to the draft or its tariffs, while the kind and the photo change
 * through the form's refresh. Each step suspends the coroutine, so the root and the caller are
 * checked again before the next one.
 */
#include "catalog/ui/room_editor.h"

#include "catalog/owner_catalog.h"
#include "catalog/ui/owner_photo_ui.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "core/ui/workspace_blocks.h"

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>

#include <memory>

QCoro::Task<> editItem(OwnerMobile& root, QJsonObject venue, QString collection, QJsonObject room,
                       QWidget* caller) {
    Q_UNUSED(collection); // the editor edits rooms only
    // Either object can be destroyed while this coroutine is suspended. The guards turn null then,
    // so check them after a co_await before touching the root again.
    QPointer<QWidget> guard(caller);
    QPointer<OwnerMobile> rootGuard(&root);
    // Shared because the button handlers and the photo callback hold the state too, and run at
    // times this function does not control.
    auto editor = std::make_shared<RoomEditorState>(roomEditorState(venue, room, root.scope()));
    const bool club = root.club();

    if (!value(room, QStringLiteral("photoUrl")).isEmpty()) {
        OwnerMobile* rootPtr = &root;
        // Named actions: GCC 12 destroys a lambda made inside a co_await twice.
        std::function<QCoro::Task<>()> load = [rootPtr, editor]() -> QCoro::Task<> {
            OwnerCatalog catalog(*rootPtr);
            const QString photo = co_await catalog.storedPhoto(editor->path);
            editor->photo = photo;
            // Reached only once storedPhoto has returned; an exception skips it. The check after
            // the run reads this flag, not the text, so a stored photo that comes back empty still
            // opens the editor.
            editor->photoLoaded = true;
        };
        co_await root.run(std::move(load));
        if (!rootGuard || !guard || !editor->photoLoaded) {
            co_return;
        }
    }

    OwnerMobile* rootPtr = &root;
    FormBody body = [rootPtr, editor, club](const FormRefresh& refresh) {
        OwnerMobile& r = *rootPtr;
        QList<QWidget*> items;
        items << field(r, editor->draft, QStringLiteral("name"), roomNameLabel(club));
        FieldOptions number;
        number.keyboard = FieldKeyboard::Number;
        items << field(r, editor->draft, QStringLiteral("capacity"), QStringLiteral("Sig‘im"),
                       number);
        workspace_blocks::Options choices;
        for (const auto& [key, label] : editor->kindChoices) {
            choices.append({key, label});
        }
        items << workspace_blocks::select(r, roomKindLabel(club), editor->kind, choices,
                                          [editor, refresh](const QString& key) {
                                              refresh([editor, key] { editor->kind = key; });
                                          });
        FieldOptions money;
        money.keyboard = FieldKeyboard::Number;
        money.moneyInput = true;
        items << field(r, editor->draft, QStringLiteral("price"), QStringLiteral("Narx (so‘m)"),
                       money);
        // Tariff values go into editor->tariffs, apart from the draft. The cutoff is typed as
        // text, while the tariff prices reuse the money options of the base price.
        if (!club) {
            FieldOptions clock;
            clock.keyboard = FieldKeyboard::Text;
            items << field(r, editor->tariffs, QStringLiteral("cutoff"),
                           QStringLiteral("Tarif almashish soati"), clock);
            for (const auto& [key, label] : tariffPriceFields()) {
                items << field(r, editor->tariffs, key, label, money);
            }
        }
        if (!editor->photo.isEmpty()) {
            items << picture(r, editor->photo);
        }
        auto* buttons = new QWidget();
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 8, 0, 0);
        QWidget* chooser = nullptr;
        chooser = workspace_blocks::action(
            r, QStringLiteral("Rasm tanlash"), QStringLiteral("add_a_photo"),
            [rootPtr, editor, refresh, buttons] {
                // A click handler cannot await. A QCoro task starts at once and runs on after its
                // Task object is gone, so the picture arrives later through the callback. Passing
                // the form's window as the caller ties that delivery to the form still being open.
                [[maybe_unused]] auto choosing = choosePhoto(
                    *rootPtr, buttons->window(), [editor, refresh](const QString& photo) {
                        refresh([editor, photo] {
                            editor->photo = photo;
                            editor->photoChanged = true;
                        });
                    });
            },
            false, buttons);
        chooser->setObjectName(QStringLiteral("choosePhoto"));
        row->addWidget(chooser);
        if (!editor->photo.isEmpty()) {
            QWidget* remove = workspace_blocks::action(
                r, QStringLiteral("O‘chirish"), QStringLiteral("hide_image"),
                [editor, refresh] {
                    refresh([editor] {
                        editor->photo.clear();
                        // An empty photo alone is ambiguous: the flag tells a removed photo from a
                        // room that never had one. Loading the stored photo leaves the flag alone.
                        editor->photoChanged = true;
                    });
                },
                false, buttons);
            remove->setObjectName(QStringLiteral("removePhoto"));
            row->addWidget(remove);
        }
        row->addStretch();
        items << buttons;
        return items;
    };
    std::function<QCoro::Task<bool>()> save = [rootPtr, editor]() -> QCoro::Task<bool> {
        OwnerCatalog catalog(*rootPtr);
        co_return co_await catalog.saveRoom(*editor);
    };
    const QString title = editRoomLabel(club);
    const std::optional<bool> saved =
        co_await showForm<bool>(root, title, std::move(body), std::move(save));
    // No result and a false result both end here without a reload.
    if (!saved || !*saved || !rootGuard || !guard) {
        co_return;
    }
    std::function<QCoro::Task<>()> reload = [rootPtr]() -> QCoro::Task<> {
        co_await rootPtr->reload();
    };
    co_await root.run(std::move(reload));
}
