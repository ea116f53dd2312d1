#pragma once

class OwnerMobile;
class OwnerWorkspace;
class WorkspacePage;

// Places the booking list on the workspace: the section "bookings" (filters,
// table, detail pane, pager) and the list part of "reports" (title, warnings,
// filters and the list under the heading "Bronlar ro‘yxati").
void registerBookingPages(WorkspacePage& page, OwnerMobile& root, OwnerWorkspace& workspace);
