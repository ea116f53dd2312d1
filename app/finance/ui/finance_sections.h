#pragma once

class SectionRegistry;

// The sections of finance: "finance" (the ledger).
void registerFinanceSections(SectionRegistry& registry);
