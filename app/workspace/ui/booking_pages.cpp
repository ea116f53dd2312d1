/*
 * Gives both booking sections one page factory, which holds root and workspace by reference, so
 * both must outlive it; the section name is copied.
 */
#include "workspace/ui/booking_pages.h"

#include "workspace/ui/booking_list_page.h"
#include "workspace/ui/workspace_page.h"

void registerBookingPages(WorkspacePage& page, OwnerMobile& root, OwnerWorkspace& workspace) {
    for (const QString& section : {QStringLiteral("bookings"), QStringLiteral("reports")}) {
        page.setSectionPage(section, [&root, &workspace, section](QWidget* parent) -> QWidget* {
            return new BookingListPage(root, workspace, section, parent);
        });
    }
}
