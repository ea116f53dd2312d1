/*
 * Asks for the details of a new venue in a dialog, posts them and then opens the created venue.
 * One VenueSetupForm, held by shared_ptr, is the state that the dialog body, the map picker and
 * the save step work on. Text fields write into form->values by key, while choices that can change
 * the questions go through the refresh function, which redraws the body from the form. Saving
 * yields the new id, with which the venue is found after a dashboard reload. Objects that may
 * vanish during a wait are held by QPointer and tested afterwards.
 */
#include "venue/ui/management_venue_setup_dialog.h"

#include "core/api.h"
#include "core/interface_size.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "core/ui/workspace_blocks.h"
#include "venue/management_venue_setup.h"
#include "venue/ui/owner_location_picker.h"
#include "venue/ui/venue_chips.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <memory>

namespace {

// Plain text format keeps markup characters in the text visible as typed. The text is not
// translated here, so callers pass it through root.t() first when they want that.
QLabel* plainLabel(const QString& text, const QString& role = {}) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    return label;
}

// A control with the gap a form field keeps below itself.
QWidget* spaced(QWidget* control) {
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    // The gap follows the interface size: 12 pixels at 100, 15 at 125, 18 at 150.
    layout->setContentsMargins(0, 0, 0, qRound(12 * interfaceSize().value() / 100.0));
    layout->addWidget(control);
    return box;
}

// Builds an ordinary form field, then finds its line edit by object name, which has to equal the
// key. If none is found, the field is still returned, but without the digit limit.
QWidget* digitsField(OwnerMobile& root, QJsonObject& draft, const QString& key,
                     const QString& label) {
    FieldOptions options;
    options.keyboard = FieldKeyboard::Number;
    QWidget* box = field(root, draft, key, label, options);
    if (auto* edit = box->findChild<QLineEdit*>(key)) {
        // Signs, spaces and decimal separators are refused, and empty text is acceptable. The edit
        // is the validator's parent and so deletes it.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,10}")), edit));
    }
    return box;
}

// Chooses the map point; runs beside the dialog and redraws it when it is
// still open.
QCoro::Task<> choosePoint(OwnerMobile& root, std::shared_ptr<VenueSetupForm> form,
                          QPointer<QWidget> button, FormRefresh refresh) {
    // The form is held by value in the coroutine, so it outlives a dialog closed meanwhile. A null
    // button means that the body to redraw is gone, and an empty point means that the picker was
    // cancelled; in both cases the earlier point stays.
    const std::optional<GeoPoint> point = co_await pickLocation(root, form->point);
    if (!button || !point) {
        co_return;
    }
    refresh([form, point] { form->point = point; });
}

} // namespace

QCoro::Task<> addManagementVenue(OwnerMobile& root) {
    // The root can be destroyed while the dialog is open, so this pointer is tested after each
    // wait below.
    QPointer<OwnerMobile> alive(&root);
    const QList<QJsonObject> categories = root.managementCategories();
    if (categories.isEmpty()) {
        Q_EMIT root.notice(root.t(QStringLiteral("Muassasa turlari yuklanmadi.")));
        co_return;
    }
    auto form = std::make_shared<VenueSetupForm>(VenueSetupForm::open(categories));

    // Runs again on a refresh, so it keeps no state of its own: all widgets are made anew from the
    // form, and the list order is the order on screen.
    FormBody body = [&root, form](const FormRefresh& refresh) -> QList<QWidget*> {
        QList<QWidget*> items;
        workspace_blocks::Options categoryOptions;
        for (const QJsonObject& c : form->categories) {
            categoryOptions.append(
                {value(c, QStringLiteral("id")), value(c, QStringLiteral("name"))});
        }
        // The new category is stored inside refresh, so the body is rebuilt afterwards and the
        // conditional questions below are asked again of the form.
        items.append(spaced(workspace_blocks::select(
            root, QStringLiteral("Joy turi"), form->categoryId, categoryOptions,
            [form, refresh](const QString& id) { refresh([form, id] { form->categoryId = id; }); },
            false)));
        items.append(field(root, form->values, QStringLiteral("name"), QStringLiteral("Joy nomi")));
        items.append(field(root, form->values, QStringLiteral("area"), QStringLiteral("Manzil")));
        items.append(
            field(root, form->values, QStringLiteral("legalName"), QStringLiteral("Yuridik nomi")));

        // Created with an empty handler because the real one needs the button itself, which exists
        // only once action() has returned.
        QPointer<QPushButton> pick = workspace_blocks::action(
            root, QStringLiteral("Xaritadan belgilash"), QStringLiteral("location_on"), {});
        pick->setObjectName(QStringLiteral("setupPickPoint"));
        QObject::connect(pick.data(), &QPushButton::clicked, pick.data(),
                         [&root, form, pick, refresh] {
                             // The returned task is dropped on purpose: a QCoro task starts at
                             // once and goes on without its handle.
                             choosePoint(root, form, QPointer<QWidget>(pick.data()), refresh);
                         });
        items.append(spaced(pick));
        // Coordinates appear once a point is set; six decimals of latitude are steps of about 0.1
        // metre.
        if (form->point) {
            auto* line =
                plainLabel(QString::number(form->point->lat, 'f', 6) + QStringLiteral(", ") +
                           QString::number(form->point->lon, 'f', 6));
            line->setObjectName(QStringLiteral("setupPoint"));
            items.append(spaced(line));
        }
        if (form->asksRoomName()) {
            items.append(
                field(root, form->values, QStringLiteral("roomName"), form->roomNameLabel()));
        }
        // An empty kind label means that this venue has no kinds to choose from, so the whole
        // selector is left out.
        if (!form->kindLabel().isEmpty()) {
            workspace_blocks::Options kinds;
            for (const auto& [key, label] : form->kindOptions()) {
                kinds.append({key, label});
            }
            items.append(spaced(workspace_blocks::select(
                root, form->kindLabel(), form->kind(), kinds,
                [form, refresh](const QString& k) { refresh([form, k] { form->setKind(k); }); })));
        }
        items.append(
            digitsField(root, form->values, QStringLiteral("capacity"), QStringLiteral("Sig‘im")));
        items.append(digitsField(root, form->values, QStringLiteral("price"), form->priceLabel()));
        if (form->asksProperty()) {
            items.append(digitsField(root, form->values, QStringLiteral("roomCount"),
                                     QStringLiteral("Xonalar soni")));
            items.append(digitsField(root, form->values, QStringLiteral("floorArea"),
                                     QStringLiteral("Maydon (m²)")));
            items.append(digitsField(root, form->values, QStringLiteral("bathrooms"),
                                     QStringLiteral("Sanuzellar soni")));
        }
        if (form->asksAmenities()) {
            if (form->base() == u"resort") {
                // Shown as written.
                items.append(plainLabel(QStringLiteral("Faqat platformaga ajratilgan xonalarni "
                                                       "kiriting. Tashqi bronlarni ham kalendarga "
                                                       "qo‘shing."),
                                        QStringLiteral("message")));
            }
            items.append(
                plainLabel(root.t(QStringLiteral("Qulayliklar")), QStringLiteral("titleSmall")));
            // The suggestion text serves as both key and label. The checked state is read from
            // form->amenities, so a toggle becomes visible through the rebuild and not through the
            // chip.
            QList<venue_chips::Chip> chips;
            for (const QString& s : amenitySuggestions()) {
                chips.append({s, s, form->amenities.contains(s)});
            }
            items.append(
                venue_chips::chipRow(root, chips, true, [form, refresh](const QString& key) {
                    refresh([form, key] { form->toggleAmenity(key); });
                }));
        }
        return items;
    };
    std::function<QCoro::Task<QString>()> onSave = [&root, form]() -> QCoro::Task<QString> {
        // The arguments are named variables, so no temporary takes part in the co_await below; the
        // note on the reload action tells why.
        const QJsonObject request = venueSetupBody(*form);
        const QString path = QStringLiteral("venues");
        const QString method = QStringLiteral("POST");
        const QStringList order = venueSetupOrder();
        const QJsonObject answer =
            co_await root.call(path, request, method, OwnerMobile::kCallTimeout, order);
        co_return value(answer, QStringLiteral("id"));
    };
    const QString title = QStringLiteral("Muassasa qo‘shish");
    const std::optional<QString> created =
        co_await showForm<QString>(root, title, std::move(body), std::move(onSave));
    // No value means that the dialog ended without a saved venue, so there is nothing to reload.
    if (!created || !alive) {
        co_return;
    }
    // A named action: GCC 12 may destroy a temporary argument of a co_await'ed
    // call twice.
    std::function<QCoro::Task<>()> action = [alive, id = *created]() -> QCoro::Task<> {
        if (!alive) {
            co_return;
        }
        co_await alive->reload();
        if (!alive) {
            co_return;
        }
        // The venue is selected only if the reloaded list contains it; otherwise the current
        // selection is left alone.
        for (const QJsonObject& v : alive->allOwnedVenues()) {
            if (value(v, QStringLiteral("id")) == id) {
                alive->selectManagementVenue(id);
                break;
            }
        }
    };
    co_await root.run(std::move(action));
}
