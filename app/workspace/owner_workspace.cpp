/*
 * Decides what the owner's workspace shows around and inside its pages: which sections are on
 * offer and under what names, how a window of a given size is laid out, and what the app bar says.
 * The section table fixes the keys and their order; visibility filters it by management type,
 * permissions and the first selected venue. Management data is read from the root on each call, so
 * answers follow its current state. Only view state is kept here (period, status filter, page
 * number, selected booking, search), and the select and reset methods clear the parts that no
 * longer fit.
 */
#include "workspace/owner_workspace.h"

#include "core/owner_mobile.h"

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

// A venue flag counts only when it is the JSON value true.
bool flagSet(const QJsonObject& record, const char* key) {
    // A missing key gives an undefined value, and the number 1 or the text "true" has another JSON
    // type, so none of these count as set.
    return record.value(QLatin1String(key)) == QJsonValue(true);
}

// Gives the untranslated Uzbek name; sectionName passes it through the root's translation. Only
// "rooms" depends on the club flag. A key without a branch comes back unchanged, so it would
// appear on screen as the raw key.
QString sourceName(const QString& key, bool club) {
    if (key == u"dashboard") {
        return QStringLiteral("Qabulxona");
    }
    if (key == u"bookings") {
        return QStringLiteral("Bronlar");
    }
    if (key == u"calendar") {
        return QStringLiteral("Bron jadvali");
    }
    if (key == u"portfolio") {
        return QStringLiteral("Barcha muassasalar jadvali");
    }
    if (key == u"operations") {
        return QStringLiteral("Tariflar, xonalar va kanallar");
    }
    if (key == u"venues") {
        return QStringLiteral("Muassasam");
    }
    if (key == u"rooms") {
        return club ? QStringLiteral("O‘rinlar") : QStringLiteral("Xonalar");
    }
    if (key == u"menu") {
        return QStringLiteral("Taomlar");
    }
    if (key == u"reports") {
        return QStringLiteral("Hisobot va statistika");
    }
    if (key == u"finance") {
        return QStringLiteral("Moliya");
    }
    if (key == u"staff") {
        return QStringLiteral("Xodimlar");
    }
    if (key == u"wallet") {
        return QStringLiteral("Demo balans");
    }
    if (key == u"account") {
        return QStringLiteral("Akkaunt");
    }
    if (key == u"settings") {
        return QStringLiteral("Sozlamalar");
    }
    return key;
}

} // namespace

OwnerWorkspace::OwnerWorkspace(OwnerMobile& root) : m_root(root) {}

const QList<WorkspaceSection>& OwnerWorkspace::sectionTable() {
    // Built once, on the first call, so the returned reference stays valid afterwards. The order
    // here is the order visibleSections returns. A new key also needs a branch in isVisible, which
    // hides keys it does not know, and one in sourceName for its name.
    static const QList<WorkspaceSection> table = {
        {QStringLiteral("dashboard"), QStringLiteral("dashboard")},
        {QStringLiteral("bookings"), QStringLiteral("calendar_month")},
        {QStringLiteral("calendar"), QStringLiteral("timeline")},
        {QStringLiteral("portfolio"), QStringLiteral("apps")},
        {QStringLiteral("operations"), QStringLiteral("tune")},
        {QStringLiteral("venues"), QStringLiteral("storefront")},
        {QStringLiteral("rooms"), QStringLiteral("meeting_room")},
        {QStringLiteral("menu"), QStringLiteral("restaurant_menu")},
        {QStringLiteral("reports"), QStringLiteral("bar_chart")},
        {QStringLiteral("finance"), QStringLiteral("account_balance_wallet")},
        {QStringLiteral("staff"), QStringLiteral("badge")},
        {QStringLiteral("wallet"), QStringLiteral("account_balance_wallet")},
        {QStringLiteral("account"), QStringLiteral("person")},
        {QStringLiteral("settings"), QStringLiteral("tune")},
    };
    return table;
}

std::optional<WorkspaceSection> OwnerWorkspace::findSection(const QString& key) {
    for (const WorkspaceSection& entry : sectionTable()) {
        if (entry.key == key) {
            return entry;
        }
    }
    return std::nullopt;
}

// Venue flags and the payment permission are tested on the first selected venue only. With nothing
// selected an empty record stands in for it, which has no flag set.
bool OwnerWorkspace::isVisible(const QString& key) const {
    const QList<QJsonObject> selected = m_root.venues();
    const QJsonObject venue = selected.isEmpty() ? QJsonObject() : selected.first();
    const QString scope = m_root.scope();
    if (key == u"dashboard" || key == u"bookings" || key == u"calendar" || key == u"venues" ||
        key == u"account" || key == u"settings") {
        return true;
    }
    if (key == u"portfolio") {
        // Counts the owned venues, not the selected ones, so the section stays reachable while a
        // single venue out of several is selected.
        return m_root.allOwnedVenues().size() > 1;
    }
    if (key == u"operations") {
        // Needs the right management type, the booking permission, and a first venue that is
        // neither a draft, archived nor a demo.
        return (scope == u"dacha" || scope == u"resort") &&
               m_root.anyPermits(QStringLiteral("booking.read")) && !flagSet(venue, "draft") &&
               !flagSet(venue, "archived") && !flagSet(venue, "demo");
    }
    if (key == u"rooms") {
        return scope != u"dacha";
    }
    if (key == u"menu") {
        return scope == u"choyxona";
    }
    if (key == u"reports") {
        return !m_root.isStaff() || m_root.anyPermits(QStringLiteral("report.read"));
    }
    if (key == u"finance") {
        return !selected.isEmpty() && m_root.permit(venue, QStringLiteral("payment.read"));
    }
    if (key == u"staff") {
        // The dashboard may be absent, so it is tested before it is dereferenced; without one the
        // workspace counts as not being a demo.
        const bool demo = m_root.dashboard() && flagSet(*m_root.dashboard(), "demo");
        return !m_root.isStaff() && !demo;
    }
    if (key == u"wallet") {
        return !m_root.isStaff();
    }
    return false;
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
    return m_root.t(sourceName(key, m_root.club()));
}

// The wallet entry starts a group, but isVisible hides it from staff. For them the account entry
// takes over the divider, so the group still has one.
bool OwnerWorkspace::dividerBefore(const QString& key) const {
    if (key == u"venues" || key == u"wallet") {
        return true;
    }
    return key == u"account" && m_root.isStaff();
}

// Choosing the current section again changes nothing, so its page number and search survive. For a
// new section the view state is cleared before the root notifies, so listeners find the new
// section without the old search or selection. The period and the status filter carry over.
void OwnerWorkspace::selectSection(const QString& key) {
    if (key == m_root.section()) {
        return;
    }
    m_root.setSection(key);
    m_pageNumber = 1;
    m_selectedBookingId.reset();
    m_searchText.clear();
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

// The values are joined with spaces and searched as one text, ignoring case, so a phrase may run
// across neighbouring values: " ali k " becomes "ali k" and matches the values "Ali" and
// "Karimov". A blank search matches everything.
bool OwnerWorkspace::matches(const QStringList& values, const QString& search) {
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty()) {
        return true;
    }
    return values.join(QLatin1Char(' ')).toLower().contains(needle);
}

// An explicit preference decides first: "phone" is never wide, "tablet" is wide from 600. Any
// other value goes by size: a 700 by 500 window is narrow, since 500 is below 600 and 700 below
// 840, yet the same window is wide under "tablet".
WorkspaceLayout OwnerWorkspace::decideLayout(const QString& preference, int width,
                                             int shortestSide) {
    WorkspaceLayout layout;
    if (preference == u"phone") {
        layout.wide = false;
    } else if (preference == u"tablet") {
        layout.wide = width >= 600;
    } else {
        layout.wide = shortestSide >= 600 || width >= 840;
    }
    // Tied to the wide layout, so a "phone" preference in a window 1200 wide still gets no
    // extended rail. The rail width must be settled before the content width, which is what
    // remains after it and one more pixel.
    layout.extended = layout.wide && width >= 920;
    layout.railWidth = layout.extended ? kExtendedRailWidth : kCompactRailWidth;
    layout.contentWidth = layout.wide ? width - (layout.railWidth + 1) : width;
    layout.pageMargin = layout.wide ? 20 : 14;
    layout.titleSpacing = layout.wide ? 16 : 0;
    return layout;
}

// Describes the first selected venue only. A missing or empty name falls back to the product
// title, and blank extra lines are dropped, so the number of lines ranges from none to two.
WorkspaceAppBar OwnerWorkspace::appBar() const {
    const QList<QJsonObject> selected = m_root.venues();
    const QJsonObject venue = selected.isEmpty() ? QJsonObject() : selected.first();
    WorkspaceAppBar bar;
    bar.title = venue.value(QLatin1String("name")).toString();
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
    // Each extra line adds 15 to a base of 20 before scaling. Two lines at scale 1.5 give 1.5 * 50
    // = 75, plus 14 of unscaled padding makes 89. Rounding up keeps a fractional pixel from
    // cutting the text, and the standard height is the lower bound.
    const int text = static_cast<int>(std::ceil(textScale * (extraLines * 15 + 20)));
    return std::max(kAppBarHeight, text + 14);
}

// Goes through all selected venues, unlike the app bar, and adds one line for each whose policy is
// "blocked" or "warned". Other values, a missing one included, add nothing.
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
            continue;
        }
        lines.append(venue.value(QLatin1String("name")).toString() + QStringLiteral(" · ") +
                     m_root.t(text));
    }
    return lines;
}

// Drops all view state tied to the previous venue. It does not notify the root, unlike
// selectSection, so the caller has to see to that.
void OwnerWorkspace::resetForVenue() {
    m_period.clear();
    m_statusFilter.clear();
    m_periodFrom.reset();
    m_periodTo.reset();
    m_selectedBookingId.reset();
    m_pageNumber = 1;
    m_searchText.clear();
}

// Clears only the selected booking and the search; the period, status filter and page number stay
// as they are.
void OwnerWorkspace::resetForSignOut() {
    m_selectedBookingId.reset();
    m_searchText.clear();
}
