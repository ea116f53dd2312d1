#pragma once

#include <QString>
#include <QUrl>

// Every request path of the booking service, relative to the API root
// (base address + "/api/owner/"). Identifiers are percent-encoded as one path
// component and query values as one query value, so that no screen builds a
// path by hand and an id can never reach another path.
namespace servicePath {

// `text` percent-encoded so that it stays one path component or one query
// value: everything but A-Z a-z 0-9 - . _ ~ is encoded ("/" → "%2F").
QString encoded(const QString& text);

// The dashboard.
QString dashboard();                             // GET "dashboard"
QString dashboardSince(const QString& revision); // GET "dashboard?revision=" + revision

// Sign-in.
QString login();          // POST "login"
QString staffLogin();     // POST "staff/login"
QString loginCode();      // POST "login/code"
QString loginVerify();    // POST "login/verify"
QString setupStart();     // POST "setup/start"
QString setupFinish();    // POST "setup/finish"
QString recoveryStart();  // POST "recovery/start"
QString recoveryFinish(); // POST "recovery/finish"
QString staffPassword();  // POST "staff/password"
QString logout();         // POST "logout"

// The account.
QString preferences();        // PATCH "preferences"
QString security();           // PATCH "security"
QString accountCredentials(); // PATCH "account/credentials"
QString accountPhoneStart();  // POST "account/phone/start"
QString accountPhoneVerify(); // POST "account/phone/verify"
QString accountPhoneStatus(); // POST "account/phone/status"

// Bookings.
QString bookings();                                       // POST "bookings"
QString bookingStatus(const QString& bookingId);          // PATCH "bookings/B/status"
QString bookingReschedule(const QString& bookingId);      // PATCH "bookings/B/reschedule"
QString bookingNoShow(const QString& bookingId);          // PATCH "bookings/B/no-show"
QString bookingPreparation(const QString& bookingId);     // PATCH "bookings/B/preparation"
QString bookingFrontDesk(const QString& bookingId);       // PATCH "bookings/B/front-desk"
QString bookingCustomerHistory(const QString& bookingId); // GET "bookings/B/customer-history"

// Venues.
QString venues();                                     // POST "venues"
QString venue(const QString& venueId);                // PATCH "venues/V"
QString venueLocationRequest(const QString& venueId); // POST "venues/V/location-request"
QString venueAdvertisement(const QString& venueId);   // POST "venues/V/advertisement"
QString venuePhotos(const QString& venueId);          // GET, PATCH "venues/V/photos"
QString venueClip(const QString& venueId);            // GET "venues/V/clip.mp4" (raw video)

// Rooms, places and menu items of a venue.
QString venueRooms(const QString& venueId);                                 // POST
QString venueRoom(const QString& venueId, const QString& roomId);           // PATCH, DELETE
QString venueRoomPhoto(const QString& venueId, const QString& roomId);      // GET
QString venueRoomOperations(const QString& venueId, const QString& roomId); // GET, PATCH
QString venueMenu(const QString& venueId);                                  // POST
QString venueMenuItem(const QString& venueId, const QString& itemId);       // PATCH, DELETE

// Stay deals.
QString venueStayDeals(const QString& venueId);                       // GET, POST
QString venueStayDeal(const QString& venueId, const QString& dealId); // DELETE

// Money and insight.
QString venueFinance(const QString& venueId);     // GET
QString venueDemandRadar(const QString& venueId); // GET

// Staff accounts and the audit log.
QString venueStaff(const QString& venueId);                                      // GET, POST
QString venueStaffAccount(const QString& venueId, const QString& staffId);       // PATCH
QString venueStaffPasswordReset(const QString& venueId, const QString& staffId); // POST ".../reset"
QString venueAudit(const QString& venueId);                                      // GET

} // namespace servicePath

// Pages of the service outside the API that the program links to, on the
// given base address.
namespace servicePage {

// The venue's public page: "/?place=" + venue id.
QUrl place(const QString& baseAddress, const QString& venueId);
// The printable QR stand of the venue: "/qr-stand.html?place=" + venue id.
QUrl qrStand(const QString& baseAddress, const QString& venueId);
// A room's iCal export: "/calendar/" + calendar token + ".ics".
QUrl roomCalendar(const QString& baseAddress, const QString& calendarToken);

} // namespace servicePage
