#pragma once

#include "venue/ui/management_venue_tabs_view.h"

class SectionRegistry;

// The sections of the venue profile: "venues".
void registerVenueSections(SectionRegistry& registry);

// What the rest of the program adds to a venue's tabs: the "Bugun bo‘sh"
// panel, the price composition lines and the thumbnails of stored pictures.
VenueTabParts venueTabParts(OwnerMobile& root);

// The block one venue shows in the section "venues": its tabs.
QWidget* venueProfileBlock(OwnerMobile& root, const QJsonObject& venue, QWidget* parent);
