/*
 * Shows one venue's details and lets a permitted user edit them. Edits go into the draft held by
 * m_form. Text fields are rebuilt only when the form's generation changes, while chips, location
 * and the save row are rebuilt after each edit by rebuildDynamic(). refresh() brings both up to
 * date and runs when the root reports a change, a venue is set, or a request starts or ends.
 * save() and requestLocation() are coroutines that share m_saving, so one does not start sending
 * while the other is at work, and they test a guarded pointer to the view after waiting.
 */
#include "venue/ui/management_venue_details_view.h"

#include "catalog/catalog_records.h"
#include "core/api.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/material_icons.h"
#include "core/ui/owner_form.h"
#include "core/ui/plain_label.h"
#include "core/ui/workspace_blocks.h"
#include "venue/management_venue_setup.h"
#include "venue/ui/owner_location_picker.h"
#include "venue/ui/venue_chips.h"
#include "venue/ui/venue_qr_stand.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Compared with this widget's own width, not the window's.
constexpr int kTwoColumnsFrom = 620;

DetailsScope scopeOf(const OwnerMobile& root) {
    return {root.scope(), root.club()};
}

// The old widget is deleted later, not at once, because a rebuild can start from inside it: a
// click on the save button runs save(), whose refresh() replaces the row holding that button. It
// is hidden meanwhile so that old and new are not shown together. The reference updates the
// caller's member.
void replaceIn(QVBoxLayout* slot, QWidget*& current, QWidget* next) {
    if (current) {
        current->hide();
        current->deleteLater();
    }
    current = next;
    slot->addWidget(next);
}

} // namespace

ManagementVenueDetails::ManagementVenueDetails(OwnerMobile& root, const QJsonObject& venue,
                                               StayServiceText services, QWidget* parent)
    : QWidget(parent), m_root(root), m_form(venue, scopeOf(root), std::move(services)) {
    setObjectName(QStringLiteral("managementVenueDetails"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_name = plainLabel(QString(), this, QStringLiteral("titleLarge"));
    m_name->setObjectName(QStringLiteral("detailsName"));
    column->addWidget(m_name);
    m_status = plainLabel(QString(), this, QStringLiteral("message"));
    m_status->setObjectName(QStringLiteral("detailsStatus"));
    column->addWidget(m_status);
    // The caption is set again after action() returns, and the cast relies on action() having made
    // a push button.
    m_qr = workspace_blocks::action(
        root, QStringLiteral("QR-stend"), QStringLiteral("qr_code_2"), [this] { openQrStand(); },
        false, this);
    // "QR-stend" is shown as written.
    static_cast<QPushButton*>(m_qr)->setText(QStringLiteral("QR-stend"));
    m_qr->setObjectName(QStringLiteral("detailsQrStand"));
    column->addWidget(m_qr, 0, Qt::AlignLeft);

    // Each slot is a fixed place in the column for one replaceable part, so a rebuilt part returns
    // to its old position between the others. The stretch added after them takes the spare height
    // at the bottom.
    m_upperSlot = new QVBoxLayout();
    m_visitSlot = new QVBoxLayout();
    m_lowerSlot = new QVBoxLayout();
    m_bottomSlot = new QVBoxLayout();
    for (QVBoxLayout* slot : {m_upperSlot, m_visitSlot, m_lowerSlot, m_bottomSlot}) {
        slot->setContentsMargins(0, 0, 0, 0);
        column->addLayout(slot);
    }
    column->addStretch();
    // inputsEnabled() depends on the root's busy state and permissions, so a change there has to
    // reach the widgets through refresh().
    connect(&root, &OwnerMobile::changed, this, &ManagementVenueDetails::refresh);
    refresh();
}

// The lasting condition: the venue can be edited and the user holds the right. When it fails,
// rebuildDynamic() leaves out the save and map buttons altogether.
bool ManagementVenueDetails::editingAllowed() const {
    return editable(m_form.venue()) &&
           m_root.permit(m_form.venue(), QStringLiteral("establishment.edit"));
}

// Adds the passing conditions to editingAllowed(). While a request runs or the root is busy, the
// controls stay on screen but are disabled.
bool ManagementVenueDetails::inputsEnabled() const {
    return editingAllowed() && !m_saving && !m_root.busy();
}

// Whether the text fields are rebuilt depends on refill(): refresh() replaces them only if the
// form's generation has changed, otherwise the present widgets stay with their focus and caret.
void ManagementVenueDetails::setVenue(const QJsonObject& venue) {
    m_form.refill(venue);
    refresh();
}

void ManagementVenueDetails::edited() {
    m_error.clear();
    // Queued because edits also come from chips and radio buttons that rebuildDynamic() replaces;
    // their signal handlers finish first. The text fields are outside the rebuilt parts, so typing
    // is not interrupted. The queued call is dropped if the view is destroyed before it runs.
    QMetaObject::invokeMethod(this, &ManagementVenueDetails::rebuildDynamic, Qt::QueuedConnection);
}

void ManagementVenueDetails::buildFieldsInto(QWidget* upper, QVBoxLayout* column) {
    column->setSpacing(8);
    m_grid = new QWidget(upper);
    new QGridLayout(m_grid);
    m_grid->layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QGridLayout*>(m_grid->layout())->setHorizontalSpacing(12);
    m_gridFields.clear();
    // No real layout has zero columns, so this forces the next layOutGrid() to place the new
    // fields, which are not in the grid yet.
    m_gridColumns = 0;
    QJsonObject& draft = m_form.draftForFields();
    const auto onChanged = [this] { edited(); };
    const auto add = [&](const char* key, const char* label, FieldKeyboard keyboard) {
        FieldOptions options;
        options.keyboard = keyboard;
        options.onChanged = onChanged;
        QWidget* box =
            field(m_root, draft, QString::fromLatin1(key), QString::fromUtf8(label), options);
        if (keyboard == FieldKeyboard::Number) {
            // The search relies on the line edit carrying the draft key as its object name.
            // refresh() relies on the same to recognise "capacity" and "price". If no such edit is
            // found, no length limit is set here.
            if (auto* edit = box->findChild<QLineEdit*>(QString::fromLatin1(key))) {
                edit->setMaxLength(10);
            }
        }
        m_gridFields.append(box);
    };
    add("name", "Joy nomi", FieldKeyboard::Text);
    add("legalName", "Yuridik nomi", FieldKeyboard::Text);
    add("area", "Manzil", FieldKeyboard::Text);
    add("contactPhone", "Mas’ul shaxs telefoni", FieldKeyboard::Phone);
    if (m_form.scope().dacha()) {
        add("capacity", "Sig‘im", FieldKeyboard::Number);
        add("price", "Bir kecha narxi", FieldKeyboard::Number);
        add("roomCount", "Xonalar soni", FieldKeyboard::Number);
        add("floorArea", "Maydon (m²)", FieldKeyboard::Number);
        add("bathrooms", "Sanuzellar soni", FieldKeyboard::Number);
    }
    column->addWidget(m_grid);
    FieldOptions multi;
    multi.multiline = true;
    multi.onChanged = onChanged;
    m_description =
        field(m_root, draft, QStringLiteral("description"), QStringLiteral("Tavsif"), multi);
    column->addWidget(m_description);
}

// Runs on every resize and refresh, so it returns early unless the column count differs from the
// one last laid out. Fields just built count as different through the zero in m_gridColumns.
void ManagementVenueDetails::layOutGrid() {
    if (!m_grid) {
        return;
    }
    const int columns = width() >= kTwoColumnsFrom ? 2 : 1;
    if (columns == m_gridColumns) {
        return;
    }
    m_gridColumns = columns;
    auto* grid = static_cast<QGridLayout*>(m_grid->layout());
    // Fields are taken out of their old cells before being placed again; they remain children of
    // m_grid. For fields just built there is nothing to take out.
    for (QWidget* w : m_gridFields) {
        grid->removeWidget(w);
    }
    for (int i = 0; i < m_gridFields.size(); ++i) {
        // With two columns, field 3 goes to row 1, column 1; with one column it goes to row 3,
        // column 0.
        grid->addWidget(m_gridFields[i], i / columns, i % columns);
    }
    // Both columns are set each time. After a change from two columns to one, an empty second
    // column that kept its stretch would still take part of the width.
    for (int c = 0; c < 2; ++c) {
        grid->setColumnStretch(c, c < columns ? 1 : 0);
    }
}

void ManagementVenueDetails::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutGrid();
}

void ManagementVenueDetails::buildLowerFields() {
    auto* lower = new QWidget(this);
    auto* column = new QVBoxLayout(lower);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QJsonObject& draft = m_form.draftForFields();
    const DetailsScope& scope = m_form.scope();
    const auto onChanged = [this] { edited(); };
    // For stays by night, this text field and the amenity chips in rebuildDynamic() are two ways
    // to edit the same amenities.
    if (scope.staysByNight() || scope.club) {
        FieldOptions multi;
        multi.multiline = true;
        multi.onChanged = onChanged;
        column->addWidget(field(m_root, draft, QStringLiteral("amenities"),
                                QStringLiteral("Qulayliklar"), multi));
        if (editingAllowed()) {
            column->addWidget(plainLabel(m_root.t(QStringLiteral("Har qatorga bitta qulaylik")),
                                         lower, QStringLiteral("message")));
        }
    }
    if (scope.staysByNight()) {
        if (m_form.servicesAvailable()) {
            FieldOptions multi;
            multi.multiline = true;
            multi.onChanged = onChanged;
            column->addWidget(field(m_root, draft, QStringLiteral("stayServices"),
                                    QStringLiteral("Narx tarkibi"), multi));
            // Shown as written.
            column->addWidget(
                plainLabel(QStringLiteral("Har qatorga “Xizmat | narx” yozing. 0 — asosiy "
                                          "narxga kiradi."),
                           lower, QStringLiteral("message")));
        }
        // Without the stay-service lines of the stay-deals code the price
        // composition is neither shown nor sent (see StayServiceText).
    }
    if (offersHourDiscount(m_form.venue(), scope)) {
        FieldOptions number;
        number.keyboard = FieldKeyboard::Number;
        number.onChanged = onChanged;
        column->addWidget(field(m_root, draft, QStringLiteral("nextHourDiscount"),
                                QStringLiteral("+1 soat uchun chegirma (%)"), number));
        column->addWidget(
            plainLabel(QStringLiteral("0–50%. 0 bo‘lsa, keyingi soat odatdagi narxda."), lower,
                       QStringLiteral("message")));
    }
    // Placed even when no field applies, because refresh() searches m_lower without testing it for
    // null.
    replaceIn(m_lowerSlot, m_lower, lower);
}

// Builds the chips and the bottom rows anew from the form's present state, so no widget in them
// has to be updated in place. Whatever must keep its caret during an edit belongs in the text
// fields that refresh() manages, not here.
void ManagementVenueDetails::rebuildDynamic() {
    const bool enabled = inputsEnabled();
    const bool editing = editingAllowed();
    const DetailsScope& scope = m_form.scope();
    const Theme& theme = workspace_blocks::currentTheme(m_root);

    // Visit formats and amenity chips.
    auto* visit = new QWidget(this);
    auto* column = new QVBoxLayout(visit);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QStringList formats = m_form.formats();
    const auto toggleFormat = [this](const QString& key) {
        m_form.toggleFormat(key);
        edited();
    };
    if (scope.scope == u"choyxona") {
        column->addWidget(plainLabel(m_root.t(QStringLiteral("Muassasa formati")), visit,
                                     QStringLiteral("titleSmall")));
        QList<venue_chips::Chip> chips;
        // The chosen format is an index into teahouseFormats(). It travels as the chip's key, for
        // example "1", and is turned back into a number on a click. An index that matches no entry
        // leaves all the chips unchosen.
        const int chosen = m_form.teahouseFormat();
        for (int i = 0; i < teahouseFormats().size(); ++i) {
            chips.append({QString::number(i), teahouseFormats()[i].label, i == chosen});
        }
        column->addWidget(venue_chips::chipRow(
            m_root, chips, enabled,
            [this](const QString& key) {
                m_form.chooseTeahouseFormat(key.toInt());
                edited();
            },
            visit));
        column->addWidget(
            plainLabel(m_root.t(QStringLiteral(
                           "Oilaviy formatdagi joylar mijozga «Oilaviy» filtrida ko‘rinadi.")),
                       visit, QStringLiteral("message")));
        column->addWidget(plainLabel(m_root.t(QStringLiteral("Boshqa tashrif turlari")), visit,
                                     QStringLiteral("titleSmall")));
        QList<venue_chips::Chip> others;
        // In this scope only these two formats can be switched singly; the others in
        // visitFormatChoices() get no chip. Both branches share toggleFormat, so a key means the
        // same in either.
        for (const auto& [key, label] : visitFormatChoices()) {
            if (key == u"personal" || key == u"couple") {
                others.append({key, label, formats.contains(key)});
            }
        }
        column->addWidget(venue_chips::chipRow(m_root, others, enabled, toggleFormat, visit));
    } else {
        column->addWidget(plainLabel(m_root.t(QStringLiteral("Tashrif turlari")), visit,
                                     QStringLiteral("titleSmall")));
        QList<venue_chips::Chip> chips;
        for (const auto& [key, label] : visitFormatChoices()) {
            chips.append({key, label, formats.contains(key)});
        }
        column->addWidget(venue_chips::chipRow(m_root, chips, enabled, toggleFormat, visit));
    }
    if (scope.staysByNight()) {
        column->addWidget(plainLabel(m_root.t(QStringLiteral("Qulayliklar")), visit,
                                     QStringLiteral("titleSmall")));
        QList<venue_chips::Chip> chips;
        for (const QString& s : amenitySuggestions()) {
            // The source text is key as well as label, so a click hands toggleAmenity() the same
            // text that hasAmenity() was asked about.
            chips.append({s, s, m_form.hasAmenity(s)});
        }
        column->addWidget(venue_chips::chipRow(
            m_root, chips, enabled,
            [this](const QString& key) {
                m_form.toggleAmenity(key);
                edited();
                // The amenities field shows the new lines.
                QMetaObject::invokeMethod(this, &ManagementVenueDetails::refresh,
                                          Qt::QueuedConnection);
            },
            visit));
    }
    replaceIn(m_visitSlot, m_visit, visit);

    // Location, arrival point and the save row.
    auto* bottom = new QWidget(this);
    auto* lines = new QVBoxLayout(bottom);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    auto* divider = new QFrame(bottom);
    divider->setFrameShape(QFrame::HLine);
    lines->addWidget(divider);
    lines->addWidget(plainLabel(m_root.t(QStringLiteral("Xaritadagi joylashuv")), bottom,
                                QStringLiteral("titleSmall")));
    if (const auto& location = m_form.location()) {
        for (const auto& [word, degrees] :
             {std::pair{QStringLiteral("Latitude  "), location->lat},
              std::pair{QStringLiteral("Longitude  "), location->lon}}) {
            // Six decimals of a degree of latitude are about 11 cm on the ground.
            auto* line = plainLabel(word + QString::number(degrees, 'f', 6), bottom);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            lines->addWidget(line);
        }
    } else {
        lines->addWidget(
            plainLabel(m_root.t(QStringLiteral("Koordinatalar kiritilmagan.")), bottom));
    }
    // Read from the venue record, not from the draft. It picks the note shown here, and "pending"
    // also disables the button for a new location request further down.
    const QString status = value(m_form.venue(), QStringLiteral("locationRequestStatus"));
    if (status == u"pending") {
        auto* note = plainLabel(
            m_root.t(QStringLiteral("Lokatsiya administrator tasdig‘ini kutmoqda.")), bottom);
        note->setObjectName(QStringLiteral("locationPending"));
        lines->addWidget(note);
    } else if (status == u"rejected") {
        lines->addWidget(plainLabel(m_root.t(QStringLiteral("Lokatsiya so‘rovi rad etildi.")),
                                    bottom, QStringLiteral("error")));
    }
    if (scope.staysByNight()) {
        lines->addWidget(plainLabel(m_root.t(QStringLiteral("Mehmonlar uchun kirish nuqtasi")),
                                    bottom, QStringLiteral("titleSmall")));
        // Five decimals are shown here, about 1.1 m of latitude. The label is stored source text
        // and is not translated.
        const ArrivalPoint& arrival = m_form.arrival();
        // Shown as written.
        lines->addWidget(plainLabel(
            arrival.point ? arrival.label + QStringLiteral(" · ") +
                                QString::number(arrival.point->lat, 'f', 5) + QStringLiteral(", ") +
                                QString::number(arrival.point->lon, 'f', 5)
                          : QStringLiteral("Belgilab qo‘yilmasa, asosiy manzil ishlatiladi."),
            bottom));
        if (editing) {
            auto* pick = workspace_blocks::action(
                m_root, QStringLiteral("Kirish nuqtasini belgilash"), QStringLiteral("flag"),
                [this] { pickArrivalPoint(); }, false, bottom);
            pick->setObjectName(QStringLiteral("arrivalPick"));
            // Without a main location the button stays disabled, so the venue's place has to be
            // set before its entrance.
            pick->setEnabled(enabled && m_form.location().has_value());
            lines->addWidget(pick, 0, Qt::AlignLeft);
            if (arrival.point) {
                auto* labels = new QWidget(bottom);
                auto* row = new QHBoxLayout(labels);
                row->setContentsMargins(0, 0, 0, 0);
                auto* group = new QButtonGroup(labels);
                for (const QString& label :
                     {QStringLiteral("Darvoza"), QStringLiteral("Avtoturargoh")}) {
                    auto* choice = new QRadioButton(m_root.t(label), labels);
                    // The untranslated label is what gets compared and stored; only the caption
                    // goes through t(), so the choice does not depend on the interface language.
                    choice->setChecked(arrival.label == label);
                    choice->setEnabled(enabled);
                    group->addButton(choice);
                    // "clicked" is used because setChecked() does not emit it. "toggled" would
                    // also fire for the button that loses its mark, and so store the wrong label.
                    connect(choice, &QRadioButton::clicked, this, [this, label] {
                        m_form.setArrivalLabel(label);
                        edited();
                    });
                    row->addWidget(choice);
                }
                row->addStretch();
                lines->addWidget(labels);
                auto* clear = workspace_blocks::action(
                    m_root, QStringLiteral("Nuqtani olib tashlash"), QStringLiteral("close"),
                    [this] {
                        // With the point gone, the rebuild queued by edited() also drops the label
                        // choice and this button, which exist only while there is a point.
                        m_form.setArrivalPoint(std::nullopt);
                        edited();
                    },
                    false, bottom);
                clear->setEnabled(enabled);
                lines->addWidget(clear, 0, Qt::AlignLeft);
            }
        }
    }
    if (editing) {
        auto* locate = workspace_blocks::action(
            m_root, QStringLiteral("Xaritadan belgilash"), QStringLiteral("location_on"),
            [this] { requestLocation(); }, false, bottom);
        locate->setObjectName(QStringLiteral("locationRequest"));
        locate->setEnabled(enabled && status != u"pending");
        lines->addWidget(locate, 0, Qt::AlignLeft);
        if (m_saving) {
            auto* progress = new QProgressBar(bottom);
            // An empty range makes Qt show a moving busy bar, as the length of the request is
            // unknown.
            progress->setRange(0, 0);
            progress->setTextVisible(false);
            lines->addWidget(progress);
        }
        if (!m_error.isEmpty()) {
            auto* error = plainLabel(m_root.t(m_error), bottom, QStringLiteral("error"));
            error->setObjectName(QStringLiteral("detailsError"));
            QPalette palette = error->palette();
            palette.setColor(QPalette::WindowText, theme.colors.error);
            error->setPalette(palette);
            lines->addWidget(error);
        }
        auto* save = workspace_blocks::action(
            m_root, QStringLiteral("Saqlash"), QStringLiteral("save"), [this] { this->save(); },
            true, bottom);
        save->setObjectName(QStringLiteral("detailsSave"));
        // Enabled only when there is something to save. This is evaluated during a rebuild, so
        // each control that changes the draft must call edited(), or the button would keep its old
        // state.
        save->setEnabled(enabled && m_form.dirty());
        lines->addWidget(save, 0, Qt::AlignLeft);
    }
    replaceIn(m_bottomSlot, m_bottom, bottom);
}

void ManagementVenueDetails::refresh() {
    const QJsonObject& venue = m_form.venue();
    m_name->setText(value(venue, QStringLiteral("name")));
    m_status->setText(venueStatusLine(venue, [this](const QString& s) { return m_root.t(s); }));
    m_qr->setVisible(offersQrStand(venue));
    // Rebuilding the text fields on each change of the root would take focus and caret away from
    // someone typing, so they are replaced only for a new generation of the form.
    if (m_builtGeneration != m_form.generation()) {
        m_builtGeneration = m_form.generation();
        auto* upper = new QWidget(this);
        auto* column = new QVBoxLayout(upper);
        column->setContentsMargins(0, 0, 0, 0);
        buildFieldsInto(upper, column);
        replaceIn(m_upperSlot, m_upper, upper);
        buildLowerFields();
    }
    // Has to follow the build above, which leaves new fields outside the grid. When nothing was
    // rebuilt and the width still suits, it does nothing.
    layOutGrid();
    const bool enabled = inputsEnabled();
    const bool prices = m_root.permit(venue, QStringLiteral("price.edit"));
    for (QWidget* slot : {m_upper, m_lower}) {
        for (QLineEdit* edit : slot->findChildren<QLineEdit*>()) {
            // Capacity and price need the "price.edit" right on top of the general one, so they
            // can stay disabled while the fields beside them are open.
            const bool price = edit->objectName() == u"capacity" || edit->objectName() == u"price";
            edit->setEnabled(enabled && (!price || prices));
        }
        for (QPlainTextEdit* edit : slot->findChildren<QPlainTextEdit*>()) {
            edit->setEnabled(enabled);
        }
    }
    rebuildDynamic();
}

// Sends the changed values, then reloads the records. A second call while one is running, or with
// nothing changed, returns at once. After each wait the view may have been destroyed, so members
// are touched only once self has been tested.
QCoro::Task<> ManagementVenueDetails::save() {
    if (m_saving || !m_form.dirty()) {
        co_return;
    }
    QPointer<ManagementVenueDetails> self(this);
    OwnerMobile& root = m_root;
    // The inputs are disabled while saving; the one the user was in gets the
    // focus back (with its caret) when the save fails.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Only focus inside this view is remembered; a widget elsewhere is not affected by the
    // disabling.
    if (focused && !isAncestorOf(focused)) {
        focused = nullptr;
    }
    // Set before refresh(), which reads it through inputsEnabled() to disable the controls.
    m_saving = true;
    m_error.clear();
    refresh();
    // Where the disabling sent the focus; it goes back only from there.
    const QPointer<QWidget> movedTo = QApplication::focusWidget();
    std::exception_ptr failure;
    bool sent = false;
    try {
        // Built inside the try, so an exception thrown while making the body is shown in the error
        // line just like a failed request. An empty body means there is nothing to send: the
        // request and the reload are skipped, but the form is still marked as saved.
        const QJsonObject body = m_form.saveBody();
        if (!body.isEmpty()) {
            const QString path = venuePath(m_form.venue());
            const QString method = QStringLiteral("PATCH");
            co_await root.call(path, body, method);
            sent = true;
        }
    } catch (...) {
        // Kept for later instead of being handled here, because showing it writes to members and
        // self must be tested first.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_error = failureMessage(failure, api::genericActionFailure());
        // Cleared before refresh(), so that the inputs are enabled again by the time the focus
        // test below asks isEnabled().
        m_saving = false;
        refresh();
        // Focus is returned if nothing has it, if it is still where the disabling sent it, or if
        // it is within this view. Someone who has moved on to another part of the window keeps
        // their place. The remembered widget may have been replaced meanwhile, which leaves its
        // pointer empty.
        const QWidget* now = QApplication::focusWidget();
        if (focused && focused->isEnabled() &&
            (now == nullptr || now == movedTo || isAncestorOf(now))) {
            focused->setFocus(Qt::OtherFocusReason);
        }
        co_return;
    }
    // Marked before the reload, so that values already sent no longer count as unsaved while fresh
    // records come in.
    m_form.markSaved();
    if (sent) {
        QPointer<OwnerMobile> guard(&root);
        // Captures only a guarded pointer to the root and nothing of this view, which may be gone
        // before the reload ends. The root is tested again after the wait, and the notice appears
        // only if the reload did not throw.
        std::function<QCoro::Task<>()> reload = [guard]() -> QCoro::Task<> {
            if (guard) {
                co_await guard->reload();
                if (guard) {
                    Q_EMIT guard->notice(
                        guard->t(QStringLiteral("Muassasa ma’lumotlari saqlandi.")));
                }
            }
        };
        co_await root.run(std::move(reload));
    }
    // m_saving has stayed set through the reload too, so the inputs open again only after it.
    if (self) {
        m_saving = false;
        refresh();
    }
}

// Sends the picked point straight away as a request of its own; it does not pass through the draft
// or wait for the save button.
QCoro::Task<> ManagementVenueDetails::requestLocation() {
    if (m_saving) {
        co_return;
    }
    QPointer<ManagementVenueDetails> self(this);
    OwnerMobile& root = m_root;
    const std::optional<GeoPoint> location = m_form.location();
    const std::optional<GeoPoint> picked = co_await pickLocation(root, location);
    // The picker may have been open for a long time, so the state is tested again. Closing it
    // without a choice, or picking a point that locationChanged() does not count as different,
    // ends here without a message.
    if (!self || !picked || !locationChanged(location, *picked) || m_saving) {
        co_return;
    }
    m_saving = true;
    m_error.clear();
    refresh();
    const QString path = venuePath(m_form.venue()) + QStringLiteral("/location-request");
    const QJsonObject body{{QStringLiteral("lat"), picked->lat},
                           {QStringLiteral("lon"), picked->lon}};
    const QString method = QStringLiteral("POST");
    std::exception_ptr failure;
    QJsonObject answer;
    try {
        answer = co_await root.call(path, body, method);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_error = failureMessage(failure, QStringLiteral("Lokatsiya so‘rovini yuborib bo‘lmadi."));
    } else {
        // A missing or non-boolean "pending" reads as false and gives the notice that the location
        // was saved, not that a request was sent.
        const bool pending = answer.value(QStringLiteral("pending")).toBool();
        QPointer<OwnerMobile> guard(&root);
        std::function<QCoro::Task<>()> reload = [guard, pending]() -> QCoro::Task<> {
            if (guard) {
                co_await guard->reload();
                if (guard) {
                    Q_EMIT guard->notice(
                        guard->t(pending ? QStringLiteral("Lokatsiya so‘rovi yuborildi.")
                                         : QStringLiteral("Lokatsiya saqlandi.")));
                }
            }
        };
        co_await root.run(std::move(reload));
    }
    if (self) {
        // Reached after success and failure alike; on failure this refresh() is what puts m_error
        // on screen.
        m_saving = false;
        refresh();
    }
}

QCoro::Task<> ManagementVenueDetails::pickArrivalPoint() {
    QPointer<ManagementVenueDetails> self(this);
    // The map starts at the present arrival point, or at the main location when there is none yet.
    const std::optional<GeoPoint> start =
        m_form.arrival().point ? m_form.arrival().point : m_form.location();
    const std::optional<GeoPoint> picked = co_await pickLocation(m_root, start);
    if (self && picked) {
        // Only the draft changes and nothing is sent here; edited() then updates the save button.
        // Closing the picker without a choice leaves the old point.
        m_form.setArrivalPoint(picked);
        edited();
    }
}

void ManagementVenueDetails::openQrStand() {
    const QString id = value(m_form.venue(), QStringLiteral("id"));
    if (id.isEmpty()) {
        return;
    }
    auto* dialog =
        new VenueQrStandDialog(m_root, id, value(m_form.venue(), QStringLiteral("name")), window());
    // The dialog belongs to the window, not to this view, so it can outlive the view and deletes
    // itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_root.dialogOpened();
    QPointer<OwnerMobile> root(&m_root);
    // "finished" comes for accepting and rejecting alike, so dialogOpened() gets its matching
    // dialogClosed(). The dialog itself is the context object, so the call is still made if this
    // view has gone by then.
    connect(dialog, &QDialog::finished, dialog, [root] {
        if (root) {
            root->dialogClosed();
        }
    });
    dialog->open();
}
