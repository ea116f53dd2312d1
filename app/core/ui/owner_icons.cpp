/*
 * Maps each OwnerIcon value to its name in the icon set and lets material_icons draw it in the
 * given colour.
 */
#include "core/ui/owner_icons.h"

#include "core/ui/material_icons.h"

// The venue picker's icons come from the program's one icon set.
QIcon ownerIcon(OwnerIcon icon, const QColor& color) {
    // The starting name covers a value outside the enumeration. Every listed value has its own
    // case, so a new one needs a case too or it shows the storefront.
    const char* name = "storefront";
    switch (icon) {
    case OwnerIcon::Lock:
        name = "lock";
        break;
    case OwnerIcon::Add:
        name = "add";
        break;
    case OwnerIcon::ChevronRight:
        name = "chevron_right";
        break;
    case OwnerIcon::HolidayVillage:
        name = "holiday_village";
        break;
    case OwnerIcon::Bed:
        name = "bed";
        break;
    case OwnerIcon::GameController:
        name = "sports_esports";
        break;
    case OwnerIcon::Football:
        name = "sports_soccer";
        break;
    case OwnerIcon::Storefront:
        name = "storefront";
        break;
    }
    return material_icons::icon(QString::fromLatin1(name), color);
}
