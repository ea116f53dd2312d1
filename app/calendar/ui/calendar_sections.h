#pragma once

class SectionRegistry;

// The sections of the calendar subsystem: the front desk with the day's
// calendar ("dashboard"), the booking calendar ("calendar"), the all-venues
// calendar ("portfolio") and room operations ("operations").
void registerCalendarSections(SectionRegistry& registry);
