/*
 * Keeps the sections sorted as they are added, so navigation can read the list as it stands, and
 * offers helpers with which section rules read the managed venue. Lookup walks the list by key.
 */
#include "shell/section_registry.h"

#include "core/owner_mobile.h"

#include <QJsonValue>

#include <algorithm>

void SectionRegistry::add(WorkspaceSection section) {
    // The old entry goes before the place is searched, since removal would invalidate the
    // iterator. The replacement is placed by its own order, not where the old one stood.
    m_sections.removeIf([&](const WorkspaceSection& known) { return known.key == section.key; });
    // Stable: sections of equal order stay in the order they were added.
    const auto at = std::upper_bound(
        m_sections.begin(), m_sections.end(), section.order,
        [](int order, const WorkspaceSection& known) { return order < known.order; });
    m_sections.insert(at, std::move(section));
}

// The pointer leads into the list and holds only until the next add.
const WorkspaceSection* SectionRegistry::find(const QString& key) const {
    for (const WorkspaceSection& section : m_sections) {
        if (section.key == key) {
            return &section;
        }
    }
    return nullptr;
}

namespace section_rules {

std::function<QString(const OwnerMobile&)> fixedName(const QString& name) {
    return [name](const OwnerMobile&) { return name; };
}

QJsonObject managedVenue(const OwnerMobile& root) {
    const QList<QJsonObject> selected = root.venues();
    return selected.isEmpty() ? QJsonObject() : selected.first();
}

bool flagSet(const QJsonObject& record, const char* key) {
    // A missing key reads as undefined and the string "true" stays a string, so neither counts.
    return record.value(QLatin1String(key)) == QJsonValue(true);
}

} // namespace section_rules
