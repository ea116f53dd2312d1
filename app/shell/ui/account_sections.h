#pragma once

class SectionRegistry;

// The user's own sections, the same at every venue: "account" and "settings".
void registerAccountSections(SectionRegistry& registry);
