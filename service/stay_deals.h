#pragma once

class Router;
struct ServiceContext;

// Discounts on free nights of country houses and resorts ("Bugun bo‘sh"):
//   GET    venues/{v}/stay-deals        {"enabled", "deals"}
//   POST   venues/{v}/stay-deals        {"from", "nights", "percent", "roomId"?}
//   DELETE venues/{v}/stay-deals/{id}
// A deal covers nights that are free and start within 72 hours; "available"
// is computed from the bookings each time it is read.
void registerStayDeals(Router& router, ServiceContext& ctx);
