/*
 * Builds relative API paths and absolute page addresses; nothing here sends a request. Booking and
 * venue paths go through two helpers that encode the id and append a fixed tail as it stands, and
 * deeper paths extend these, encoding each further id separately. Page addresses share one helper
 * that joins the base address with a path and query whose variable parts the callers have already
 * encoded.
 */
#include "core/request_index.h"

namespace servicePath {

QString encoded(const QString& text) {
    // The encoder works on the UTF-8 bytes and yields plain ASCII, so fromLatin1 loses nothing:
    // "a/b?" becomes "a%2Fb%3F". The percent sign is encoded too, so text must be passed in raw
    // and only once; "%2F" would become "%252F".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

namespace {

// `action` is appended unencoded, so it has to be a literal that is already valid in a path. The
// id "b 1" with "status" gives "bookings/b%201/status".
QString bookingPath(const QString& bookingId, const char* action) {
    return QStringLiteral("bookings/") + encoded(bookingId) + QLatin1Char('/') +
           QLatin1String(action);
}

QString venuePath(const QString& venueId, const char* tail = nullptr) {
    QString path = QStringLiteral("venues/") + encoded(venueId);
    // Without a tail the path names the venue itself and ends without a slash, which is the form
    // venue() needs.
    if (tail) {
        path += QLatin1Char('/') + QLatin1String(tail);
    }
    return path;
}

} // namespace

QString dashboard() {
    return QStringLiteral("dashboard");
}
QString dashboardSince(const QString& revision) {
    // Encoding keeps an "&" or "#" inside the revision part of its value; raw, the first would
    // start another parameter and the second would cut the query off.
    return QStringLiteral("dashboard?revision=") + encoded(revision);
}

QString login() {
    return QStringLiteral("login");
}
QString staffLogin() {
    return QStringLiteral("staff/login");
}
QString loginCode() {
    return QStringLiteral("login/code");
}
QString loginVerify() {
    return QStringLiteral("login/verify");
}
QString setupStart() {
    return QStringLiteral("setup/start");
}
QString setupFinish() {
    return QStringLiteral("setup/finish");
}
QString recoveryStart() {
    return QStringLiteral("recovery/start");
}
QString recoveryFinish() {
    return QStringLiteral("recovery/finish");
}
QString staffPassword() {
    return QStringLiteral("staff/password");
}
QString logout() {
    return QStringLiteral("logout");
}

QString preferences() {
    return QStringLiteral("preferences");
}
QString security() {
    return QStringLiteral("security");
}
QString accountCredentials() {
    return QStringLiteral("account/credentials");
}
QString accountPhoneStart() {
    return QStringLiteral("account/phone/start");
}
QString accountPhoneVerify() {
    return QStringLiteral("account/phone/verify");
}
QString accountPhoneStatus() {
    return QStringLiteral("account/phone/status");
}

QString bookings() {
    return QStringLiteral("bookings");
}
QString bookingStatus(const QString& bookingId) {
    return bookingPath(bookingId, "status");
}
QString bookingReschedule(const QString& bookingId) {
    return bookingPath(bookingId, "reschedule");
}
QString bookingNoShow(const QString& bookingId) {
    return bookingPath(bookingId, "no-show");
}
QString bookingPreparation(const QString& bookingId) {
    return bookingPath(bookingId, "preparation");
}
QString bookingFrontDesk(const QString& bookingId) {
    return bookingPath(bookingId, "front-desk");
}
QString bookingCustomerHistory(const QString& bookingId) {
    return bookingPath(bookingId, "customer-history");
}

QString venues() {
    return QStringLiteral("venues");
}
QString venue(const QString& venueId) {
    return venuePath(venueId);
}
QString venueLocationRequest(const QString& venueId) {
    return venuePath(venueId, "location-request");
}
QString venueAdvertisement(const QString& venueId) {
    return venuePath(venueId, "advertisement");
}
QString venuePhotos(const QString& venueId) {
    return venuePath(venueId, "photos");
}
QString venueClip(const QString& venueId) {
    return venuePath(venueId, "clip.mp4");
}

QString venueRooms(const QString& venueId) {
    return venuePath(venueId, "rooms");
}
QString venueRoom(const QString& venueId, const QString& roomId) {
    // The separating slash is added outside encoded(), which would turn it into "%2F". Venue "7"
    // and room "a/b" give "venues/7/rooms/a%2Fb", still one component for the room.
    return venuePath(venueId, "rooms") + QLatin1Char('/') + encoded(roomId);
}
QString venueRoomPhoto(const QString& venueId, const QString& roomId) {
    // venueRoom has already encoded both ids, so the suffix is simply appended; encoding the
    // joined path again would destroy its slashes and double the percent signs.
    return venueRoom(venueId, roomId) + QStringLiteral("/photo");
}
QString venueRoomOperations(const QString& venueId, const QString& roomId) {
    return venueRoom(venueId, roomId) + QStringLiteral("/operations");
}
QString venueMenu(const QString& venueId) {
    return venuePath(venueId, "menu");
}
QString venueMenuItem(const QString& venueId, const QString& itemId) {
    return venuePath(venueId, "menu") + QLatin1Char('/') + encoded(itemId);
}

QString venueStayDeals(const QString& venueId) {
    return venuePath(venueId, "stay-deals");
}
QString venueStayDeal(const QString& venueId, const QString& dealId) {
    return venuePath(venueId, "stay-deals") + QLatin1Char('/') + encoded(dealId);
}

QString venueFinance(const QString& venueId) {
    return venuePath(venueId, "finance");
}
QString venueDemandRadar(const QString& venueId) {
    return venuePath(venueId, "demand-radar");
}

QString venueStaff(const QString& venueId) {
    return venuePath(venueId, "staff");
}
QString venueStaffAccount(const QString& venueId, const QString& staffId) {
    // Encoded like every other id: an id with "/" or "?" must not reach another path.
    return venuePath(venueId, "staff") + QLatin1Char('/') + encoded(staffId);
}
QString venueStaffPasswordReset(const QString& venueId, const QString& staffId) {
    return venueStaffAccount(venueId, staffId) + QStringLiteral("/reset");
}
QString venueAudit(const QString& venueId) {
    return venuePath(venueId, "audit");
}

} // namespace servicePath

namespace servicePage {

namespace {

// `path` must start with a slash, and `query` brings its own "?" or is empty; neither is encoded
// here.
QUrl pageOf(const QString& baseAddress, const QString& path, const QString& query) {
    QString base = baseAddress.trimmed();
    // A loop, because the base may end in several slashes. One left over would double with the
    // leading slash of `path`, so "base//" and "base" both lead to "base/calendar/...".
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    // Strict parsing makes a malformed base address give an invalid QUrl, where the tolerant mode
    // would try to repair it; isValid() tells the two outcomes apart.
    return QUrl(base + path + query, QUrl::StrictMode);
}

} // namespace

QUrl place(const QString& baseAddress, const QString& venueId) {
    return pageOf(baseAddress, QStringLiteral("/"),
                  QStringLiteral("?place=") + servicePath::encoded(venueId));
}

QUrl qrStand(const QString& baseAddress, const QString& venueId) {
    return pageOf(baseAddress, QStringLiteral("/qr-stand.html"),
                  QStringLiteral("?place=") + servicePath::encoded(venueId));
}

QUrl roomCalendar(const QString& baseAddress, const QString& calendarToken) {
    // The token is encoded before ".ics" is added, so a slash or question mark in it stays within
    // the file name. It travels in the path, hence the empty query.
    return pageOf(baseAddress,
                  QStringLiteral("/calendar/") + servicePath::encoded(calendarToken) +
                      QStringLiteral(".ics"),
                  QString());
}

} // namespace servicePage
