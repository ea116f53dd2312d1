#pragma once

class SectionRegistry;

// The sections of the bookings subsystem: "bookings" (filters, table, detail
// pane, pager), "reports" (title, warnings, filters and the list under the
// heading "Bronlar ro‘yxati") and "wallet".
void registerBookingSections(SectionRegistry& registry);
