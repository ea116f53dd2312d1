/*
 * Coroutines that pass booking requests to the root object, with small adapters that hand its
 * translation, currency, scope and clock to the details code. The two functions that go through
 * `run` give it a closure holding a QPointer, which is tested before the root is used.
 */
#include "workspace/booking_actions.h"

#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/request_index.h"

#include <QPointer>

#include <functional>

QCoro::Task<> sendBookingRequest(OwnerMobile& root, BookingRequest request) {
    co_await root.call(request.path, request.body, request.method);
}

QCoro::Task<> reloadThroughRun(OwnerMobile& root) {
    QPointer<OwnerMobile> guard(&root);
    // A named action: GCC 12 may destroy a temporary argument of a co_await'ed
    // call twice.
    std::function<QCoro::Task<>()> action = [guard]() -> QCoro::Task<> {
        if (guard) {
            co_await guard->reload();
        }
    };
    co_await root.run(std::move(action));
}

QCoro::Task<> changeStatusThroughRun(OwnerMobile& root, QJsonObject booking, QString target) {
    QPointer<OwnerMobile> guard(&root);
    std::function<QCoro::Task<>()> action = [guard, booking, target]() -> QCoro::Task<> {
        if (!guard) {
            co_return;
        }
        // Built inside `run` so that a booking no path can name fails on the message line.
        const BookingRequest request = statusChangeRequest(booking, target);
        co_await guard->call(request.path, request.body, request.method);
        // The root may be destroyed while the request is awaited, so the pointer is tested a
        // second time. An exception from `call` leaves the closure here and skips the reload.
        if (guard) {
            co_await guard->reload();
        }
    };
    co_await root.run(std::move(action));
}

QCoro::Task<QJsonObject> loadCustomerHistory(OwnerMobile& root, QString bookingId) {
    co_return co_await root.call(servicePath::bookingCustomerHistory(bookingId));
}

Translate translator(const OwnerMobile& root) {
    QPointer<const OwnerMobile> guard(&root);
    // Once the root is gone the function returns its text untranslated, so it can outlive the
    // root.
    return [guard](const QString& text) { return guard ? guard->t(text) : text; };
}

QDateTime rootTashkentNow(const OwnerMobile& root) {
    return root.now().toUTC().addSecs(kTashkentOffsetSeconds);
}

DetailsContext detailsContext(const OwnerMobile& root) {
    return {translator(root), root.currency(), root.scope(), rootTashkentNow(root)};
}
