/*
 * Fills the database with demo data: categories, owners, venues, rooms, menus, staff, customers,
 * bookings and wallet movements. A small builder wraps the INSERT statements, and the two public
 * functions drive it. Its dates are offsets from one reading of the service clock, so the bookings
 * stay past, current or upcoming relative to the moment of seeding. Order matters: a row that
 * others refer to is written first, because owner, staff and customer ids come back from the
 * insert and are passed on. The second function reads back the rooms and menus of the owner with
 * the lowest id, so it has work to do only once such rooms exist.
 */
#include "seed.h"

#include "accounts.h"
#include "api_types.h"
#include "catalog.h"
#include "clock.h"
#include "context.h"
#include "storage.h"
#include "venue_media.h"

#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QHash>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>
#include <QSqlQuery>

#include <algorithm>
#include <iterator>

namespace {

// Parameters of one bookings row, filled field by field and handed to Seeder::book(). The defaults
// describe a confirmed booking made by a customer for two guests, so a caller sets just what
// differs. Venue, room, start and end have no usable default and must be set.
struct NewBooking {
    QString venue, room;
    QDateTime start, end;
    QString status = QStringLiteral("confirmed");
    QString source = QStringLiteral("customer");
    QString channel;
    // True marks closed time rather than a visit. The callers pair it with source "owner" and zero
    // guests.
    bool block = false;
    int guests = 2;
    qint64 total = 0;
    // The id returned by Seeder::customer(). Zero means that no platform customer is attached, and
    // book() then stores NULL; guests entered by hand are described in `manual` instead.
    qint64 customer = 0;
    QString note, operationsNote, groupName;
    QJsonArray items;
    // In the rows written here, `manual` holds the guest's name and phone, the deposit received
    // and the amount remaining, while `deposit` holds an amount and its status. Left alone, both
    // are stored as empty JSON objects.
    QJsonObject manual, deposit;
    QJsonArray preparation;
    // A default QDateTime is invalid, and book() turns that into NULL, so leaving one of these
    // unset means the event has not happened.
    QDateTime checkedIn, checkedOut, noShow, deadline, completedAt, cancelledAt;
    QString completionMethod, rejectionReason;
};

// A demo photo drawn here (no image files of unknown origin): a sky, the
// ground, and shapes in colours of the venue's kind, different for each `n`.
QByteArray seedPicture(const QString& theme, int n) {
    QImage image(480, 360, QImage::Format_RGB32);
    // One base hue per theme. The colours below add an offset and wrap with % 360, because
    // QColor::fromHsv accepts hues from 0 to 359 only.
    const int hue = int(qHash(theme) % 360);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 230);
    sky.setColorAt(0, QColor::fromHsv((hue + 200) % 360, 90, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 180) % 360, 40, 255));
    p.fillRect(image.rect(), sky);
    p.fillRect(QRect(0, 230, 480, 130), QColor::fromHsv((hue + 90) % 360, 120, 150));
    // Multipliers on `n` and `i` spread the five blocks without a random generator, so the same
    // theme and `n` give the same drawing. For n = 0 and i = 1, x is 30 + 91 = 121, w is 40 + 29 =
    // 69 and h is 50 + 41 = 91. Blocks end at y = 250, twenty pixels below the horizon at 230, so
    // they stand on the ground. One that runs past the right edge is clipped by the painter.
    for (int i = 0; i < 5; ++i) {
        const int x = 30 + ((n * 37 + i * 91) % 400);
        const int w = 40 + ((n * 13 + i * 29) % 90);
        const int h = 50 + ((n * 17 + i * 41) % 120);
        p.setBrush(QColor::fromHsv((hue + i * 47 + n * 11) % 360, 160, 200));
        p.setPen(QPen(QColor(40, 40, 40, 120), 2));
        p.drawRoundedRect(QRect(x, 250 - h, w, h), 6, 6);
    }
    p.setBrush(QColor(255, 230, 120));
    p.setPen(Qt::NoPen);
    // The sun moves left as `n` grows and wraps within x = 101 to 400: for n = 20, 460 % 300 is
    // 160 and the centre is at 240.
    p.drawEllipse(QPoint(400 - (n * 23) % 300, 60), 26, 26);
    // Painting must be finished before the image is encoded, hence the explicit end() instead of
    // waiting for the destructor.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    writer.write(image);
    return bytes;
}

// Writes one row or a small group of rows per call and keeps what the calls share: the reference
// time, the Tashkent date and the running numbers. It checks nothing about the data, so
// overlapping bookings go in as given, and the demo relies on that to show conflicts.
class Seeder {
public:
    // The clock is read once, so deadlines, relative days and creation times of one Seeder agree
    // even if seeding takes a while. `today` is derived from `now` and is therefore set after it.
    explicit Seeder(ServiceContext& ctx) : c(ctx), now(ctx.clock.now()) {
        today = tashkentDay(now);
    }

    // Tashkent wall-clock time `hour`:`minute` of today + `day`, as UTC.
    QDateTime at(int day, int hour, int minute = 0) const {
        // Adding seconds to midnight lets `hour` leave the range 0 to 23: hour 26 is 02:00 of the
        // next day and hour -1 is 23:00 of the day before. soon() depends on this near midnight.
        return tashkentMidnightUtc(today.addDays(day)).addSecs(hour * 3600 + minute * 60);
    }
    // The start of the next full hour after now, plus `hours`.
    QDateTime soon(int hours) const {
        const QDateTime t = tashkent(now);
        // At 14:20, soon(2) gives 17:00, soon(-1) gives 14:00, the start of the running hour, and
        // soon(-2) gives 13:00. At 23:10, soon(2) asks for hour 26 and lands at 02:00 tomorrow.
        return at(0, t.time().hour() + 1 + hours);
    }

    // Returns the id of the new row, which venues, staff and wallet movements need. For an owner
    // who is not activated, login and password are ignored and stored as NULL, so several such
    // owners can exist without sharing an empty login.
    qint64 owner(const QString& login, const QString& password, const QString& name,
                 const QString& publicId, const QString& phone, bool twoFactor, bool telegram,
                 bool activated) {
        c.db.run(QStringLiteral("INSERT INTO owners (login, password_hash, name, public_id, phone, "
                                "two_factor, telegram_linked, activated) VALUES (?, ?, ?, ?, ?, ?, "
                                "?, ?)"),
                 {activated ? QVariant(login) : QVariant(),
                  activated ? QVariant(Accounts::hashPassword(password)) : QVariant(), name,
                  publicId, phone, twoFactor, telegram, activated});
        // last_insert_rowid() belongs to the SQLite connection and reports its latest insert, so
        // no other insert may come between the two statements. staff() and customer() follow the
        // same pattern.
        return c.db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    }

    // A temporary account gets `temporary_until` one day after the seeding time, while a regular
    // one gets NULL. No access comes with the row itself; the roles are added per venue with
    // role().
    qint64 staff(qint64 ownerId, const QString& login, const QString& password, const QString& name,
                 const QString& phone, bool temporary) {
        c.db.run(QStringLiteral("INSERT INTO staff (owner_id, login, password_hash, name, phone, "
                                "temporary_until) VALUES (?, ?, ?, ?, ?, ?)"),
                 {ownerId, login, Accounts::hashPassword(password), name, phone,
                  temporary ? QVariant(isoUtc(now.addDays(1))) : QVariant()});
        return c.db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    }

    // Gives a staff member one role at one venue, and may be called again for further venues. The
    // staff row must already exist, because the audit entry finds the owner through it.
    void role(qint64 staffId, const QString& venue, const QString& role) {
        c.db.run(
            QStringLiteral("INSERT INTO staff_roles (staff_id, venue_id, role) VALUES (?, ?, ?)"),
            {staffId, venue, role});
        // The venue's audit log starts with the owner creating the account a week ago.
        c.db.run(QStringLiteral("INSERT INTO audit (owner_id, venue_id, actor_type, actor_id, "
                                "actor_name, action, object_type, object_id, details, at) SELECT "
                                "o.id, ?, 'owner', o.id, o.name, 'staff.created', 'staff', ?, ?, ? "
                                "FROM staff s JOIN owners o ON o.id = s.owner_id WHERE s.id = ?"),
                 {venue, QString::number(staffId), jsonText(QJsonObject{{"role", role}}),
                  isoUtc(now.addDays(-7)), staffId});
    }

    void category(const QString& id, const QString& name, const QString& type, int position) {
        c.db.run(QStringLiteral("INSERT INTO categories (id, name, management_type, position) "
                                "VALUES (?, ?, ?, ?)"),
                 {id, name, type, position});
    }

    // `type` is used three times: as management type, as type, and as the tail of the category id,
    // so "dacha" points to "cat-dacha". A new type therefore needs a category with the matching
    // id.
    void venue(qint64 ownerId, const QString& id, const QString& name, const QString& type,
               const QString& area, const QJsonObject& details) {
        // The venues the owner already has give the next position, so the order of calls is the
        // order of the list, starting at 0 for each owner. The public id runs across owners
        // instead: the first venue gets 700100 and the next 700101.
        const int position =
            c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM venues WHERE owner_id = ?"), {ownerId})
                .toInt();
        c.db.run(QStringLiteral("INSERT INTO venues (id, owner_id, position, public_id, name, "
                                "management_type, type, category_id, area, details) VALUES (?, ?, "
                                "?, ?, ?, ?, ?, ?, ?, ?)"),
                 {id, ownerId, position, QString::number(700100 + m_venues++), name, type, type,
                  QStringLiteral("cat-") + type, area, jsonText(details)});
    }

    // `details` is taken by value so that the photo can be added without touching the caller's
    // object. A "photoUrl" already in it would be replaced.
    void room(const QString& venue, const QString& id, const QString& name, const QString& kind,
              int capacity, qint64 price, QJsonObject details = {}) {
        // The picture uses the running number before the INSERT below raises it, so a room's
        // picture number equals its position. Venue and kind form the theme: two tapchans of one
        // venue share their base hue and differ in the shapes.
        details.insert(QStringLiteral("photoUrl"),
                       storePhoto(c, seedPicture(venue + kind, m_rooms)));
        c.db.run(QStringLiteral("INSERT INTO rooms (id, venue_id, position, name, kind, capacity, "
                                "price, details) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {id, venue, m_rooms++, name, kind, capacity, price, jsonText(details)});
    }

    // Dishes draw on the same running number as rooms. Positions therefore have gaps and do not
    // restart per venue, but they still rise in the order of the calls, which is enough for
    // sorting. In the demo the first venue's rooms take 0 to 3 and its dishes 4 to 8.
    void dish(const QString& venue, const QString& id, const QString& name, qint64 price,
              const QString& unit) {
        const QJsonObject details{
            {QStringLiteral("photoUrl"), storePhoto(c, seedPicture(QStringLiteral("menu"), m_rooms))}};
        c.db.run(QStringLiteral("INSERT INTO menu_items (id, venue_id, position, name, price, unit, "
                                "details) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {id, venue, m_rooms++, name, price, unit, jsonText(details)});
    }

    qint64 customer(const QString& name, const QString& phone) {
        c.db.run(QStringLiteral("INSERT INTO customers (name, phone) VALUES (?, ?)"),
                 {name, phone});
        return c.db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    }

    // Stores the booking as it is, without looking for conflicts or checking that status and times
    // fit together; that is up to the caller. Returns the new random id, which the callers here do
    // not need.
    QString book(const NewBooking& b) {
        const QString id = QStringLiteral("b") + randomHex(6);
        // Turns an unset time into NULL. Start and end do not pass through it, since a booking
        // must have both.
        auto t = [](const QDateTime& x) { return x.isValid() ? QVariant(isoUtc(x)) : QVariant(); };
        // Stays NULL unless the booking is completed and was not entered by the owner; then it
        // equals the total. A completed visit of a customer for 450000 gets 450000, while a
        // completed booking with source "owner" keeps NULL.
        QVariant finalTotal;
        if (b.status == QLatin1String("completed") && b.source != QLatin1String("owner")) {
            finalTotal = b.total;
        }
        // The 29 values are bound by position, so a new column needs its name, its question mark
        // and its value at the same place in the three lists. The last one, created_at, is the
        // seeding time, also for bookings that lie in the past.
        c.db.run(
            QStringLiteral("INSERT INTO bookings (id, venue_id, room_id, group_name, status, "
                           "source, external_channel, calendar_block, start_at, end_at, guests, "
                           "items, note, operations_note, total, final_total, manual, deposit, "
                           "customer_id, checked_in_at, checked_out_at, no_show_at, "
                           "confirmation_deadline, completed_at, completion_method, cancelled_at, "
                           "rejection_reason, preparation, created_at) VALUES (?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id,
             b.venue,
             b.room,
             b.groupName,
             b.status,
             b.source,
             b.channel,
             b.block,
             isoUtc(b.start),
             isoUtc(b.end),
             b.guests,
             jsonText(b.items),
             b.note,
             b.operationsNote,
             b.total,
             finalTotal,
             jsonText(b.manual),
             jsonText(b.deposit),
             b.customer == 0 ? QVariant() : QVariant(b.customer),
             t(b.checkedIn),
             t(b.checkedOut),
             t(b.noShow),
             t(b.deadline),
             t(b.completedAt),
             b.completionMethod,
             t(b.cancelledAt),
             b.rejectionReason,
             jsonText(b.preparation),
             isoUtc(now)});
        return id;
    }

    // `amount` is signed: money coming in is positive, and fees or advertising are negative. The
    // time is fixed at 11:00 Tashkent time, so `day` alone decides the order of an owner's
    // movements.
    void wallet(qint64 ownerId, const QString& venue, const QString& action, int day,
                const QString& ref, qint64 amount) {
        c.db.run(QStringLiteral("INSERT INTO wallet_movements (owner_id, action, at, ref, amount, "
                                "venue_id) VALUES (?, ?, ?, ?, ?, ?)"),
                 {ownerId, action, isoUtc(at(day, 11)), ref, amount, venue});
    }

    // A finished visit of a customer, completed by the service.
    void visit(const QString& venue, const QString& room, qint64 cust, int day, int hour, int hours,
               qint64 total) {
        // Status, completion time and method belong together here. With day -20, hour 19 and 3
        // hours, the visit ends at 22:00 and counts as completed six hours later, at 04:00 the
        // next day. The source stays "customer", so book() also fills the final total. Callers
        // choose days far enough back that the completion already lies in the past.
        NewBooking b;
        b.venue = venue;
        b.room = room;
        b.customer = cust;
        b.start = at(day, hour);
        b.end = b.start.addSecs(hours * 3600);
        b.status = QStringLiteral("completed");
        b.completedAt = b.end.addSecs(6 * 3600);
        b.completionMethod = QStringLiteral("automatic");
        b.total = total;
        book(b);
    }

    // These three are public because the seeding functions read `now` and `today` directly, for
    // deadlines and for the dates of a tariff.
    ServiceContext& c;
    QDateTime now;
    QDate today;

private:
    // Counters of this object, not of the database: a new Seeder starts again at 0. Adding venues
    // through a second one would hand out the public ids from 700100 once more.
    int m_venues = 0;
    int m_rooms = 0;
};

QJsonObject wish(const QString& id, const QString& label) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("label"), label}};
}

QJsonObject item(const QString& id, const QString& name, int quantity, const QString& unit,
                 qint64 price) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("quantity"), quantity},
            {QStringLiteral("unit"), unit},
            {QStringLiteral("price"), price}};
}

// The deposit of a booking that is still open. A cancelled booking spells out its object instead,
// since its status is "refunded".
QJsonObject held(qint64 amount) {
    return {{QStringLiteral("amount"), amount}, {QStringLiteral("status"), QStringLiteral("held")}};
}

// Opening hours: seven entries, Monday first; null is a closed day.
QJsonObject hours(const QString& open, const QString& close, int closedDay = -1) {
    QJsonArray days;
    for (int d = 0; d < 7; ++d) {
        if (d == closedDay) {
            days.append(QJsonValue(QJsonValue::Null));
        } else {
            days.append(
                QJsonObject{{QStringLiteral("open"), open}, {QStringLiteral("close"), close}});
        }
    }
    return {{QStringLiteral("hours"), days}};
}

// Keys of `b` win over equal keys of `a`. The parameter `a` is a copy, so the caller's object does
// not change. It serves to join opening hours with a venue's other details.
QJsonObject merged(QJsonObject a, const QJsonObject& b) {
    for (auto it = b.begin(); it != b.end(); ++it) {
        a.insert(it.key(), it.value());
    }
    return a;
}

} // namespace

// Writes the fixed demo set. The steps build on each other: owners give ids to venues and staff,
// customers give ids to bookings, and rooms and venues are named by the literal ids used further
// down. Renaming such an id means changing it in the bookings, roles and wallet lines too. The
// first owner created must stay the one with the many venues, because seedGeneratedBookings()
// picks the lowest id.
void seedDemo(ServiceContext& ctx) {
    Seeder s(ctx);

    s.category(QStringLiteral("cat-choyxona"), QStringLiteral("Choyxonalar"),
               QStringLiteral("choyxona"), 1);
    s.category(QStringLiteral("cat-dacha"), QStringLiteral("Dachalar"), QStringLiteral("dacha"), 2);
    s.category(QStringLiteral("cat-resort"), QStringLiteral("Dam olish maskanlari"),
               QStringLiteral("resort"), 3);
    s.category(QStringLiteral("cat-gaming"), QStringLiteral("Kompyuter klublari"),
               QStringLiteral("gaming"), 4);
    s.category(QStringLiteral("cat-sport"), QStringLiteral("Sport majmualari"),
               QStringLiteral("sport"), 5);
    s.category(QStringLiteral("cat-entertainment"), QStringLiteral("Ko‘ngilochar markazlar"),
               QStringLiteral("entertainment"), 6);

    // Owners: one plain, one with two-step protection, one waiting for the first set-up.
    const qint64 aziz =
        s.owner(QStringLiteral("demo"), QStringLiteral("demo12345"), QStringLiteral("Aziz Karimov"),
                QStringLiteral("482915736"), QStringLiteral("+998901112233"), false, false, true);
    const qint64 malika = s.owner(QStringLiteral("himoya"), QStringLiteral("himoya12345"),
                                  QStringLiteral("Malika Yusupova"), QStringLiteral("517204983"),
                                  QStringLiteral("+998907654321"), true, true, true);
    // Login and password are empty because owner() ignores them for an account that is not
    // activated.
    const qint64 dilshod =
        s.owner({}, {}, QStringLiteral("Dilshod Rahimov"), QStringLiteral("630418275"),
                QStringLiteral("+998935556677"), false, false, false);

    const QJsonArray formats{QStringLiteral("circle"), QStringLiteral("family")};
    // The last argument of hours() is 0, so this venue is closed on Mondays. Bookings below are
    // placed relative to today and book() does not compare them with the hours, so some can fall
    // on a Monday.
    s.venue(aziz, QStringLiteral("v-bahor"), QStringLiteral("Bahor choyxonasi"),
            QStringLiteral("choyxona"),
            QStringLiteral("Toshkent, Chilonzor, Bunyodkor ko‘chasi 12"),
            merged(hours(QStringLiteral("09:00"), QStringLiteral("23:00"), 0),
                   {{QStringLiteral("legalName"), QStringLiteral("\"Bahor Osh\" MChJ")},
                    {QStringLiteral("contactPhone"), QStringLiteral("+998712345678")},
                    {QStringLiteral("description"),
                     QStringLiteral("Oilaviy choyxona: tapchanlar, VIP xona va yozgi terassa.")},
                    {QStringLiteral("visitFormats"), formats},
                    {QStringLiteral("lat"), 41.2856},
                    {QStringLiteral("lon"), 69.2034},
                    {QStringLiteral("region"), QStringLiteral("Toshkent shahri")},
                    {QStringLiteral("district"), QStringLiteral("Chilonzor")},
                    {QStringLiteral("bookingDeposit"), 50000}}));
    s.room(QStringLiteral("v-bahor"), QStringLiteral("r-bahor-t1"), QStringLiteral("Tapchan 1"),
           QStringLiteral("tapchan"), 8, 150000);
    s.room(QStringLiteral("v-bahor"), QStringLiteral("r-bahor-t2"), QStringLiteral("Tapchan 2"),
           QStringLiteral("tapchan"), 6, 120000);
    s.room(QStringLiteral("v-bahor"), QStringLiteral("r-bahor-vip"), QStringLiteral("VIP xona"),
           QStringLiteral("table"), 12, 300000);
    s.room(QStringLiteral("v-bahor"), QStringLiteral("r-bahor-ter"), QStringLiteral("Terassa"),
           QStringLiteral("terrace"), 20, 250000);
    s.dish(QStringLiteral("v-bahor"), QStringLiteral("m-osh"), QStringLiteral("Osh"), 45000,
           QStringLiteral("porsiya"));
    s.dish(QStringLiteral("v-bahor"), QStringLiteral("m-lagmon"), QStringLiteral("Lag‘mon"), 38000,
           QStringLiteral("porsiya"));
    s.dish(QStringLiteral("v-bahor"), QStringLiteral("m-shashlik"), QStringLiteral("Shashlik"),
           18000, QStringLiteral("six"));
    s.dish(QStringLiteral("v-bahor"), QStringLiteral("m-somsa"), QStringLiteral("Somsa"), 9000,
           QStringLiteral("dona"));
    s.dish(QStringLiteral("v-bahor"), QStringLiteral("m-choy"), QStringLiteral("Ko‘k choy"), 8000,
           QStringLiteral("choynak"));

    s.venue(aziz, QStringLiteral("v-chorvoq"), QStringLiteral("Chorvoq dachasi"),
            QStringLiteral("dacha"), QStringLiteral("Toshkent viloyati, Bo‘stonliq, Chorvoq"),
            {{QStringLiteral("legalName"), QStringLiteral("Karimov Aziz YaTT")},
             {QStringLiteral("contactPhone"), QStringLiteral("+998901112233")},
             {QStringLiteral("description"), QStringLiteral("Tog‘ etagida basseynli dacha.")},
             {QStringLiteral("propertyDetails"), QJsonObject{{QStringLiteral("roomCount"), 4},
                                                             {QStringLiteral("floorArea"), 220},
                                                             {QStringLiteral("bathrooms"), 2}}},
             {QStringLiteral("amenities"),
              QJsonArray{QStringLiteral("Wi-Fi"), QStringLiteral("Yozgi basseyn"),
                         QStringLiteral("Sauna"), QStringLiteral("Avtoturargoh")}},
             {QStringLiteral("lat"), 41.6353},
             {QStringLiteral("lon"), 70.0164},
             {QStringLiteral("region"), QStringLiteral("Toshkent viloyati")},
             {QStringLiteral("district"), QStringLiteral("Bo‘stonliq")},
             {QStringLiteral("bookingDeposit"), 300000}});
    // The special rate covers days 10 to 12 from today. The pending request further down stays
    // from day 10 to day 12, and its total is two nights at this rate: 2 x 2000000 = 4000000, not
    // 2 x 1500000.
    const QString rateFrom = s.today.addDays(10).toString(Qt::ISODate);
    const QString rateTo = s.today.addDays(12).toString(Qt::ISODate);
    s.room(QStringLiteral("v-chorvoq"), QStringLiteral("r-chorvoq"), QStringLiteral("Butun dacha"),
           QString(), 12, 1500000,
           {{QStringLiteral("dateRates"),
             QJsonArray{QJsonObject{{QStringLiteral("from"), rateFrom},
                                    {QStringLiteral("to"), rateTo},
                                    {QStringLiteral("price"), 2000000}}}}});

    s.venue(aziz, QStringLiteral("v-zomin"), QStringLiteral("Zomin resort"),
            QStringLiteral("resort"), QStringLiteral("Jizzax viloyati, Zomin tumani"),
            {{QStringLiteral("description"),
              QStringLiteral("Archazorlar orasidagi dam olish maskani.")},
             {QStringLiteral("amenities"),
              QJsonArray{QStringLiteral("Wi-Fi"), QStringLiteral("Qishki basseyn"),
                         QStringLiteral("Avtoturargoh")}},
             {QStringLiteral("region"), QStringLiteral("Jizzax viloyati")},
             {QStringLiteral("district"), QStringLiteral("Zomin")},
             {QStringLiteral("bookingDeposit"), 500000}});
    s.room(QStringLiteral("v-zomin"), QStringLiteral("r-zomin-101"),
           QStringLiteral("Standart xona 101"), QStringLiteral("room"), 2, 600000);
    s.room(QStringLiteral("v-zomin"), QStringLiteral("r-zomin-102"),
           QStringLiteral("Standart xona 102"), QStringLiteral("room"), 2, 600000);
    s.room(QStringLiteral("v-zomin"), QStringLiteral("r-zomin-201"), QStringLiteral("Lyuks 201"),
           QStringLiteral("suite"), 3, 1100000);
    s.room(QStringLiteral("v-zomin"), QStringLiteral("r-zomin-k1"), QStringLiteral("Kottej 1"),
           QStringLiteral("cottage"), 6, 2200000);

    // No closed day is passed, so all seven entries are filled. The closing time is earlier than
    // the opening time, which means that the day ends after midnight.
    s.venue(aziz, QStringLiteral("v-arena"), QStringLiteral("Cyber Arena"),
            QStringLiteral("gaming"), QStringLiteral("Toshkent, Yunusobod, Amir Temur ko‘chasi 88"),
            merged(hours(QStringLiteral("10:00"), QStringLiteral("02:00")),
                   {{QStringLiteral("nextHourDiscount"), 10},
                    {QStringLiteral("amenities"),
                     QJsonArray{QStringLiteral("Wi-Fi"), QStringLiteral("Konditsioner")}},
                    {QStringLiteral("region"), QStringLiteral("Toshkent shahri")},
                    {QStringLiteral("district"), QStringLiteral("Yunusobod")}}));
    // Creates r-arena-pc1 to r-arena-pc4. Bookings below name the first three, so the loop must
    // keep running at least that far.
    for (int i = 1; i <= 4; ++i) {
        s.room(QStringLiteral("v-arena"), QStringLiteral("r-arena-pc%1").arg(i),
               QStringLiteral("PC-%1").arg(i), QStringLiteral("pc"), 1, 20000);
    }
    s.room(QStringLiteral("v-arena"), QStringLiteral("r-arena-ps"), QStringLiteral("PS5 zali"),
           QStringLiteral("playstation"), 4, 60000);

    s.venue(aziz, QStringLiteral("v-olimp"), QStringLiteral("Olimp sport majmuasi"),
            QStringLiteral("sport"), QStringLiteral("Toshkent, Mirzo Ulug‘bek tumani"),
            {{QStringLiteral("region"), QStringLiteral("Toshkent shahri")},
             {QStringLiteral("district"), QStringLiteral("Mirzo Ulug‘bek")}});
    s.room(QStringLiteral("v-olimp"), QStringLiteral("r-olimp-futbol"),
           QStringLiteral("Mini-futbol maydoni"), QString(), 14, 250000);
    s.room(QStringLiteral("v-olimp"), QStringLiteral("r-olimp-tennis"),
           QStringLiteral("Tennis korti"), QString(), 4, 150000);

    s.venue(aziz, QStringLiteral("v-paintbol"), QStringLiteral("Paintbol parki"),
            QStringLiteral("entertainment"), QStringLiteral("Toshkent viloyati, Qibray"),
            {{QStringLiteral("region"), QStringLiteral("Toshkent viloyati")}}); // no district
    s.room(QStringLiteral("v-paintbol"), QStringLiteral("r-paint-a"),
           QStringLiteral("Paintbol maydoni A"), QStringLiteral("paintball"), 16, 400000);
    s.room(QStringLiteral("v-paintbol"), QStringLiteral("r-paint-kvest"),
           QStringLiteral("Kvest xonasi"), QStringLiteral("other"), 6, 300000);

    s.venue(malika, QStringLiteral("v-navruz"), QStringLiteral("Navro‘z choyxonasi"),
            QStringLiteral("choyxona"), QStringLiteral("Samarqand, Registon ko‘chasi 5"),
            {{QStringLiteral("visitFormats"), formats},
             {QStringLiteral("region"), QStringLiteral("Samarqand viloyati")},
             {QStringLiteral("district"), QStringLiteral("Samarqand")}});
    s.room(QStringLiteral("v-navruz"), QStringLiteral("r-navruz-1"), QStringLiteral("Tapchan A"),
           QStringLiteral("tapchan"), 8, 130000);
    s.room(QStringLiteral("v-navruz"), QStringLiteral("r-navruz-2"), QStringLiteral("Tapchan B"),
           QStringLiteral("tapchan"), 8, 130000);
    s.dish(QStringLiteral("v-navruz"), QStringLiteral("m-navruz-osh"),
           QStringLiteral("Samarqand oshi"), 50000, QStringLiteral("porsiya"));
    s.dish(QStringLiteral("v-navruz"), QStringLiteral("m-navruz-non"), QStringLiteral("Non"), 6000,
           QStringLiteral("dona"));

    s.venue(dilshod, QStringLiteral("v-rahimov"), QStringLiteral("Rahimov dachasi"),
            QStringLiteral("dacha"), QStringLiteral("Toshkent viloyati, Zangiota"), {});
    s.room(QStringLiteral("v-rahimov"), QStringLiteral("r-rahimov"), QStringLiteral("Butun dacha"),
           QString(), 10, 1200000);

    // Staff: a manager at two venues (cashier at the second), an employee, and
    // a new account that must replace its temporary password.
    const qint64 sardor =
        s.staff(aziz, QStringLiteral("menejer"), QStringLiteral("menejer12345"),
                QStringLiteral("Sardor Aliyev"), QStringLiteral("+998977001122"), false);
    s.role(sardor, QStringLiteral("v-bahor"), QStringLiteral("manager"));
    s.role(sardor, QStringLiteral("v-arena"), QStringLiteral("cashier"));
    const qint64 nodira =
        s.staff(aziz, QStringLiteral("xodim"), QStringLiteral("xodim12345"),
                QStringLiteral("Nodira Qodirova"), QStringLiteral("+998977003344"), false);
    s.role(nodira, QStringLiteral("v-bahor"), QStringLiteral("employee"));
    // The last argument makes the password temporary: it carries an end one day after seeding.
    const qint64 bekzod =
        s.staff(aziz, QStringLiteral("kassir"), QStringLiteral("vaqtincha123"),
                QStringLiteral("Bekzod Tursunov"), QStringLiteral("+998977005566"), true);
    s.role(bekzod, QStringLiteral("v-chorvoq"), QStringLiteral("cashier"));

    const qint64 jasur =
        s.customer(QStringLiteral("Jasur Ergashev"), QStringLiteral("+998901234501"));
    const qint64 dilnoza =
        s.customer(QStringLiteral("Dilnoza Saidova"), QStringLiteral("+998901234502"));
    const qint64 otabek =
        s.customer(QStringLiteral("Otabek Nazarov"), QStringLiteral("+998901234503"));
    const qint64 gulnora =
        s.customer(QStringLiteral("Gulnora Karimova"), QStringLiteral("+998901234504"));
    const qint64 rustam =
        s.customer(QStringLiteral("Rustam Xolmatov"), QStringLiteral("+998901234505"));
    const qint64 shahzoda =
        s.customer(QStringLiteral("Shahzoda Ismoilova"), QStringLiteral("+998901234506"));

    // Bahor choyxonasi (by the hour).
    {
        NewBooking b;
        b.venue = QStringLiteral("v-bahor");
        b.room = QStringLiteral("r-bahor-t1");
        b.customer = jasur;
        // Starts between two and three hours from now, whatever the time of day. The total is the
        // hourly price times the hours: 3 x 150000 = 450000.
        b.start = s.soon(2);
        b.end = b.start.addSecs(3 * 3600);
        b.guests = 6;
        b.total = 450000;
        b.groupName = QStringLiteral("Sinfdoshlar");
        b.deposit = held(50000);
        b.note = QStringLiteral("Tug‘ilgan kun, 6 kishi.");
        b.preparation = {wish(QStringLiteral("cake"), QStringLiteral("Tort tayyorlab qo‘yish")),
                         wish(QStringLiteral("flowers"), QStringLiteral("Gullar bilan bezash"))};
        s.book(b); // arrives today, wishes unanswered
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-bahor");
        b.room = QStringLiteral("r-bahor-t2");
        b.customer = dilnoza;
        b.status = QStringLiteral("pending");
        b.start = s.at(1, 13);
        b.end = s.at(1, 15);
        b.guests = 4;
        b.total = 240000;
        b.deadline = s.now.addSecs(2 * 3600);
        s.book(b); // a new request
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-bahor");
        b.room = QStringLiteral("r-bahor-vip");
        b.customer = shahzoda;
        // Began one to two hours ago and lasts four, so the stay is always under way at seeding
        // time. Seeded at 14:20 it runs from 13:00 to 17:00 with check-in at 13:05.
        b.start = s.soon(-2);
        b.end = b.start.addSecs(4 * 3600);
        b.checkedIn = b.start.addSecs(5 * 60);
        b.guests = 10;
        b.total = 1200000;
        b.operationsNote = QStringLiteral("Qo‘shimcha stullar kerak.");
        s.book(b); // in the house
    }
    s.visit(QStringLiteral("v-bahor"), QStringLiteral("r-bahor-t1"), jasur, -20, 19, 3, 450000);
    s.visit(QStringLiteral("v-bahor"), QStringLiteral("r-bahor-t1"), jasur, -45, 18, 3, 450000);
    s.visit(QStringLiteral("v-bahor"), QStringLiteral("r-bahor-vip"), jasur, -80, 20, 2, 600000);
    {
        NewBooking b;
        b.venue = QStringLiteral("v-bahor");
        b.room = QStringLiteral("r-bahor-t2");
        b.customer = otabek;
        b.status = QStringLiteral("cancelled");
        // Cancelled the day before it would have started, so the deposit is marked as refunded
        // rather than held.
        b.start = s.at(-2, 18);
        b.end = s.at(-2, 21);
        b.total = 360000;
        b.cancelledAt = s.at(-3, 10);
        b.deposit = {{QStringLiteral("amount"), 30000},
                     {QStringLiteral("status"), QStringLiteral("refunded")}};
        s.book(b);
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-bahor");
        b.room = QStringLiteral("r-bahor-ter");
        b.customer = gulnora;
        b.status = QStringLiteral("rejected");
        b.rejectionReason = QStringLiteral("confirmation_timeout");
        b.start = s.at(-3, 17);
        b.end = s.at(-3, 20);
        // The deadline lies a day before the start, in keeping with the reason
        // "confirmation_timeout": nobody answered in time.
        b.deadline = s.at(-4, 12);
        b.total = 750000;
        s.book(b);
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-bahor");
        b.room = QStringLiteral("r-bahor-t1");
        b.customer = rustam;
        b.start = s.at(-1, 18);
        b.end = s.at(-1, 20);
        // The status stays "confirmed"; the absence is recorded by this time alone, one hour after
        // the start.
        b.noShow = s.at(-1, 19);
        b.total = 300000;
        s.book(b); // did not come
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-bahor");
        b.room = QStringLiteral("r-bahor-ter");
        b.source = QStringLiteral("owner");
        b.start = s.at(1, 12);
        b.end = s.at(1, 14);
        b.guests = 0;
        b.total = 350000;
        b.items = {item(QStringLiteral("m-osh"), QStringLiteral("Osh"), 4,
                        QStringLiteral("porsiya"), 45000),
                   item(QStringLiteral("m-choy"), QStringLiteral("Ko‘k choy"), 2,
                        QStringLiteral("choynak"), 8000)};
        // An owner's booking has no customer id, so the guest is described here. Received and
        // remaining add up to the total: 100000 + 250000 = 350000.
        b.manual = {{QStringLiteral("firstName"), QStringLiteral("Anvar")},
                    {QStringLiteral("lastName"), QStringLiteral("Tojiyev")},
                    {QStringLiteral("phone"), QStringLiteral("+998935550011")},
                    {QStringLiteral("receivedDeposit"), 100000},
                    {QStringLiteral("remaining"), 250000}};
        b.note = QStringLiteral("Telefon orqali bron.");
        s.book(b);
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-bahor");
        b.room = QStringLiteral("r-bahor-ter");
        b.source = QStringLiteral("owner");
        b.block = true;
        b.guests = 0;
        b.start = s.at(2, 10);
        b.end = s.at(2, 18);
        b.note = QStringLiteral("Sanitariya kuni");
        s.book(b); // closed time
    }
    {
        // Two bookings of different channels on the same tapchan.
        NewBooking b;
        b.venue = QStringLiteral("v-bahor");
        b.room = QStringLiteral("r-bahor-t2");
        b.customer = otabek;
        b.status = QStringLiteral("pending");
        // The request runs from 18:00 to 21:00 and the owner's own booking below from 19:00 to
        // 22:00, so they collide from 19:00 to 21:00. Keep this overlap when changing the times,
        // since the pair exists to show a conflict.
        b.start = s.at(3, 18);
        b.end = s.at(3, 21);
        b.deadline = s.now.addSecs(20 * 3600);
        b.total = 360000;
        s.book(b);
        NewBooking o;
        o.venue = QStringLiteral("v-bahor");
        o.room = QStringLiteral("r-bahor-t2");
        o.source = QStringLiteral("owner");
        o.guests = 0;
        o.start = s.at(3, 19);
        o.end = s.at(3, 22);
        o.total = 360000;
        o.manual = {{QStringLiteral("firstName"), QStringLiteral("Kamola")},
                    {QStringLiteral("lastName"), QString()},
                    {QStringLiteral("phone"), QString()},
                    {QStringLiteral("receivedDeposit"), 0},
                    {QStringLiteral("remaining"), 360000}};
        s.book(o);
    }

    // Chorvoq dachasi (by the night, 12:00 to 12:00).
    {
        NewBooking b;
        b.venue = QStringLiteral("v-chorvoq");
        b.room = QStringLiteral("r-chorvoq");
        b.customer = dilnoza;
        b.start = s.at(-2, 12);
        b.end = s.at(1, 12);
        b.checkedIn = s.at(-2, 13);
        b.guests = 8;
        b.total = 4500000;
        s.book(b); // staying now, leaves tomorrow
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-chorvoq");
        b.room = QStringLiteral("r-chorvoq");
        b.customer = rustam;
        // Starts at the very moment the previous stay ends, noon tomorrow. Stays may touch like
        // this without overlapping, as the end does not belong to the stay.
        b.start = s.at(1, 12);
        b.end = s.at(3, 12);
        b.guests = 10;
        b.total = 3000000;
        b.deposit = held(300000);
        s.book(b);
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-chorvoq");
        b.room = QStringLiteral("r-chorvoq");
        b.source = QStringLiteral("external");
        b.channel = QStringLiteral("Booking.com");
        b.start = s.at(5, 12);
        b.end = s.at(7, 12);
        b.guests = 0;
        s.book(b);
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-chorvoq");
        b.room = QStringLiteral("r-chorvoq");
        b.source = QStringLiteral("external");
        b.channel = QStringLiteral("Airbnb");
        // The channel stay covers the nights of days 9 and 10, and the request below the nights of
        // days 10 and 11, so they share one night.
        b.start = s.at(9, 12);
        b.end = s.at(11, 12);
        b.guests = 0;
        s.book(b);
        NewBooking p;
        p.venue = QStringLiteral("v-chorvoq");
        p.room = QStringLiteral("r-chorvoq");
        p.customer = gulnora;
        p.status = QStringLiteral("pending");
        p.start = s.at(10, 12);
        p.end = s.at(12, 12);
        p.deadline = s.now.addSecs(6 * 3600);
        p.guests = 6;
        p.total = 4000000;
        s.book(p); // overlaps the Airbnb stay
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-chorvoq");
        b.room = QStringLiteral("r-chorvoq");
        b.source = QStringLiteral("owner");
        b.status = QStringLiteral("completed");
        b.start = s.at(-12, 12);
        b.end = s.at(-10, 12);
        b.checkedIn = s.at(-12, 12, 30);
        // The guest left at 11:00, an hour before the booked end, and completion follows the real
        // departure instead of the automatic six hours after the end. Because the source is
        // "owner", book() leaves the final total NULL.
        b.checkedOut = s.at(-10, 11);
        b.completedAt = b.checkedOut;
        b.completionMethod = QStringLiteral("manual");
        b.guests = 0;
        b.total = 3000000;
        b.manual = {{QStringLiteral("firstName"), QStringLiteral("Sherzod")},
                    {QStringLiteral("lastName"), QStringLiteral("Po‘latov")},
                    {QStringLiteral("phone"), QStringLiteral("+998991112200")},
                    {QStringLiteral("receivedDeposit"), 1000000},
                    {QStringLiteral("remaining"), 2000000},
                    {QStringLiteral("taxEstimate"), 360000}};
        s.book(b);
    }

    // Zomin resort (by the night, per room).
    {
        NewBooking b;
        b.venue = QStringLiteral("v-zomin");
        b.room = QStringLiteral("r-zomin-201");
        b.customer = otabek;
        b.start = s.at(0, 12);
        b.end = s.at(2, 12);
        b.guests = 2;
        b.total = 2200000;
        s.book(b); // arrives today
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-zomin");
        b.room = QStringLiteral("r-zomin-101");
        b.customer = shahzoda;
        b.start = s.at(-2, 12);
        // Ends at noon today and has no check-out time, so the room still counts as occupied by
        // this guest, whatever the hour of seeding.
        b.end = s.at(0, 12);
        b.checkedIn = s.at(-2, 14);
        b.guests = 2;
        b.total = 1200000;
        s.book(b); // leaves today
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-zomin");
        b.room = QStringLiteral("r-zomin-k1");
        b.customer = jasur;
        b.start = s.at(-1, 12);
        // Four nights, from yesterday to day 3, at 2200000 each give the total of 8800000.
        b.end = s.at(3, 12);
        b.checkedIn = s.at(-1, 15);
        b.guests = 5;
        b.total = 8800000;
        b.deposit = held(500000);
        s.book(b); // staying
    }
    {
        NewBooking b;
        b.venue = QStringLiteral("v-zomin");
        b.room = QStringLiteral("r-zomin-102");
        b.customer = dilnoza;
        b.status = QStringLiteral("pending");
        b.start = s.at(4, 12);
        b.end = s.at(6, 12);
        b.deadline = s.now.addSecs(3 * 3600);
        b.total = 1200000;
        b.preparation = {wish(QStringLiteral("crib"), QStringLiteral("Bolalar karavoti"))};
        s.book(b);
    }
    {
        // Unanswered past its deadline: the service rejects it on the next request.
        NewBooking b;
        b.venue = QStringLiteral("v-zomin");
        b.room = QStringLiteral("r-zomin-102");
        b.customer = rustam;
        b.status = QStringLiteral("pending");
        b.start = s.at(8, 12);
        b.end = s.at(9, 12);
        b.deadline = s.now.addSecs(-3600);
        b.total = 600000;
        b.deposit = held(100000);
        s.book(b);
        NewBooking r;
        r.venue = QStringLiteral("v-zomin");
        r.room = QStringLiteral("r-zomin-101");
        r.customer = gulnora;
        r.status = QStringLiteral("rejected");
        r.rejectionReason = QStringLiteral("confirmation_timeout");
        r.start = s.at(-6, 12);
        r.end = s.at(-5, 12);
        // Two days before the start, so the request had run out well before the stay would have
        // begun.
        r.deadline = s.at(-8, 12);
        r.total = 600000;
        s.book(r);
    }

    // Cyber Arena (by the hour).
    {
        NewBooking b;
        b.venue = QStringLiteral("v-arena");
        b.room = QStringLiteral("r-arena-ps");
        b.customer = rustam;
        // soon(-1) is the start of the running hour, so the session has begun and, at three hours,
        // cannot be over yet. Seeded at 14:20 it runs from 14:00 to 17:00.
        b.start = s.soon(-1);
        b.end = b.start.addSecs(3 * 3600);
        b.checkedIn = b.start;
        b.guests = 4;
        b.total = 180000;
        s.book(b);
        NewBooking p;
        p.venue = QStringLiteral("v-arena");
        p.room = QStringLiteral("r-arena-pc1");
        p.customer = otabek;
        p.start = s.soon(1);
        p.end = p.start.addSecs(2 * 3600);
        p.guests = 1;
        p.total = 40000;
        s.book(p);
        NewBooking q;
        q.venue = QStringLiteral("v-arena");
        q.room = QStringLiteral("r-arena-pc2");
        q.customer = shahzoda;
        q.status = QStringLiteral("pending");
        q.start = s.at(1, 16);
        q.end = s.at(1, 19);
        q.deadline = s.now.addSecs(4 * 3600);
        q.guests = 1;
        q.total = 60000;
        s.book(q);
    }
    s.visit(QStringLiteral("v-arena"), QStringLiteral("r-arena-pc3"), otabek, -1, 15, 2, 40000);

    // Olimp and the paintball park.
    {
        NewBooking b;
        b.venue = QStringLiteral("v-olimp");
        b.room = QStringLiteral("r-olimp-futbol");
        b.customer = jasur;
        b.start = s.at(0, 20);
        b.end = s.at(0, 22);
        b.guests = 12;
        b.total = 500000;
        s.book(b);
        NewBooking c;
        c.venue = QStringLiteral("v-olimp");
        c.room = QStringLiteral("r-olimp-tennis");
        c.customer = gulnora;
        c.status = QStringLiteral("cancelled");
        c.start = s.at(1, 9);
        c.end = s.at(1, 10);
        c.cancelledAt = s.at(0, 8);
        c.total = 150000;
        s.book(c);
    }
    // A week after this visit the same customer has the same pitch again today at the same hour,
    // so the customer has both a history and a coming booking here.
    s.visit(QStringLiteral("v-olimp"), QStringLiteral("r-olimp-futbol"), jasur, -7, 20, 2, 500000);
    {
        NewBooking b;
        b.venue = QStringLiteral("v-paintbol");
        b.room = QStringLiteral("r-paint-a");
        b.customer = shahzoda;
        b.status = QStringLiteral("pending");
        b.start = s.at(2, 11);
        b.end = s.at(2, 13);
        b.deadline = s.now.addSecs(5 * 3600);
        b.guests = 10;
        b.total = 800000;
        s.book(b);
    }
    s.visit(QStringLiteral("v-paintbol"), QStringLiteral("r-paint-kvest"), dilnoza, -5, 16, 1,
            300000);

    // Navro‘z choyxonasi of the owner with two-step protection.
    {
        NewBooking b;
        b.venue = QStringLiteral("v-navruz");
        b.room = QStringLiteral("r-navruz-1");
        b.customer = dilnoza;
        b.start = s.at(0, 19);
        b.end = s.at(0, 22);
        b.guests = 6;
        b.total = 390000;
        s.book(b);
    }

    // Teahouses of four other owners in Chilonzor: with Bahor their completed
    // platform bookings of the last weeks are enough for the demand radar.
    {
        const char* const names[] = {"Anor choyxonasi", "Lola choyxonasi", "Qo‘qon choyxonasi",
                                     "Oqtepa choyxonasi"};
        const char* const keepers[] = {"Bobur Aliyev", "Zarina Olimova", "Sanjar Qodirov",
                                       "Feruza Nurmatova"};
        const qint64 guests[] = {jasur, dilnoza, otabek, gulnora, rustam, shahzoda};
        // One round makes an owner who is not activated, a teahouse, its single room and four
        // completed visits. Region and district repeat the exact texts of v-bahor, so grouping by
        // these values puts the five venues together. The owner's public id is built from the
        // round: "7" and 10000001 give 710000001.
        for (int i = 0; i < 4; ++i) {
            const qint64 keeper = s.owner(
                {}, {}, QString::fromUtf8(keepers[i]), QStringLiteral("7%1").arg(10000001 + i),
                QStringLiteral("+99890555%1").arg(1001 + i), false, false, false);
            const QString venue = QStringLiteral("v-chilonzor-%1").arg(i + 1);
            s.venue(keeper, venue, QString::fromUtf8(names[i]), QStringLiteral("choyxona"),
                    QStringLiteral("Toshkent, Chilonzor"),
                    {{QStringLiteral("region"), QStringLiteral("Toshkent shahri")},
                     {QStringLiteral("district"), QStringLiteral("Chilonzor")}});
            const QString room = venue + QStringLiteral("-t1");
            s.room(venue, room, QStringLiteral("Tapchan 1"), QStringLiteral("tapchan"), 8,
                   110000 + 20000 * i);
            // Visits lie nine days apart, and `i` shifts each venue by a day: venue 0 has days -8,
            // -17, -26 and -35, venue 3 has -11, -20, -29 and -38. The customers rotate, so the
            // four visits of a teahouse come from four different people. The total is three hours
            // at the room's price: for i = 1, 3 x 130000 = 390000.
            for (int k = 0; k < 4; ++k) {
                s.visit(venue, room, guests[(i + k) % 6], -8 - 9 * k - i, 18 + (k % 3), 3,
                        330000 + 60000 * i);
            }
        }
    }

    // The first owner's four movements add up to 300000 - 22500 - 100000 + 22500 = 200000. The
    // refund cancels the booking fee exactly, so change these two together.
    s.wallet(aziz, QStringLiteral("v-zomin"), QStringLiteral("booking_deposit"), -12,
             QStringLiteral("Zaklad · Zomin resort"), 300000);
    s.wallet(aziz, QStringLiteral("v-bahor"), QStringLiteral("booking_fee"), -10,
             QStringLiteral("Bron · Bahor choyxonasi"), -22500);
    s.wallet(aziz, QStringLiteral("v-chorvoq"), QStringLiteral("venue_advertisement"), -6,
             QStringLiteral("Reklama · Chorvoq dachasi"), -100000);
    s.wallet(aziz, QStringLiteral("v-bahor"), QStringLiteral("fee_refund"), -3,
             QStringLiteral("Bron · Bahor choyxonasi"), 22500);
    s.wallet(malika, QStringLiteral("v-navruz"), QStringLiteral("booking_deposit"), -4,
             QStringLiteral("Zaklad · Navro‘z"), 80000);

    // Zomin resort shows a short clip that the build generated with GStreamer
    // (three seconds of a test pattern); without the tools it has no video.
#ifdef SADORIK_SEED_CLIP
    QFile clip(QStringLiteral(SADORIK_SEED_CLIP));
    // If the file cannot be opened, the venue is simply left without a video and seeding still
    // succeeds. The venue row must exist by now, which is why this comes last.
    if (clip.open(QIODevice::ReadOnly)) {
        seedVenueVideo(ctx, QStringLiteral("v-zomin"), clip.readAll());
    }
#endif
}

// Adds `count` bookings to the rooms of the owner with the lowest id, plus 400 customers to make
// them. The choices come from arithmetic on the running index instead of random numbers, so the
// same rooms and count give the same mix, and just the booking ids and the dates differ between
// runs.
void seedGeneratedBookings(ServiceContext& ctx, int count) {
    Seeder s(ctx);
    struct Menu {
        QString id, name, unit;
        qint64 price;
    };
    struct Room {
        QString venue, id;
        bool overnight;
        qint64 price;
        QList<Menu> menu;
    };
    QList<Room> rooms;
    // The sorting fixes which room gets which index. Without it the database could return the
    // rooms in another order, and the mix per room would change from run to run.
    QSqlQuery q = ctx.db.run(QStringLiteral(
        "SELECT r.venue_id, r.id, v.management_type, r.price FROM rooms r JOIN venues v ON v.id = "
        "r.venue_id WHERE v.owner_id = (SELECT MIN(id) FROM owners) ORDER BY r.venue_id, r.id"));
    while (q.next()) {
        const QString type = q.value(2).toString();
        rooms.append({q.value(0).toString(),
                      q.value(1).toString(),
                      type == QLatin1String("dacha") || type == QLatin1String("resort"),
                      q.value(3).toLongLong(),
                      {}});
    }
    // Leaves before anything is written. The check also protects the divisions and remainders by
    // rooms.size() below, which would fail for an empty list.
    if (rooms.isEmpty() || count <= 0) {
        return;
    }
    QHash<QString, QList<Menu>> menus;
    QSqlQuery m =
        ctx.db.run(QStringLiteral("SELECT venue_id, id, name, unit, price FROM menu_items "
                                  "ORDER BY venue_id, position, id"));
    while (m.next()) {
        menus[m.value(0).toString()].append({m.value(1).toString(), m.value(2).toString(),
                                             m.value(3).toString(), m.value(4).toLongLong()});
    }
    // value() gives an empty list for a venue without dishes, and the loop below then skips the
    // food.
    for (Room& room : rooms) {
        room.menu = menus.value(room.venue);
    }

    // People as the venues meet them: customers of the platform, and the
    // guests the owner enters by hand.
    static const char* const firstNames[] = {
        "Aziza", "Bobur",  "Dilnoza", "Eldor",  "Farrux",  "Gulnora", "Hasan",  "Iroda",
        "Jasur", "Kamola", "Laziz",   "Madina", "Nodir",   "Oydin",   "Rustam", "Sevara",
        "Temur", "Umida",  "Vohid",   "Zarina", "Shoxrux", "Nilufar", "Akmal",  "Malika"};
    static const char* const lastNames[] = {
        "Karimov",  "Yusupova", "Rahimov",   "Saidova",  "Nazarov",   "Ergasheva", "Tursunov",
        "Qodirova", "Aliyev",   "Po‘latova", "Xolmatov", "G‘aniyeva", "Mirzayev",  "Sobirova"};
    constexpr int kFirst = int(std::size(firstNames));
    constexpr int kLast = int(std::size(lastNames));
    // Runs through the first names and moves to the next last name after each full round. With 24
    // and 14 names, n = 30 takes first name 6 and last name 1, and the pairs repeat after 24 x 14
    // = 336.
    const auto person = [&](int n) {
        return std::make_pair(QString::fromUtf8(firstNames[n % kFirst]),
                              QString::fromUtf8(lastNames[(n / kFirst) % kLast]));
    };
    const auto phone = [](int n) {
        static const char* const codes[] = {"90", "91", "93", "94", "97", "99", "33", "88"};
        // The remainder plus 1000000 stays between 1000000 and 9999999, so the part after the
        // operator code always has seven digits. For n = 1 the code is "91" and the rest 1007919.
        return QStringLiteral("+998%1%2")
            .arg(QLatin1String(codes[n % 8]))
            .arg(1000000 + (n * 7919) % 9000000, 7, 10, QLatin1Char('0'));
    };
    QList<qint64> customers;
    // Steps of 5 have no common factor with 336, so the first 336 customers have different full
    // names and neighbours in the list do not look alike. The remaining 64 reuse names but have
    // phone numbers of their own.
    for (int i = 0; i < 400; ++i) {
        const auto [first, last] = person(i * 5);
        customers.append(s.customer(first + QLatin1Char(' ') + last, phone(i)));
    }
    static const char* const channels[] = {"Booking.com", "Airbnb", "Ostrovok"};

    // Each room gets its bookings back to back: a tenth in the coming weeks
    // (pending and confirmed), the rest in the past, finished in every way.
    const int perRoom = (count + int(rooms.size()) - 1) / int(rooms.size());
    // With 1000 bookings and 18 rooms, perRoom is rounded up to 56 and five slots per room lie
    // ahead. Below ten bookings per room this is 0 and everything falls in the past.
    const int future = perRoom / 10;
    // One transaction around the loop spares SQLite a separate commit, and so a wait for the disk,
    // for each booking. The customers above were inserted before it began.
    Transaction tx(ctx.db);
    for (int i = 0; i < count; ++i) {
        const Room& room = rooms[i % rooms.size()];
        // Bookings are dealt out to the rooms in turn, and `slot` counts them within one room.
        // With 18 rooms, i = 40 is room 4, slot 2. A room and a slot together occur once, which
        // keeps the generated bookings of one room apart.
        const int slot = i / int(rooms.size());
        // A night house takes one booking a day, noon to noon, and other rooms take six of two
        // hours. With future = 5, slot 4 of an hourly room falls on day 10, slots 5 to 10 on day
        // -3 and slot 11 on day -4.
        const int perDay = room.overnight ? 1 : 6;
        // Future slots from ten days ahead, past slots from three days back.
        const int day = slot < future ? 10 + slot / perDay : -3 - (slot - future) / perDay;
        // The hour comes from the slot itself, not from its place among the past slots. A past day
        // can thus start in the middle of the row, for example 18:00, 08:00, 10:00 and so on to
        // 16:00. Six slots in a row still have six different remainders, so the two-hour visits
        // between 08:00 and 20:00 do not collide.
        const int hour = room.overnight ? 12 : 8 + (slot % perDay) * 2;
        NewBooking b;
        b.venue = room.venue;
        b.room = room.id;
        b.start = s.at(day, hour);
        b.end = room.overnight ? b.start.addDays(1) : b.start.addSecs(2 * 3600);
        b.guests = 1 + (i * 7) % 12;
        b.total = room.price;
        // 13 has no common factor with 100, so a hundred bookings in a row hit each value once: 3
        // closed times, 7 from channels, 15 entered by the owner and 75 by customers, well mixed.
        // For example i = 1 gives 13, an owner's booking, and i = 2 gives 26, a customer's.
        const int kind = (i * 13) % 100;
        if (kind < 3) {
            // The owner closed the room for a while.
            b.source = QStringLiteral("owner");
            b.block = true;
            b.guests = 0;
            b.total = 0;
        } else if (kind < 10) {
            b.source = QStringLiteral("external");
            b.channel = QString::fromLatin1(channels[i % 3]);
        } else if (kind < 25) {
            const auto [first, last] = person(i);
            b.source = QStringLiteral("owner");
            b.manual = {{QStringLiteral("firstName"), first},
                        {QStringLiteral("lastName"), last},
                        {QStringLiteral("phone"), phone(i + 400)}};
        } else {
            b.customer = customers[i % customers.size()];
        }
        // Two of five bookings get one to three dishes where the venue has a menu. On the demo
        // data i = 6 is r-bahor-t2 at 120000: 6 % 3 is 0, so one dish, number 1 of the menu at
        // 38000, three times, which gives 120000 + 114000 = 234000.
        if (!b.block && !room.menu.isEmpty() && i % 5 < 2) {
            for (int k = 0; k <= i % 3; ++k) {
                const Menu& dish = room.menu[(i + k) % room.menu.size()];
                b.items.append(item(dish.id, dish.name, 1 + (i + k) % 4, dish.unit, dish.price));
                // The quantity expression must stay the same as in the line above, or the total no
                // longer matches the stored items.
                b.total += dish.price * (1 + (i + k) % 4);
            }
        }
        // True when a person stands behind the booking, either a platform customer or a guest
        // entered by the owner. Only these can be awaited, cancelled, absent or completed below.
        const bool guest = !b.block && b.source != QLatin1String("external");
        if (slot < future) {
            if (guest && b.source == QLatin1String("customer") && i % 4 == 0) {
                b.status = QStringLiteral("pending");
                // A request must be answered before the visit begins, hence the smaller of the
                // two. With starts at least ten days ahead, it is the two days that apply.
                b.deadline = std::min(b.start, s.now.addDays(2));
            }
        } else if (!guest) {
            // Closed times and channel bookings stay as they were entered.
        } else {
            // The remainder spreads the outcomes of past bookings: 0 to 2 cancelled, 3 and 4
            // rejected, 5 absent, 6 completed by hand, and the rest completed automatically. The
            // absent case keeps the status "confirmed", as in the fixed demo set.
            switch (i % 20) {
            case 0:
            case 1:
            case 2:
                b.status = QStringLiteral("cancelled");
                b.cancelledAt = b.start.addDays(-1);
                break;
            case 3:
            case 4:
                b.status = QStringLiteral("rejected");
                break;
            case 5:
                b.noShow = b.start.addSecs(3600);
                break;
            case 6:
                b.status = QStringLiteral("completed");
                b.checkedIn = b.start;
                b.checkedOut = b.end;
                // Completed by hand means at the check-out itself, whereas the automatic case
                // below waits six hours after the end, as visit() does. Past bookings end at least
                // a day before today, so both times have already gone by.
                b.completedAt = b.end;
                b.completionMethod = QStringLiteral("manual");
                break;
            default:
                b.status = QStringLiteral("completed");
                b.completedAt = b.end.addSecs(6 * 3600);
                b.completionMethod = QStringLiteral("automatic");
            }
        }
        s.book(b);
    }
    // Must come after the whole loop, as it makes the generated bookings permanent together.
    tx.commit();
}
