/*
 * Edits a venue's weekly opening hours in a working copy, m_hours, apart from the venue they were
 * read from. Each input passes its edit to change(), which applies it at once, marks the copy
 * dirty and queues refresh(); that rebuilds all widgets from the fields. save() sends the whole
 * copy, then reloads the root's data, or on failure keeps the edits for another try. As widgets do
 * not survive a rebuild, the focus is carried over by object name, so these names must stay the
 * same from one refresh() to the next.
 */
#include "venue/ui/venue_hours_tab.h"

#include "catalog/catalog_records.h"
#include "core/api.h"
#include "core/owner_mobile.h"
#include "core/ui/plain_label.h"
#include "core/ui/workspace_blocks.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

VenueHoursTab::VenueHoursTab(OwnerMobile& root, const QJsonObject& venue, bool editing,
                             QWidget* parent)
    : QWidget(parent), m_root(root), m_venue(venue), m_editing(editing),
      m_hours(VenueHours::fromVenue(venue)) {
    setObjectName(QStringLiteral("venueHoursTab"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&root, &OwnerMobile::changed, this, &VenueHoursTab::refresh);
    refresh();
}

void VenueHoursTab::setVenue(const QJsonObject& venue, bool editing) {
    // Compared before m_venue is replaced. Unsaved or in-flight edits win over the new venue's
    // hours, and a venue whose hours text is the same leaves the working copy alone.
    const bool reread = !m_dirty && !m_saving && hoursText(venue) != hoursText(m_venue);
    m_venue = venue;
    m_editing = editing;
    if (reread) {
        m_hours = VenueHours::fromVenue(venue);
    }
    refresh();
}

bool VenueHoursTab::inputsEnabled() const {
    return m_editing && !m_saving && !m_root.busy();
}

void VenueHoursTab::change(const std::function<void(VenueHours&)>& edit) {
    edit(m_hours);
    m_dirty = true;
    m_error.clear();
    // Rebuilt after the signal that caused it has returned.
    QMetaObject::invokeMethod(this, &VenueHoursTab::refresh, Qt::QueuedConnection);
}

namespace {

// The name of the input under `content` that has the focus: its own object
// name or that of its nearest named ancestor; "" when the focus is elsewhere.
QString focusedName(const QWidget* content) {
    // Climbs from the focused widget towards content. For example, focus on an unnamed child of
    // the select "day2open" gives "day2open". Focus outside content ends the walk at the first
    // check.
    for (const QWidget* w = QApplication::focusWidget(); w != nullptr && w != content;
         w = w->parentWidget()) {
        if (!content->isAncestorOf(w)) {
            return {};
        }
        if (!w->objectName().isEmpty()) {
            return w->objectName();
        }
    }
    return {};
}

// Gives the focus back to the input named `name` under `content` (or the
// first input inside it that takes the focus).
void refocus(QWidget* content, const QString& name) {
    // Shown now: a widget that is not shown yet cannot take the focus.
    content->show();
    QWidget* again = content->findChild<QWidget*>(name);
    // The input may be gone after the rebuild: "day2open" does not exist once day 2 is closed or
    // the times are shown as plain labels.
    if (again == nullptr) {
        return;
    }
    QWidget* target = again;
    // The named widget may be just a wrapper that takes no focus itself.
    if (target->focusPolicy() == Qt::NoFocus) {
        for (QWidget* inner : again->findChildren<QWidget*>()) {
            if (inner->focusPolicy() != Qt::NoFocus) {
                target = inner;
                break;
            }
        }
    }
    target->setFocus(Qt::OtherFocusReason);
}

} // namespace

void VenueHoursTab::refresh() {
    // The content is built anew; the input the user is in keeps the focus.
    QString focused;
    if (m_content) {
        focused = focusedName(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const bool enabled = inputsEnabled();

    auto* counted = new QCheckBox(m_root.t(QStringLiteral("Ish vaqtini hisobga olish")), m_content);
    counted->setObjectName(QStringLiteral("hoursCounted"));
    counted->setChecked(m_hours.counted);
    counted->setEnabled(enabled);
    // Connected after setChecked(), so filling in the stored value does not count as an edit and
    // set m_dirty. The day boxes below keep the same order.
    connect(counted, &QCheckBox::toggled, this,
            [this](bool on) { change([on](VenueHours& h) { h.counted = on; }); });
    column->addWidget(counted);

    // Unticking hides the days but leaves their values in m_hours, so ticking again brings them
    // back. A closed day likewise keeps its times.
    if (m_hours.counted) {
        column->addWidget(plainLabel(
            m_root.t(
                m_root.scope() == u"dacha"
                    ? QStringLiteral("Dacha ish vaqtlari mijozlarga ma’lumot uchun ko‘rsatiladi.")
                    : QStringLiteral("Toshkent vaqti. Bir xil ochilish va yopilish vaqti 24 "
                                     "soatni bildiradi.")),
            m_content, QStringLiteral("message")));
        for (int i = 0; i < 7; ++i) {
            const DayHours& day = m_hours.days[size_t(i)];
            auto* row = new QWidget(m_content);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* open = new QCheckBox(m_root.t(weekdayNames()[i]), row);
            open->setObjectName(QStringLiteral("day%1").arg(i));
            open->setChecked(day.open);
            open->setEnabled(enabled);
            open->setMinimumWidth(140);
            connect(open, &QCheckBox::toggled, this, [this, i](bool on) {
                change([i, on](VenueHours& h) { h.days[size_t(i)].open = on; });
            });
            line->addWidget(open);
            if (day.open) {
                const std::pair<const char*, bool> ends[] = {{"Ochilish", true},
                                                             {"Yopilish", false}};
                for (const auto& [label, opening] : ends) {
                    const QString time = opening ? day.opens : day.closes;
                    // While saving, or when editing is off, the times become labels without object
                    // names, so focus cannot return to them until the selects are back.
                    if (enabled) {
                        workspace_blocks::Options options;
                        for (const QString& t : hourChoices(time)) {
                            options.append({t, t});
                        }
                        const bool isOpening = opening;
                        auto* select = workspace_blocks::select(
                            m_root, QString::fromUtf8(label), time, options,
                            [this, i, isOpening](const QString& chosen) {
                                change([i, isOpening, chosen](VenueHours& h) {
                                    (isOpening ? h.days[size_t(i)].opens
                                               : h.days[size_t(i)].closes) = chosen;
                                });
                            },
                            false, row);
                        // Day 2 gets "day2open" and "day2close", distinct from its check box
                        // "day2"; refocus() finds the input by this name.
                        select->setObjectName(QStringLiteral("day%1%2").arg(i).arg(
                            opening ? QStringLiteral("open") : QStringLiteral("close")));
                        line->addWidget(select, 1);
                    } else {
                        line->addWidget(plainLabel(m_root.t(QString::fromUtf8(label)) +
                                                       QStringLiteral(" · ") + time,
                                                   row),
                                        1);
                    }
                }
            } else {
                line->addStretch(2);
            }
            column->addWidget(row);
        }
    }
    if (!m_error.isEmpty()) {
        auto* error = plainLabel(m_root.t(m_error), m_content, QStringLiteral("error"));
        error->setObjectName(QStringLiteral("hoursError"));
        column->addWidget(error);
    }
    if (m_saving) {
        auto* progress = new QProgressBar(m_content);
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        column->addWidget(progress);
    }
    if (m_editing) {
        auto* save = new QPushButton(m_root.t(QStringLiteral("Saqlash")), m_content);
        save->setObjectName(QStringLiteral("hoursSave"));
        save->setProperty("variant", QStringLiteral("filled"));
        // Stays disabled until the first change, and is enabled again after a failed save because
        // m_dirty is still set.
        save->setEnabled(enabled && m_dirty);
        connect(save, &QPushButton::clicked, this, [this] { this->save(); });
        column->addWidget(save, 0, Qt::AlignLeft);
    }
    m_layout->addWidget(m_content);
    // Empty when the focus was outside the old content, so a redraw caused by the root does not
    // pull it away from another widget.
    if (!focused.isEmpty()) {
        refocus(m_content, focused);
    }
}

QCoro::Task<> VenueHoursTab::save() {
    if (m_saving || !m_dirty) {
        co_return;
    }
    QPointer<VenueHoursTab> self(this);
    // The inputs are disabled while saving; the one the user was in gets the
    // focus back when the save fails.
    const QString focused = m_content ? focusedName(m_content) : QString();
    m_saving = true;
    m_error.clear();
    refresh();
    // Where the disabling sent the focus; it goes back only from there.
    const QPointer<QWidget> movedTo = QApplication::focusWidget();
    OwnerMobile& root = m_root;
    const QString path = venuePath(m_venue);
    // Taken before suspending. The disabled inputs and the m_saving check in setVenue() keep
    // m_hours unchanged meanwhile, so a failure leaves the edits as they were sent.
    const QJsonObject body{{QStringLiteral("hours"), m_hours.body()}};
    const QString method = QStringLiteral("PATCH");
    std::exception_ptr failure;
    try {
        co_await root.call(path, body, method);
    } catch (...) {
        failure = std::current_exception();
    }
    // The tab may have been destroyed during the request; no member may be touched before this
    // check.
    if (!self) {
        co_return;
    }
    if (failure) {
        m_error = mediaError(failure);
        m_saving = false;
        refresh();
        const QWidget* now = QApplication::focusWidget();
        // The focus returns if nothing has it, if it is still where the disabling left it, or if
        // it is inside this tab. A user who has moved to an input elsewhere is left there.
        if (!focused.isEmpty() && (now == nullptr || now == movedTo || isAncestorOf(now))) {
            refocus(m_content, focused);
        }
        co_return;
    }
    // Both flags are cleared before the reload, so that a setVenue() arriving during it may read
    // the hours anew.
    m_dirty = false;
    m_saving = false;
    QPointer<OwnerMobile> guard(&root);
    // Holds a guarded pointer to the root, so the reload does nothing if the root is gone when it
    // starts.
    std::function<QCoro::Task<>()> reload = [guard]() -> QCoro::Task<> {
        if (guard) {
            co_await guard->reload();
        }
    };
    co_await root.run(std::move(reload));
    // The reload suspends as well, so the tab is checked a second time.
    if (self) {
        refresh();
    }
}
