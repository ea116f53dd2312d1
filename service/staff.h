#pragma once

#include <QString>

class Router;
struct ServiceContext;

// The staff accounts of an owner's venue and the venue's audit log: listing,
// creating an account with a temporary password, changing or withdrawing its
// role, resetting its password. Owners only.
void registerStaffRoutes(Router& router, ServiceContext& ctx);

// A temporary password: 12 characters drawn from letters and digits that are
// hard to confuse with each other (no 0/O, 1/l/I).
QString temporaryPassword();
