#pragma once

#include "core/owner_language.h"

#include <span>

// The Russian of the texts the catalog (rooms, places, dishes and their editors) shows beyond the dictionary; the program
// adds them to the root state (`OwnerMobile::addRussianTexts`).
std::span<const OwnerPhrase> catalogRussianTexts();
