#pragma once

class OwnerMobile;
class OwnerWorkspace;
class WorkspacePage;

// Places the front desk ("dashboard"), the booking calendar ("calendar") and
// the all-venues calendar ("portfolio") in the workspace.
void registerCalendarPages(WorkspacePage& page, OwnerMobile& root, OwnerWorkspace& workspace);
