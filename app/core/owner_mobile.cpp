#include "core/owner_mobile.h"

OwnerMobile::OwnerMobile(QObject* parent) : QObject(parent) {}

OwnerMobile::~OwnerMobile() = default;

OwnerMobile::Screen OwnerMobile::screen() const {
    return screenFor(m_ready, m_locked, m_dashboard.has_value(), !m_managementVenue.isEmpty());
}

OwnerMobile::Screen OwnerMobile::screenFor(bool ready, bool locked, bool hasDashboard,
                                           bool hasManagedVenue) {
    if (!ready) {
        return Screen::Start;
    }
    if (locked) {
        return Screen::Unlock;
    }
    if (!hasDashboard) {
        return Screen::SignIn;
    }
    if (!hasManagedVenue) {
        return Screen::VenuePicker;
    }
    return Screen::Workspace;
}
