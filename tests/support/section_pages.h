#pragma once

#include "shell/owner_workspace.h"
#include "shell/section_registry.h"
#include "shell/ui/workspace_page.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <functional>

// Builds, one after another, the page of every section the registry offers at
// the root's managed venue now (its visibility rule holds), as the workspace
// builds it, inside `host`: shown at the host's size and refreshed once. Each
// page is handed to `visit` and deleted after it. Answers how many were built.
inline int forEachSectionPage(OwnerMobile& root, OwnerWorkspace& workspace,
                              WorkspacePage& workspacePage, QWidget& host,
                              const std::function<void(const QString& key, QWidget& page)>& visit) {
    int built = 0;
    for (const WorkspaceSection& section : workspace.registry().sections()) {
        if (!section.page || (section.visible && !section.visible(root))) {
            continue;
        }
        QPointer<QWidget> page(
            section.page(SectionPageContext{root, workspace, workspacePage}, &host));
        if (!page) {
            continue;
        }
        page->resize(host.size());
        page->show();
        if (page->metaObject()->indexOfMethod("refresh()") >= 0) {
            QMetaObject::invokeMethod(page, "refresh");
        }
        QCoreApplication::processEvents();
        ++built;
        if (page && visit) {
            visit(section.key, *page);
        }
        delete page.data();
    }
    return built;
}
