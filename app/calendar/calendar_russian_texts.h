#pragma once

#include "core/owner_language.h"

#include <span>

// The Russian of the texts the calendars and the owner's own bookings show beyond the dictionary;
// the program adds them to the root state (`OwnerMobile::addRussianTexts`).
std::span<const OwnerPhrase> calendarRussianTexts();
