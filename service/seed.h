#pragma once

struct ServiceContext;

// The demo accounts, venues and bookings, placed around today in Tashkent.
void seedDemo(ServiceContext& ctx);

// `count` further finished bookings in the past, for tests at scale.
void seedGeneratedBookings(ServiceContext& ctx, int count);
