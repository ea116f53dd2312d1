#pragma once

class SectionRegistry;

// The sections of the catalog: "rooms" (places in clubs) and "menu".
void registerCatalogSections(SectionRegistry& registry);
