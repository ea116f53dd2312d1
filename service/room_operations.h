#pragma once

class DemoHttpServer;
class Router;
class TestHooks;
struct ServiceContext;

// The room operations of country houses and resorts:
//   GET   venues/{v}/rooms/{r}/operations  the snapshot (readiness, date rates,
//                                          channels, whether an export link exists)
//   PATCH venues/{v}/rooms/{r}/operations  "action": "housekeeping", "tariff",
//                                          "connect", "import", "refresh",
//                                          "unlink" or "export"
//   GET   /calendar/<token>.ics            the room's published feed (no sign-in)
// Connected links are read again every 30 minutes; with the test hooks,
// POST /test-hooks/ical-sync reads them at once. Links to loopback and private
// addresses are refused unless `allowPrivateIcal`.
void registerRoomOperations(Router& router, DemoHttpServer& server, ServiceContext& ctx,
                            TestHooks* hooks, bool allowPrivateIcal);
