/*
 * Keeps a scrolling page of per-venue blocks in step with the catalog. The constructor lays out
 * the fixed parts once and ends with refresh(), which asks for the venues matching the current
 * search and order, then reuses, creates, moves or deletes blocks by venue id. Blocks outlive a
 * refresh in m_blocks, so a table keeps its unsaved edits for as long as its venue stays listed.
 */
#include "catalog/ui/owner_catalog_page.h"

#include "catalog/owner_catalog.h"
#include "catalog/ui/management_items_table.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/workspace_blocks.h"
#include "shell/owner_workspace.h"
#include "shell/ui/workspace_page.h"
#include "workspace/ui/booking_list_page.h"

#include <QBoxLayout>
#include <QLabel>

#include <QSet>

OwnerCatalogPage::OwnerCatalogPage(OwnerMobile& root, OwnerWorkspace& workspace,
                                   const QString& section, VenueBlockFactory venueBlock,
                                   QWidget* parent)
    : QScrollArea(parent), m_root(root), m_workspace(workspace), m_section(section),
      m_venueBlock(std::move(venueBlock)) {
    setObjectName(QStringLiteral("page-") + section);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An empty std::function throws when called, so the default must be in place before the
    // refresh() at the end of the constructor.
    if (!m_venueBlock) {
        m_venueBlock = &OwnerCatalogPage::venueSummary;
    }

    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("catalogPage"));
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(12);
    m_title = new QLabel(body);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setProperty("role", QStringLiteral("headlineSmall"));
    m_title->setTextFormat(Qt::PlainText);
    outer->addWidget(m_title);
    m_filters = new BookingFilterPanel(root, workspace, body);
    outer->addWidget(m_filters);
    m_list = new QVBoxLayout();
    m_list->setSpacing(10);
    outer->addLayout(m_list);
    m_empty = workspace_blocks::panel({}, body);
    m_empty->setObjectName(QStringLiteral("catalogEmpty"));
    auto* emptyText = new QLabel(m_empty);
    emptyText->setTextFormat(Qt::PlainText);
    emptyText->setObjectName(QStringLiteral("catalogEmptyText"));
    m_empty->layout()->addWidget(emptyText);
    outer->addWidget(m_empty);
    // The stretch takes the spare height, so a short list stays at the top instead of spreading
    // down the page.
    outer->addStretch(1);
    setWidget(body);
    workspace_blocks::rememberScroll(this, QStringLiteral("catalog-") + section);

    // The tables keep their drafts per venue; another venue or a sign-out starts afresh.
    connect(&root, &OwnerMobile::venueChanged, this, [this] {
        // A block already destroyed elsewhere reads as null here, and deleting null does nothing.
        // Deleting a widget also takes it out of its layout, so m_list needs no cleanup.
        for (const QPointer<QWidget>& block : std::as_const(m_blocks)) {
            delete block.data();
        }
        m_blocks.clear();
    });
    refresh();
}

QWidget* OwnerCatalogPage::venueSummary(OwnerMobile& root, const QJsonObject& venue,
                                        QWidget* parent) {
    auto* name = new QLabel(value(venue, QStringLiteral("name")));
    name->setObjectName(QStringLiteral("venueName"));
    name->setProperty("role", QStringLiteral("titleMedium"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    // A missing or non-boolean flag counts as false. Draft wins over archived: with both true the
    // label reads "Qoralama".
    const bool draft = venue.value(QLatin1String("draft")) == QJsonValue(true);
    const bool archived = venue.value(QLatin1String("archived")) == QJsonValue(true);
    auto* status = new QLabel(root.t(draft      ? QStringLiteral("Qoralama")
                                     : archived ? QStringLiteral("Arxivda")
                                                : QStringLiteral("Ko‘rinadi")));
    status->setObjectName(QStringLiteral("venueStatus"));
    status->setTextFormat(Qt::PlainText);
    QFrame* panel = workspace_blocks::panel({name, status}, parent);
    panel->setObjectName(QStringLiteral("venueSummary-") + value(venue, QStringLiteral("id")));
    return panel;
}

void OwnerCatalogPage::refresh() {
    // The margins come from the enclosing WorkspacePage. While the page has no such ancestor, the
    // loop ends without a match and the margins stay as they were, at first 14.
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* shell = qobject_cast<WorkspacePage*>(up)) {
            const int margin = shell->currentLayout().pageMargin;
            widget()->layout()->setContentsMargins(margin, margin, margin, margin);
            m_filters->setContentWidth(shell->currentLayout().contentWidth);
            break;
        }
    }
    m_title->setText(m_workspace.sectionName(m_section));
    // "venues" shows the one managed venue: nothing to search or sort there.
    m_filters->setVisible(m_section != u"venues");
    m_filters->refresh();

    const QList<CatalogBlock> blocks =
        OwnerCatalog(m_root).catalog(m_section, m_workspace.ascending(), m_workspace.searchText());
    QSet<QString> kept;
    int position = 0;
    for (const CatalogBlock& entry : blocks) {
        const QString id = value(entry.venue, QStringLiteral("id"));
        kept.insert(id);
        // An unknown id and a block that was destroyed both give a null pointer here, so either
        // case builds a new block.
        QPointer<QWidget> block = m_blocks.value(id);
        if (block.isNull()) {
            if (m_section == u"venues") {
                block = m_venueBlock(m_root, entry.venue, widget());
            } else {
                block = new ManagementItemsTable(m_root, entry.venue, m_section, widget());
            }
            m_blocks.insert(id, block);
        }
        // Tables take the new data directly. Another block is refreshed by name, and only if its
        // class declares a refresh() slot or invokable method; otherwise it is left as it is.
        if (auto* table = qobject_cast<ManagementItemsTable*>(block.data())) {
            table->setItems(entry.venue, entry.items);
        } else if (block->metaObject()->indexOfMethod("refresh()") >= 0) {
            QMetaObject::invokeMethod(block, "refresh");
        }
        // Only misplaced blocks move. With A, B, C shown and C, A, B wanted, C goes from 2 to 0,
        // after which A and B already sit at 1 and 2. A new block has index -1 and is always
        // inserted. Blocks about to be dropped are pushed behind the kept ones.
        if (m_list->indexOf(block) != position) {
            m_list->removeWidget(block);
            m_list->insertWidget(position, block);
        }
        // A child added to a parent that is already visible stays hidden until it is shown.
        block->show();
        ++position;
    }
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (!kept.contains(it.key())) {
            // A venue the search filters out keeps no block: its table starts
            // afresh when it comes back, as a new key would.
            delete it.value().data();
            // erase() returns the next entry, so the iterator advances by itself only in the other
            // branch.
            it = m_blocks.erase(it);
        } else {
            ++it;
        }
    }
    m_empty->setVisible(blocks.isEmpty());
    m_empty->findChild<QLabel*>(QStringLiteral("catalogEmptyText"))
        ->setText(m_root.t(QStringLiteral("Hozircha yozuv topilmadi.")));
}
