#pragma once

class SectionRegistry;

// The sections of the venue profile: "venues".
void registerVenueSections(SectionRegistry& registry);
