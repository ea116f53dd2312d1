#pragma once

class Router;
struct ServiceContext;

// Share of a platform booking's sum that the service keeps on confirmation.
inline constexpr int kServiceFeePercent = 5;
// The radar answers only when the bookings of at least this many owners count.
inline constexpr int kRadarMinimumOwners = 5;

// GET venues/{id}/finance (payment.read) and GET venues/{id}/demand-radar
// (report.read): figures worked out from the stored bookings and wallet
// movements.
void registerFinanceRoutes(Router& router, ServiceContext& ctx);
