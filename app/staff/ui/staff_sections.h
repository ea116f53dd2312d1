#pragma once

class SectionRegistry;

// The sections of staff management: "staff".
void registerStaffSections(SectionRegistry& registry);
