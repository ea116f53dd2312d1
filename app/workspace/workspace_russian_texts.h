#pragma once

#include "core/owner_language.h"

#include <span>

// The Russian of the texts the workspace, the booking list and details and the front desk show
// beyond the dictionary; the program adds them to the root state (`OwnerMobile::addRussianTexts`).
std::span<const OwnerPhrase> workspaceRussianTexts();
