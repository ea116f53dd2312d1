#pragma once

#include "core/owner_language.h"

#include <span>

// The Russian of the texts the venue picker and the venue profile show beyond the dictionary; the
// program adds them to the root state (`OwnerMobile::addRussianTexts`).
std::span<const OwnerPhrase> venueRussianTexts();
