/*
 * Joins the subsystems to one OwnerMobile and builds its two screens. The constructor sets
 * everything up in order: texts, sections, the dashboard preparers those sections bring, then the
 * workspace over the filled registry. The build methods come after that and return each page
 * together with a callback that refreshes it.
 */
#include "composition.h"

#include "calendar/calendar_russian_texts.h"
#include "calendar/ui/calendar_sections.h"
#include "catalog/catalog_russian_texts.h"
#include "finance/finance_russian_texts.h"
#include "staff/staff_russian_texts.h"
#include "catalog/ui/catalog_sections.h"
#include "finance/ui/finance_sections.h"
#include "shell/shell_russian_texts.h"
#include "shell/ui/account_sections.h"
#include "shell/ui/workspace_page.h"
#include "staff/ui/staff_sections.h"
#include "venue/ui/venue_picker_page.h"
#include "venue/ui/venue_sections.h"
#include "venue/venue_russian_texts.h"
#include "workspace/ui/booking_sections.h"
#include "workspace/workspace_russian_texts.h"

void registerSections(SectionRegistry& registry) {
    registerCalendarSections(registry);
    registerBookingSections(registry);
    registerVenueSections(registry);
    registerCatalogSections(registry);
    registerFinanceSections(registry);
    registerStaffSections(registry);
    registerAccountSections(registry);
}

void addSubsystemRussianTexts(OwnerMobile& root) {
    root.addRussianTexts(shellRussianTexts());
    root.addRussianTexts(workspaceRussianTexts());
    root.addRussianTexts(calendarRussianTexts());
    root.addRussianTexts(venueRussianTexts());
    root.addRussianTexts(catalogRussianTexts());
    root.addRussianTexts(staffRussianTexts());
    root.addRussianTexts(financeRussianTexts());
}

AppComposition::AppComposition(OwnerMobile& root) : m_root(root) {
    addSubsystemRussianTexts(m_root);
    registerSections(m_sections);
    // Must follow registerSections: the loop passes on just the preparers present now, so a
    // section registered later would not get its preparer into the root.
    for (const auto& [key, prepare] : m_sections.preparers()) {
        m_root.addDashboardPreparer(key, prepare);
    }
    m_workspace = std::make_unique<OwnerWorkspace>(m_root, m_sections);
}

// The refresh callback holds a plain pointer to the page, so it must not be called once the page
// has been destroyed, for example along with its parent.
RootScreen AppComposition::buildVenuePicker(QWidget* parent) {
    auto* picker = new VenuePickerPage(m_root, parent);
    return {picker, [picker] { picker->refresh(); }};
}

// Each call makes a new page over the same m_workspace, so state kept there carries over from one
// page to the next.
RootScreen AppComposition::buildWorkspace(QWidget* parent) {
    auto* workspace = new WorkspacePage(m_root, *m_workspace, parent);
    return {workspace, [workspace] { workspace->refresh(); }};
}
