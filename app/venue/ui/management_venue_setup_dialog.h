#pragma once

#include <QCoroTask>

class OwnerMobile;

// "Muassasa qo‘shish": the set-up dialog of a new venue. On success the
// dashboard is reloaded and the new venue opened in the workspace. Without
// categories only the notice "Muassasa turlari yuklanmadi." is shown.
QCoro::Task<> addManagementVenue(OwnerMobile& root);
