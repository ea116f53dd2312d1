#pragma once

#include "composition.h"

// The program's section registry, as the composition root fills it.
inline const SectionRegistry& appSections() {
    static const SectionRegistry registry = [] {
        SectionRegistry filled;
        registerSections(filled);
        return filled;
    }();
    return registry;
}

// The same sections without their pages: the workspace shows the generic page
// for each (for tests of the shell itself).
inline const SectionRegistry& shellOnlySections() {
    static const SectionRegistry registry = [] {
        SectionRegistry bare;
        for (WorkspaceSection section : appSections().sections()) {
            section.page = nullptr;
            bare.add(std::move(section));
        }
        return bare;
    }();
    return registry;
}
