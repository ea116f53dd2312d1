#pragma once

#include "core/ui/owner_mobile_view.h"
#include "shell/owner_workspace.h"
#include "shell/section_registry.h"

class OwnerMobile;

// The composition root: the only place that knows every subsystem.

// Adds the sections of every subsystem; a new section is one line here.
void registerSections(SectionRegistry& registry);

// Adds the Russian texts that each layer keeps in its own folder
// (`app/<folder>/<folder>_russian_texts.cpp`) to the root; a new table is one
// line here.
void addSubsystemRussianTexts(OwnerMobile& root);

// What the program adds to a root state: the Russian texts of every layer,
// the section registry, the workspace's state, and the venue picker and
// workspace screens built over them.
class AppComposition : public RootComposition {
public:
    explicit AppComposition(OwnerMobile& root);

    const SectionRegistry& sections() const { return m_sections; }
    OwnerWorkspace& workspace() { return *m_workspace; }

    RootScreen buildVenuePicker(QWidget* parent) override;
    RootScreen buildWorkspace(QWidget* parent) override;

private:
    OwnerMobile& m_root;
    SectionRegistry m_sections;
    std::unique_ptr<OwnerWorkspace> m_workspace;
};
