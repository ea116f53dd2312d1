#pragma once

#include <QColor>
#include <QIcon>

// The small line and glyph icons of the management screens, drawn as vector
// shapes so they stay sharp at every interface size and screen density. Each
// is drawn in one colour; the disabled form is the same shape, faded.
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
