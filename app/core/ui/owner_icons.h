#pragma once

#include <QColor>
#include <QIcon>

// The venue picker's icons by meaning, drawn from the program's icon set in one
// colour; the disabled form is the same glyph, faded.
enum class OwnerIcon {
    Lock,
    Add,
    ChevronRight,
    HolidayVillage,
    Bed,
    GameController,
    Football,
    Storefront,
};

QIcon ownerIcon(OwnerIcon icon, const QColor& color);
