// The demo service's request path as a hostile peer drives it: any method,
// request target, Authorization header and body go through the reading of
// the request head, the body decoding and the router into the real handlers,
// over the seeded demo data. Every request runs in a transaction that is
// rolled back, so each input meets the same store. A refusal must be a
// well-formed one (status 400-499 with a message and a code); anything else
// escaping a handler, a crash or a sanitizer report is a finding.
//
// Input: byte 0 picks the method (low 3 bits) and the caller (next 2 bits:
// nobody, the demo owner, a staff member, a made-up token); the bytes up to
// the first line feed are the request target after "/api/owner/"; the rest
// is the body.
//
// The sign-in routes are left out: each of them spends an Argon2id
// verification on purpose, which would hold the fuzzer to a few inputs a
// second; the service tests cover them.

#include "../service/accounts.h"
#include "../service/bookings.h"
#include "../service/catalog.h"
#include "../service/clock.h"
#include "../service/context.h"
#include "../service/dashboard.h"
#include "../service/finance.h"
#include "../service/http_server.h"
#include "../service/room_operations.h"
#include "../service/seed.h"
#include "../service/staff.h"
#include "../service/stay_deals.h"
#include "../service/storage.h"
#include "../service/venues.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Service {
    QTemporaryDir dir;
    Storage db;
    CodeLog codes;
    Clock clock;
    Accounts accounts{db, clock, codes};
    Router router;
    DemoHttpServer server{db, router};
    ServiceContext ctx{db, clock, accounts, QStringLiteral("http://127.0.0.1:1")};
    QByteArray ownerToken;
    QByteArray staffToken;

    Service() {
        QString error;
        require(dir.isValid() && db.open(dir.filePath(QStringLiteral("fuzz.sqlite")), &error));
        {
            Transaction tx(db);
            seedDemo(ctx);
            tx.commit();
        }
        registerDashboardRoutes(router, ctx);
        registerBookingRoutes(router, ctx);
        registerFinanceRoutes(router, ctx);
        registerStaffRoutes(router, ctx);
        registerCatalogRoutes(router, server, ctx);
        registerVenueRoutes(router, ctx);
        registerRoomOperations(router, server, ctx, nullptr, false);
        registerStayDeals(router, ctx);
        Transaction tx(db);
        const qint64 owner =
            db.scalar(QStringLiteral("SELECT owner_id FROM venues WHERE id = 'v-bahor'")).toLongLong();
        const qint64 staff =
            db.scalar(QStringLiteral("SELECT staff_id FROM staff_roles LIMIT 1")).toLongLong();
        require(owner > 0 && staff > 0);
        ownerToken = accounts.issueToken(QStringLiteral("owner"), owner, 0).toLatin1();
        staffToken = accounts.issueToken(QStringLiteral("staff"), 0, staff).toLatin1();
        tx.commit();
    }
};

Service* service = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    require(sodium_init() >= 0);
    service = new Service;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    using M = QHttpServerRequest::Method;
    static const M methods[] = {M::Get, M::Post, M::Patch, M::Put, M::Delete, M::Get, M::Post,
                                M::Patch};
    const M method = methods[data[0] & 7];
    const int caller = (data[0] >> 3) & 3;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype newline = rest.indexOf('\n');
    const QByteArray target = newline < 0 ? rest : rest.left(newline);
    const QByteArray body = newline < 0 ? QByteArray() : rest.mid(newline + 1);

    QByteArray authorization;
    if (caller == 1) {
        authorization = "Bearer " + service->ownerToken;
    } else if (caller == 2) {
        authorization = "Bearer " + service->staffToken;
    } else if (caller == 3) {
        authorization = "Bearer 0123456789abcdef";
    }
    // What the HTTP server makes of the request line's target.
    const QUrl url(QStringLiteral("http://127.0.0.1:1/api/owner/") + QString::fromUtf8(target));

    Transaction tx(service->db);
    try {
        ApiRequest request =
            apiRequestHead(method, url, authorization, QHostAddress(QHostAddress::LocalHost));
        decodeApiBody(request, body);
        settleBookings(service->ctx);
        const ApiResponse response = service->router.dispatch(request);
        require(response.status >= 200 && response.status < 300);
    } catch (const ApiFailure& failure) {
        require(failure.status() >= 400 && failure.status() < 500);
        require(!failure.message().isEmpty());
    }
    return 0;
}
