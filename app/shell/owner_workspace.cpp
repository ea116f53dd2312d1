/*
 * Answers the workspace's questions about sections, layout, app bar texts and search from two
 * sources: the root, which holds the current section and the venues, and the registry, which holds
 * each section's rules. Visibility is worked out anew on each call, so the answers follow the root
 * without a cache to refresh. The root's signals, connected in the constructor, drive the field
 * resets and the check that the current section is still offered. A switch through selectSection
 * changes the root first, then the booking fields, and ends with one notification.
 */
#include "shell/owner_workspace.h"

#include "core/owner_mobile.h"

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

OwnerWorkspace::OwnerWorkspace(OwnerMobile& root, const SectionRegistry& sections)
    : m_root(root), m_sections(sections) {
    // This class is not a QObject, so m_listener serves as the context of the connections. They
    // end when it is destroyed, which keeps the captured `this` from being used after the
    // workspace is gone.
    QObject::connect(&m_root, &OwnerMobile::venueChanged, &m_listener, [this] { resetForVenue(); });
    QObject::connect(&m_root, &OwnerMobile::signedOut, &m_listener, [this] { resetForSignOut(); });
    QObject::connect(&m_root, &OwnerMobile::dashboardApplied, &m_listener,
                     [this] { checkSection(); });
}

// Returns a copy, so the caller may hold it even if the registry's list changes later; the pointer
// from the registry's find would not survive that.
std::optional<WorkspaceSection> OwnerWorkspace::findSection(const QString& key) const {
    if (const WorkspaceSection* section = m_sections.find(key)) {
        return *section;
    }
    return std::nullopt;
}

bool OwnerWorkspace::isVisible(const QString& key) const {
    const WorkspaceSection* section = m_sections.find(key);
    // A section without a rule is offered to everyone. The null test comes first, so an unknown
    // key never reaches the rule.
    return section != nullptr && (!section->visible || section->visible(m_root));
}

void OwnerWorkspace::checkSection() {
    if (!isVisible(m_root.section())) {
        // Goes straight to the root instead of through selectSection, so the search text, page
        // number and open booking are kept and no notifyChanged is sent from here.
        m_root.setSection(QStringLiteral("dashboard"));
    }
}

QList<WorkspaceSection> OwnerWorkspace::visibleSections() const {
    QList<WorkspaceSection> shown;
    for (const WorkspaceSection& entry : sectionTable()) {
        if (isVisible(entry.key)) {
            shown.append(entry);
        }
    }
    return shown;
}

QString OwnerWorkspace::sectionName(const WorkspaceSection& entry) const {
    return sectionName(entry.key);
}

QString OwnerWorkspace::sectionName(const QString& key) const {
    const WorkspaceSection* section = m_sections.find(key);
    // An unknown key, or a section without a name function, passes the key itself to the
    // translation.
    return m_root.t(section != nullptr && section->name ? section->name(m_root) : key);
}

bool OwnerWorkspace::dividerBefore(const QString& key) const {
    const WorkspaceSection* section = m_sections.find(key);
    return section != nullptr && section->dividerBefore && section->dividerBefore(m_root);
}

void OwnerWorkspace::selectSection(const QString& key) {
    // Without this return, choosing the current section again would clear the search and close the
    // open booking.
    if (key == m_root.section()) {
        return;
    }
    m_root.setSection(key);
    m_pageNumber = 1;
    m_selectedBookingId.reset();
    m_searchText.clear();
    // Comes last, so whoever reacts to the change sees the new section together with the cleared
    // fields.
    m_root.notifyChanged();
}

bool OwnerWorkspace::catalogPage() const {
    const QString section = m_root.section();
    return section == u"venues" || section == u"rooms" || section == u"menu";
}

bool OwnerWorkspace::bookingPage() const {
    const QString section = m_root.section();
    return section == u"dashboard" || section == u"bookings" || section == u"reports";
}

bool OwnerWorkspace::matches(const QStringList& values) const {
    return matches(values, m_searchText);
}

bool OwnerWorkspace::matches(const QStringList& values, const QString& search) {
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty()) {
        return true;
    }
    // The values are joined before the test, so a match may run across two of them: "Ali" and "Zal
    // 2" become "ali zal 2", which contains "ali zal".
    return values.join(QLatin1Char(' ')).toLower().contains(needle);
}

WorkspaceLayout OwnerWorkspace::decideLayout(const QString& preference, int width,
                                             int shortestSide) {
    WorkspaceLayout layout;
    if (preference == u"phone") {
        layout.wide = false;
    } else if (preference == u"tablet") {
        layout.wide = width >= 600;
    } else {
        // Either test is enough: a 900 by 500 window is wide by its width, a 700 by 650 one by its
        // shorter side.
        layout.wide = shortestSide >= 600 || width >= 840;
    }
    // At width 900 a wide layout keeps the compact rail and leaves 900 - (66 + 1) = 833 for the
    // page; at 1000 the rail is extended and leaves 1000 - (216 + 1) = 783. A layout that is not
    // wide gives the page the full width, and its railWidth is not subtracted.
    layout.extended = layout.wide && width >= 920;
    layout.railWidth = layout.extended ? kExtendedRailWidth : kCompactRailWidth;
    layout.contentWidth = layout.wide ? width - (layout.railWidth + 1) : width;
    layout.pageMargin = layout.wide ? 20 : 14;
    layout.titleSpacing = layout.wide ? 16 : 0;
    return layout;
}

WorkspaceAppBar OwnerWorkspace::appBar() const {
    const QList<QJsonObject> selected = m_root.venues();
    const QJsonObject venue = selected.isEmpty() ? QJsonObject() : selected.first();
    WorkspaceAppBar bar;
    bar.title = venue.value(QLatin1String("name")).toString();
    // An empty venue object yields an empty name, so this covers both no managed venue and a venue
    // without a name.
    if (bar.title.isEmpty()) {
        bar.title = m_root.t(QStringLiteral("Yolvora Management"));
    }
    for (const char* key : {"area", "legalName"}) {
        const QString line = venue.value(QLatin1String(key)).toString().trimmed();
        if (!line.isEmpty()) {
            bar.lines.append(line);
        }
    }
    bar.tooltip = (QStringList{bar.title} + bar.lines).join(QLatin1Char('\n'));
    return bar;
}

int OwnerWorkspace::appBarHeight(int extraLines, double textScale) {
    if (extraLines <= 0) {
        return kAppBarHeight;
    }
    // One line at scale 1.0 needs 35 + 14 = 49, so the minimum of 56 holds; two lines need 50 + 14
    // = 64. At scale 1.5 one line gives 52.5, rounded up to 53, and a height of 67.
    const int text = static_cast<int>(std::ceil(textScale * (extraLines * 15 + 20)));
    return std::max(kAppBarHeight, text + 14);
}

QStringList OwnerWorkspace::bookingPolicyWarnings() const {
    QStringList lines;
    for (const QJsonObject& venue : m_root.venues()) {
        const QString policy = venue.value(QLatin1String("bookingPolicy")).toString();
        QString text;
        if (policy == u"blocked") {
            text = QStringLiteral("Yangi bronlar cheklangan");
        } else if (policy == u"warned") {
            text = QStringLiteral("Bron qoidasi bo‘yicha ogohlantirish");
        } else {
            // Any other policy, a missing one included, adds no line.
            continue;
        }
        lines.append(venue.value(QLatin1String("name")).toString() + QStringLiteral(" · ") +
                     m_root.t(text));
    }
    return lines;
}

void OwnerWorkspace::resetForVenue() {
    m_period.clear();
    m_statusFilter.clear();
    m_periodFrom.reset();
    m_periodTo.reset();
    m_selectedBookingId.reset();
    m_pageNumber = 1;
    m_searchText.clear();
}

void OwnerWorkspace::resetForSignOut() {
    m_selectedBookingId.reset();
    m_searchText.clear();
}
