/*
 * Hands the workspace page three factories, each of which builds its section's widget under the
 * parent it is given.
 */
#include "calendar/ui/calendar_pages.h"

#include "calendar/ui/all_venues_calendar_page.h"
#include "calendar/ui/owner_calendar_view.h"
#include "workspace/ui/front_desk_page.h"
#include "workspace/ui/workspace_page.h"

void registerCalendarPages(WorkspacePage& page, OwnerMobile& root, OwnerWorkspace& workspace) {
    page.setSectionPage(QStringLiteral("dashboard"), [&page, &root, &workspace](QWidget* parent) {
        // The factories hold references, so root and workspace must outlive them. The width is
        // asked through a callback, which reads the layout current at that moment.
        return new FrontDeskPage(
            root, workspace, [&page] { return page.currentLayout().wide; }, parent);
    });
    page.setSectionPage(QStringLiteral("calendar"), [&root, &workspace](QWidget* parent) {
        return new OwnerCalendarView(root, workspace, false, parent);
    });
    page.setSectionPage(QStringLiteral("portfolio"), [&root, &workspace](QWidget* parent) {
        return new PortfolioCalendar(root, workspace, parent);
    });
}
