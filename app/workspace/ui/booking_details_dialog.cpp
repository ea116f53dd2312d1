/*
 * Finds a booking among the root's bookings by its id and shows its details in a form dialog with
 * no save. The dialog runs in a coroutine that outlives the call, so it holds a copy of the record
 * and a guarded pointer to the root.
 */
#include "workspace/ui/booking_details_dialog.h"

#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "shell/owner_workspace.h"
#include "workspace/ui/booking_details_view.h"

#include <QPointer>

#include <functional>

namespace {

QCoro::Task<> showDetails(QPointer<OwnerMobile> root, QJsonObject booking) {
    if (!root) {
        co_return;
    }
    // Checks the root again, because the test above may be out of date when the form asks for its
    // body; without a root it gets no widgets.
    FormBody body = [root, booking](const FormRefresh&) {
        QList<QWidget*> items;
        if (root) {
            auto* view = new BookingDetailsView(*root, booking);
            // No list feeds the dialog: it follows the dashboard itself.
            view->followDashboard();
            items.append(view);
        }
        return items;
    };
    FormOptions options;
    options.save = false;
    std::function<QCoro::Task<bool>()> noSave;
    try {
        co_await showForm<bool>(*root, QStringLiteral("Bron tafsilotlari"), std::move(body),
                                std::move(noSave), std::move(options));
    } catch (...) {
        // The dialog could not be shown; the list stays as it was.
    }
}

} // namespace

void openBookingDetails(OwnerMobile& root, OwnerWorkspace& workspace, const QString& bookingId,
                        QWidget* parent) {
    Q_UNUSED(workspace);
    Q_UNUSED(parent);
    if (root.busy()) {
        return;
    }
    for (const QJsonObject& booking : root.bookings()) {
        if (value(booking, QStringLiteral("id")) == bookingId) {
            // A QCoro task starts running at once and goes on after its handle is dropped.
            [[maybe_unused]] auto shown = showDetails(&root, booking);
            return;
        }
    }
}
