#include "core/ui/account_pages.h"

#include "core/ui/account_page.h"
#include "core/ui/settings_page.h"
#include "workspace/ui/workspace_page.h"

void registerAccountPages(WorkspacePage& page, OwnerMobile& root, OwnerWorkspace& workspace) {
    // Both sections belong to the signed-in user, not to the selected venue.
    Q_UNUSED(workspace);
    page.setSectionPage(QStringLiteral("account"),
                        [&root](QWidget* parent) { return new AccountPage(root, parent); });
    page.setSectionPage(QStringLiteral("settings"),
                        [&root](QWidget* parent) { return new SettingsPage(root, parent); });
}
