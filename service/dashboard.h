#pragma once

#include <QJsonObject>

class Router;
struct Actor;
struct ServiceContext;

// Everything the signed-in account may see, with "revision" and "venueRevision".
QJsonObject buildDashboard(ServiceContext& ctx, const Actor& actor);

void registerDashboardRoutes(Router& router, ServiceContext& ctx);
