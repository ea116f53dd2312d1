#pragma once

#include "core/owner_mobile.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class OwnerMobile;
class OwnerWorkspace;
class QWidget;
class WorkspacePage;

// What a section's page is built with: the root state, the workspace's own
// fields and operations, and the workspace screen that hosts the page.
struct SectionPageContext {
    OwnerMobile& root;
    OwnerWorkspace& workspace;
    WorkspacePage& page;
};

// One section of the workspace as its subsystem registers it.
struct WorkspaceSection {
    QString key = {};
    QString icon = {}; // name in the program's icon set (see core/ui/material_icons.h)
    // Place in the navigation, Ctrl+1 … Ctrl+9 and the shown list: lower first.
    int order = 0;
    // The untranslated name at this root (some names follow the venue type);
    // unset: the key.
    std::function<QString(const OwnerMobile&)> name = {};
    // Whether the section is offered to this account at the managed venue;
    // unset: always.
    std::function<bool(const OwnerMobile&)> visible = {};
    // Whether the navigation puts a divider above it; unset: never.
    std::function<bool(const OwnerMobile&)> dividerBefore = {};
    // Builds the section's page (kept while the section is current; its
    // `refresh()` slot, when it has one, follows every change); unset: the
    // workspace's generic page with the section's title.
    std::function<QWidget*(const SectionPageContext&, QWidget* parent)> page = {};
};

// The sections of the workspace, kept in navigation order. Each subsystem adds
// its own from one registration function; the composition root calls them all.
class SectionRegistry {
public:
    // A second section with the same key replaces the first.
    void add(WorkspaceSection section);

    const QList<WorkspaceSection>& sections() const { return m_sections; }
    // The section with that key; null when none.
    const WorkspaceSection* find(const QString& key) const;

    // What a subsystem works out once per dashboard, off the UI thread (see
    // OwnerMobile::addDashboardPreparer); the composition root hands them to the root.
    void addPreparer(const QString& key, OwnerMobile::DashboardPreparer preparer) {
        m_preparers.append({key, std::move(preparer)});
    }
    const QList<QPair<QString, OwnerMobile::DashboardPreparer>>& preparers() const {
        return m_preparers;
    }

private:
    QList<WorkspaceSection> m_sections;
    QList<QPair<QString, OwnerMobile::DashboardPreparer>> m_preparers;
};

// Helpers for the rules of a section.
namespace section_rules {

// A name that does not change with the root.
std::function<QString(const OwnerMobile&)> fixedName(const QString& name);
// The managed venue's record; empty while none is managed.
QJsonObject managedVenue(const OwnerMobile& root);
// A venue flag counts only when it is the JSON value true.
bool flagSet(const QJsonObject& record, const char* key);

} // namespace section_rules
