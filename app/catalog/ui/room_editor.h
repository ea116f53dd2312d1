#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

class OwnerMobile;
class QWidget;

// Opens the room editor (name, capacity, kind, price, tariffs outside club
// scopes, photo) for a saved room of `venue`. The stored photo is loaded
// first inside the root's `run`; when that fails or `caller` closed
// meanwhile, the editor does not open. After a save the dashboard is reloaded.
QCoro::Task<> editItem(OwnerMobile& root, QJsonObject venue, QString collection, QJsonObject room,
                       QWidget* caller);
