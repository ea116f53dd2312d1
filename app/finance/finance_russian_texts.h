#pragma once

#include "core/owner_language.h"

#include <span>

// The Russian of the texts the finance ledger and the demand radar shows beyond the dictionary; the program
// adds them to the root state (`OwnerMobile::addRussianTexts`).
std::span<const OwnerPhrase> financeRussianTexts();
