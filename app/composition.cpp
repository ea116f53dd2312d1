#include "composition.h"

#include "calendar/ui/calendar_sections.h"
#include "catalog/ui/catalog_sections.h"
#include "finance/ui/finance_sections.h"
#include "shell/ui/account_sections.h"
#include "shell/ui/workspace_page.h"
#include "staff/ui/staff_sections.h"
#include "venue/ui/venue_picker_page.h"
#include "venue/ui/venue_sections.h"
#include "workspace/ui/booking_sections.h"

void registerSections(SectionRegistry& registry) {
    registerCalendarSections(registry);
    registerBookingSections(registry);
    registerVenueSections(registry);
    registerCatalogSections(registry);
    registerFinanceSections(registry);
    registerStaffSections(registry);
    registerAccountSections(registry);
}

AppComposition::AppComposition(OwnerMobile& root) : m_root(root) {
    registerSections(m_sections);
    for (const auto& [key, prepare] : m_sections.preparers()) {
        m_root.addDashboardPreparer(key, prepare);
    }
    m_workspace = std::make_unique<OwnerWorkspace>(m_root, m_sections);
}

RootScreen AppComposition::buildVenuePicker(QWidget* parent) {
    auto* picker = new VenuePickerPage(m_root, parent);
    return {picker, [picker] { picker->refresh(); }};
}

RootScreen AppComposition::buildWorkspace(QWidget* parent) {
    auto* workspace = new WorkspacePage(m_root, *m_workspace, parent);
    return {workspace, [workspace] { workspace->refresh(); }};
}
