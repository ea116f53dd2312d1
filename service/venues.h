#pragma once

#include <QJsonArray>
#include <QString>

class DemoHttpServer;
class Router;
class TestHooks;
struct ServiceContext;

// Venue profiles: the owner's edits (PATCH venues/ID), the location request
// an administrator confirms, advertising bought from the wallet, and the
// registration of a new venue with its first room or place (POST venues).
void registerVenueRoutes(Router& router, ServiceContext& ctx);

// The public pages the client links to: the venue's page "/?place=ID" and its
// printable QR stand "/qr-stand.html?place=ID".
void registerVenuePages(DemoHttpServer& server, ServiceContext& ctx);

// POST /test-hooks/location {"venueId", "decision": "approve" | "reject"}:
// plays the administrator who answers a pending location request.
void registerVenueTestHooks(TestHooks& hooks, ServiceContext& ctx);

// The advertising plans offered for a venue of that type: "id", "days", "price".
QJsonArray adOffers(const QString& venueType);

// The public link of a venue's page on the service at `baseUrl`.
QString placeLinkFor(const QString& baseUrl, const QString& venueId);
