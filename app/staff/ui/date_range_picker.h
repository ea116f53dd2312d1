#pragma once

#include "staff/management_personnel.h"

#include <QCoroTask>

#include <optional>

class OwnerMobile;
class QWidget;

// A range of days chosen on two month calendars, "Boshlanish" and "Tugash",
// each bounded from 1 January 2000 to today in Tashkent (by the root's
// clock), in Russian when the interface is Russian and in Uzbek otherwise.
// Starts at `initial` (today to today without one). A range chosen back to
// front is turned round. Counts as an open dialog while shown and closes when
// the workspace locks. Answers none when dismissed.
QCoro::Task<std::optional<personnel::DateRange>>
chooseDateRange(OwnerMobile& root, std::optional<personnel::DateRange> initial,
                QWidget* parent = nullptr);
