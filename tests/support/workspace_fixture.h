#pragma once

#include "core/owner_mobile.h"
#include "core/platform.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

// Dashboards for the workspace tests, written the way the service sends them.
namespace workspace_fixture {

struct Account {
    bool staff = false;
    bool demo = false;
    int venueCount = 1;
    QString managementType = QStringLiteral("choyxona"); // "" leaves the field out
    QStringList permissions;                             // of every venue (staff only)
    QJsonObject venueExtra;                              // more fields of the first venue
};

inline QJsonObject venue(int index, const Account& account) {
    QJsonObject record{
        {QStringLiteral("id"), QStringLiteral("v%1").arg(index)},
        {QStringLiteral("name"), QStringLiteral("Venue %1").arg(index)},
    };
    if (!account.managementType.isEmpty()) {
        record.insert(QStringLiteral("managementType"), account.managementType);
    }
    if (account.staff) {
        record.insert(QStringLiteral("permissions"),
                      QJsonArray::fromStringList(account.permissions));
    }
    if (index == 1) {
        for (auto it = account.venueExtra.begin(); it != account.venueExtra.end(); ++it) {
            record.insert(it.key(), it.value());
        }
    }
    return record;
}

inline QJsonObject dashboard(const Account& account) {
    QJsonArray venues;
    for (int i = 1; i <= account.venueCount; ++i) {
        venues.append(venue(i, account));
    }
    QJsonObject record{
        {QStringLiteral("venues"), venues},
        {QStringLiteral("bookings"), QJsonArray()},
        {QStringLiteral("actorType"),
         account.staff ? QStringLiteral("staff") : QStringLiteral("owner")},
    };
    if (account.demo) {
        record.insert(QStringLiteral("demo"), true);
    }
    return record;
}

// The root with the fields that sign-in, preferences and running actions set,
// set directly.
class TestRoot : public OwnerMobile {
public:
    using OwnerMobile::OwnerMobile;
    void setLayoutPreference(const QString& layout) { m_layout = layout; }
    void setAppearanceName(const QString& name) { m_appearance = name; }
    void setLanguageCode(const QString& code) { m_language = code; }
    void setBusy(bool busy) { m_busy = busy; }
    void setMessageLine(const QString& message) { m_message = message; }
};

// A root without platform pieces, showing the dashboard with venue "v1" managed.
struct Root {
    Platform platform;
    std::unique_ptr<TestRoot> root = std::make_unique<TestRoot>(platform);

    explicit Root(const Account& account = {}) { show(account); }

    void show(const Account& account) {
        root->applyDashboard(dashboard(account));
        root->selectManagementVenue(QStringLiteral("v1"));
    }
};

} // namespace workspace_fixture
