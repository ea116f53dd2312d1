/*
 * Shows demand statistics as cards, one per venue, that open and close with a click on their
 * header. A card builds its header and content area once, while DemandRadarLoad holds the request
 * and its answer; the changed signal of the load makes showContent() rebuild the content from the
 * load's state. The first opening starts the request, and after a failure a retry button repeats
 * it. DemandRadarCards matches its set of cards to the current venue ids whenever its refresh() is
 * called.
 */
#include "finance/ui/management_demand_radar.h"

#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/material_icons.h"
#include "core/ui/workspace_blocks.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

// The fixed plain text format shows markup characters as they are. Word wrap is on by default, and
// callers that need a single line turn it off again.
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

} // namespace

ManagementDemandRadar::ManagementDemandRadar(OwnerMobile& root, const QString& venueId,
                                             QWidget* parent)
    : QFrame(parent), m_root(root), m_load(new DemandRadarLoad(root, venueId, this)) {
    setObjectName(QStringLiteral("demand-radar-") + venueId);
    setProperty("role", QStringLiteral("card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 10, 14, 10);
    outer->setSpacing(8);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("radarHeader"));
    m_header->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no click signal, so eventFilter() watches the header to make the whole
    // row work as a toggle.
    m_header->installEventFilter(this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_icon = new QLabel(m_header);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    m_title = plainLabel(QString(), m_header, QStringLiteral("radarTitle"));
    m_title->setProperty("role", QStringLiteral("titleMedium"));
    m_subtitle = plainLabel(QString(), m_header, QStringLiteral("radarSubtitle"));
    m_subtitle->setProperty("role", QStringLiteral("label"));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    m_toggle = new QToolButton(m_header);
    m_toggle->setObjectName(QStringLiteral("radarToggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setCheckable(true);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    outer->addWidget(m_header);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("radarContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(6);
    m_content->hide();
    outer->addWidget(m_content);

    // The clicked signal comes from a user's click and not from setChecked(), so refresh() can set
    // the check state without coming back into setExpanded().
    connect(m_toggle, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    connect(m_load, &DemandRadarLoad::changed, this, &ManagementDemandRadar::showContent);
    // Has to come last: it writes to the icon, labels, toggle and content layout created above.
    refresh();
}

bool ManagementDemandRadar::eventFilter(QObject* watched, QEvent* event) {
    // Plain-text labels ignore mouse events, so a release over the title or icon goes on to the
    // header and is caught here. The tool button takes its own left clicks, so a click on it
    // toggles once, through its signal.
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        setExpanded(!m_expanded);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void ManagementDemandRadar::setExpanded(bool expanded) {
    if (expanded == m_expanded) {
        return;
    }
    // Set before refresh(), which reads it for the arrow icon and the check state.
    m_expanded = expanded;
    m_content->setVisible(expanded);
    refresh();
    // Only the first opening asks; the answer then stays with the card.
    if (expanded && m_load->state() == DemandRadarLoad::State::None) {
        // A pending or failed load is no longer None, so closing and reopening the card asks
        // nothing; after a failure the retry button does.
        [[maybe_unused]] auto loading = m_load->refresh();
    }
}

// Reads texts and colours anew from the root, so a change of language or theme shows after one
// call. It starts no request and ends by rebuilding the content from what the load holds now.
void ManagementDemandRadar::refresh() {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    m_icon->setPixmap(
        material_icons::icon(QStringLiteral("insights"), theme.colors.primary).pixmap(24, 24));
    const QString title = m_root.t(QStringLiteral("Hudud bo‘yicha talab"));
    m_title->setText(title);
    m_subtitle->setText(
        m_root.t(QStringLiteral("O‘xshash joylarning umumlashtirilgan statistikasi")));
    m_toggle->setAccessibleName(title);
    m_toggle->setToolTip(title);
    m_toggle->setChecked(m_expanded);
    m_toggle->setIcon(material_icons::icon(m_expanded ? QStringLiteral("expand_less")
                                                      : QStringLiteral("expand_more"),
                                           theme.colors.onSurfaceVariant));
    showContent();
}

void ManagementDemandRadar::showContent() {
    // takeAt() hands the layout item to the caller but leaves its widget alive under m_content, so
    // both have to be disposed of. The widget is hidden at once and deleted later, because the
    // retry button may be removed while its own click is still being handled, if the load reports
    // a change right away.
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    const Translate t = [this](const QString& text) { return m_root.t(text); };
    // Parts made while the card is on screen are shown at once, not on the
    // next turn of the event loop.
    const auto add = [this](QWidget* part, Qt::Alignment alignment = {}) {
        m_contentLayout->addWidget(part, 0, alignment);
        part->show();
    };
    switch (m_load->state()) {
    case DemandRadarLoad::State::None:
        // Before the first request the content area stays empty.
        return;
    case DemandRadarLoad::State::Pending: {
        auto* progress = new QProgressBar(m_content);
        progress->setObjectName(QStringLiteral("radarProgress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(4);
        add(progress);
        return;
    }
    case DemandRadarLoad::State::Failed: {
        auto* retry = new QPushButton(m_root.t(QStringLiteral("Qayta yuklash")), m_content);
        retry->setObjectName(QStringLiteral("radarRetry"));
        retry->setProperty("variant", QStringLiteral("outlined"));
        retry->setIcon(material_icons::icon(QStringLiteral("refresh"), theme.colors.primary));
        connect(retry, &QPushButton::clicked, this,
                [this] { [[maybe_unused]] auto loading = m_load->refresh(); });
        add(retry, Qt::AlignLeft);
        return;
    }
    case DemandRadarLoad::State::Answered:
        break;
    }
    const QJsonObject& answer = m_load->answer();
    const RadarText text = radarText(answer, t);
    for (const QString& line : text.lines) {
        add(plainLabel(line, m_content, QStringLiteral("radarLine")));
    }
    // Without a location the lines above are the whole content, with neither bands nor footnote.
    if (text.locationMissing) {
        return;
    }
    if (text.ready) {
        const bool nightly = value(answer, QStringLiteral("basis")) == QLatin1String("night");
        // This outline style keeps its %1 open until a band uses it, while the filled style below
        // gets its two colours here, once for all bands.
        const QString chip = QStringLiteral(
            "QLabel { border: 1px solid %1; border-radius: 8px; padding: 2px 8px; }");
        const QString strong =
            QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px;"
                           " padding: 2px 8px; }")
                .arg(theme.colors.primaryContainer.name(), theme.colors.onPrimaryContainer.name());
        for (const RadarRow& band :
             radarRows(records(answer.value(QStringLiteral("bands"))), nightly, t)) {
            auto* row = new QWidget(m_content);
            row->setObjectName(QStringLiteral("radarBand"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(plainLabel(band.label, row, QStringLiteral("radarBandLabel")), 1);
            QLabel* level = plainLabel(band.levelText, row, QStringLiteral("radarLevel"));
            // Keeps the level on one line; the band label beside it has the stretch and wraps
            // instead.
            level->setWordWrap(false);
            // Only levels from 1 up are drawn as a chip, filled when highlighted and outlined
            // otherwise. A highlighted level 2 is filled, while level 0 stays plain label text
            // even if its band is marked as highlighted.
            if (band.level >= 1) {
                level->setStyleSheet(
                    band.highlighted ? strong : chip.arg(theme.colors.outlineVariant.name()));
                level->setProperty("highlighted", band.highlighted);
            } else {
                level->setProperty("role", QStringLiteral("label"));
            }
            line->addWidget(level, 0, Qt::AlignRight);
            add(row);
        }
    } else {
        // These lines take the place of the bands; the footnote below follows in either case.
        for (const QString& line : text.notReady) {
            add(plainLabel(line, m_content, QStringLiteral("radarNotReady")));
        }
    }
    QLabel* footnote = plainLabel(text.footnote, m_content, QStringLiteral("radarFootnote"));
    footnote->setProperty("role", QStringLiteral("label"));
    add(footnote);
}

// --- Cards ---------------------------------------------------------------------------------

DemandRadarCards::DemandRadarCards(OwnerMobile& root, QWidget* parent)
    : QWidget(parent), m_root(root) {
    setObjectName(QStringLiteral("demandRadarCards"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    refresh();
}

// Reads the layout and not m_cards, so the result has the order seen on screen.
QList<ManagementDemandRadar*> DemandRadarCards::cards() const {
    QList<ManagementDemandRadar*> shown;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto* card = qobject_cast<ManagementDemandRadar*>(m_layout->itemAt(i)->widget())) {
            shown.append(card);
        }
    }
    return shown;
}

void DemandRadarCards::refresh() {
    const QStringList ids = demandRadarVenueIds(m_root);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        // Drops the cards of venues that left the list, and entries whose card was already
        // destroyed: their pointer reads null, and deleting null does nothing. erase() returns the
        // next entry, so the iterator is advanced by hand only in the other branch.
        if (!ids.contains(it.key()) || it.value().isNull()) {
            delete it.value().data();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < ids.size(); ++i) {
        // For a new id the subscript inserts a null pointer, which the check below then fills with
        // a card.
        QPointer<ManagementDemandRadar>& card = m_cards[ids[i]];
        if (!card) {
            card = new ManagementDemandRadar(m_root, ids[i], this);
        } else {
            // A kept card stays open or closed as it was and holds on to its load; a new one needs
            // no call here, as its constructor refreshes it.
            card->refresh();
        }
        // A new card is not in the layout yet, so indexOf() gives -1 and it is inserted at i.
        // Going upwards settles the positions one by one: with A, B, C shown and the ids C, A, B,
        // card C moves to 0, after which A and B already stand at 1 and 2.
        if (m_layout->indexOf(card) != i) {
            m_layout->removeWidget(card);
            m_layout->insertWidget(i, card);
        }
    }
    // With no venues the whole block is hidden, so it takes no room in a surrounding layout.
    setVisible(!ids.isEmpty());
}
