#pragma once

#include "core/owner_language.h"

#include <span>

// The Russian of the texts the personnel screen and the audit log shows beyond the dictionary; the program
// adds them to the root state (`OwnerMobile::addRussianTexts`).
std::span<const OwnerPhrase> staffRussianTexts();
