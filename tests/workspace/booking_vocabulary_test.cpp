/*
 * Checks the functions that turn a booking record into what is shown for it: status text, action
 * names, colours, dishes, total, room and the status changes on offer. Apart from
 * rowColorOverThemeSurface, the tests are tables: a slot ending in _data declares columns and adds
 * rows, and the slot with the same name minus that ending runs once per row. Column names and
 * types must match those in QFETCH. Bookings are written as JSON text and parsed by a small
 * helper, and texts pass through a translation that leaves a visible mark, so a row also shows
 * which parts were translated.
 */
#include "workspace/booking_vocabulary.h"

#include "core/formatting.h"
#include "core/management_theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Text that does not parse gives an empty object without any error, so a typing slip in a row acts
// like a booking with no fields.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A translation that shows which texts went through it.
QString bracket(const QString& text) {
    // An empty text comes back as "[]", so a translated empty text can be told from one that never
    // went through translation.
    return u'[' + text + u']';
}

const Translate kIdentity = [](const QString& text) { return text; };

// Holds a Tashkent wall clock in a UTC-typed value, so the machine's own time zone plays no part.
// The value is five hours ahead of the real UTC instant and must be converted before it is
// compared with a UTC time.
QDateTime tashkent(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

} // namespace

// Many slots carry the name of the free function they test. Inside the class the plain name finds
// the slot, so those calls need the leading "::".
class BookingVocabularyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusLabel_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QString>("label");
        QTest::newRow("pending") << json(R"({"status":"pending"})") << "[Kutilmoqda]";
        QTest::newRow("confirmed") << json(R"({"status":"confirmed"})") << "[Tasdiqlangan]";
        QTest::newRow("completed") << json(R"({"status":"completed"})") << "[Yakunlangan]";
        QTest::newRow("cancelled") << json(R"({"status":"cancelled"})") << "[Bekor qilingan]";
        QTest::newRow("rejected") << json(R"({"status":"rejected"})") << "[Rad etilgan]";
        // An unknown status is shown as it stands, but still goes through translation like the
        // known ones.
        QTest::newRow("unknown status as its own text")
            << json(R"({"status":"archived"})") << "[archived]";
        QTest::newRow("no status") << json(R"({})") << "[]";
        // External origin replaces the status text. Only the part before the separator is
        // translated; the channel is data and stays as received.
        QTest::newRow("external, channel untranslated")
            << json(R"({"status":"confirmed","source":"external","externalChannel":"Booking.com"})")
            << "[Tashqi bandlik] · Booking.com";
        // External origin is decided first: neither the cancelled status nor the no-show mark
        // changes the label.
        QTest::newRow("cancelled external still external")
            << json(R"({"status":"cancelled","source":"external","externalChannel":"Airbnb",
                       "noShowAt":"2025-01-01T00:00:00Z"})")
            << "[Tashqi bandlik] · Airbnb";
        // A missing channel reads as empty text, and the separator with its trailing space stays.
        QTest::newRow("external without channel")
            << json(R"({"status":"confirmed","source":"external"})") << "[Tashqi bandlik] · ";
        QTest::newRow("open closed time")
            << json(R"({"status":"confirmed","calendarBlock":true})") << "[Kalendar yopiq]";
        // The closed-time label gives way once the block is cancelled; the plain status text is
        // used then.
        QTest::newRow("reopened closed time")
            << json(R"({"status":"cancelled","calendarBlock":true})") << "[Bekor qilingan]";
        // Only a JSON true marks a closed time. The text "true" is ignored and the status decides.
        QTest::newRow("block flag as text is no block")
            << json(R"({"status":"confirmed","calendarBlock":"true"})") << "[Tasdiqlangan]";
        // Here both marks are set, which fixes their order: closed time is looked at before
        // no-show.
        QTest::newRow("block before no-show")
            << json(R"({"status":"confirmed","calendarBlock":true,"noShowAt":"x"})")
            << "[Kalendar yopiq]";
        QTest::newRow("no-show on confirmed")
            << json(R"({"status":"confirmed","noShowAt":"2025-03-05T04:05:00Z"})") << "[Kelmadi]";
        // The mark only has to be present. Its text is not read as a date, and it outranks a
        // cancelled status.
        QTest::newRow("no-show on cancelled")
            << json(R"({"status":"cancelled","noShowAt":"any text"})") << "[Kelmadi]";
        // A null counts as no mark, so the label falls back to the status.
        QTest::newRow("no-show null is unset")
            << json(R"({"status":"confirmed","noShowAt":null})") << "[Tasdiqlangan]";
        // Both special cases apply to this booking, and no-show wins over the automatic rejection.
        QTest::newRow("no-show before timeout")
            << json(
                   R"({"status":"rejected","noShowAt":"x","rejectionReason":"confirmation_timeout"})")
            << "[Kelmadi]";
        QTest::newRow("timeout")
            << json(R"({"status":"rejected","rejectionReason":"confirmation_timeout"})")
            << "[Avtomatik rad etildi]";
        // Only the reason confirmation_timeout changes the label; any other reason leaves the
        // plain rejected text.
        QTest::newRow("other rejection reason")
            << json(R"({"status":"rejected","rejectionReason":"venue"})") << "[Rad etilgan]";
    }
    void statusLabel() {
        QFETCH(QJsonObject, booking);
        QFETCH(QString, label);
        QCOMPARE(::statusLabel(booking, bracket), label);
    }

    void statusActionLabel_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("label");
        QTest::newRow("confirmed") << "confirmed"
                                   << "Tasdiqlash";
        QTest::newRow("completed") << "completed"
                                   << "Yakunlash";
        QTest::newRow("cancelled") << "cancelled"
                                   << "Bekor qilish";
        QTest::newRow("rejected") << "rejected"
                                  << "Rad etish";
        QTest::newRow("reschedule") << "reschedule" << QString::fromUtf8("Vaqtini ko\u2018chirish");
        // An empty label stands for a target that is not an action. Pending is a real status but
        // can't be chosen as a next step.
        QTest::newRow("pending is never offered") << "pending"
                                                  << "";
        QTest::newRow("unknown") << "archived"
                                 << "";
    }
    void statusActionLabel() {
        QFETCH(QString, target);
        QFETCH(QString, label);
        QCOMPARE(::statusActionLabel(target), label);
        // Ties the two functions together: a target accepted by one without a label in the other,
        // or the reverse, fails here.
        QCOMPARE(isStatusActionTarget(target), !label.isEmpty());
    }

    void bookingColor_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("color"); // "" for none
        QTest::newRow("pending standard") << "pending"
                                          << "standard"
                                          << "#fff2d2";
        // Gray shares the light shades with standard; only dark has its own set.
        QTest::newRow("pending gray") << "pending"
                                      << "gray"
                                      << "#fff2d2";
        QTest::newRow("pending dark") << "pending"
                                      << "dark"
                                      << "#4d3b22";
        QTest::newRow("confirmed light") << "confirmed"
                                         << "standard"
                                         << "#e9f7d5";
        QTest::newRow("confirmed dark") << "confirmed"
                                        << "dark"
                                        << "#2f4429";
        QTest::newRow("completed light") << "completed"
                                         << "standard"
                                         << "#e1f3f7";
        QTest::newRow("completed dark") << "completed"
                                        << "dark"
                                        << "#24434b";
        QTest::newRow("cancelled light") << "cancelled"
                                         << "gray"
                                         << "#ffe4e1";
        QTest::newRow("cancelled dark") << "cancelled"
                                        << "dark"
                                        << "#512a2a";
        QTest::newRow("rejected light") << "rejected"
                                        << "standard"
                                        << "#fde1e8";
        QTest::newRow("rejected dark") << "rejected"
                                       << "dark"
                                       << "#46262f";
        // An unknown status gives no colour at all, in either appearance, rather than a default
        // shade.
        QTest::newRow("unknown status") << "archived"
                                        << "standard"
                                        << "";
        QTest::newRow("unknown status dark") << "archived"
                                             << "dark"
                                             << "";
        QTest::newRow("empty status") << ""
                                      << "standard"
                                      << "";
        // Any appearance name other than dark is treated as light, including one that is not
        // known.
        QTest::newRow("unknown appearance is light") << "pending"
                                                     << "sepia"
                                                     << "#fff2d2";
    }
    void bookingColor() {
        QFETCH(QString, status);
        QFETCH(QString, appearance);
        QFETCH(QString, color);
        const std::optional<QColor> shade = ::bookingColor(status, appearance);
        QCOMPARE(shade.has_value(), !color.isEmpty());
        if (shade) {
            QCOMPARE(shade->name(), color);
            // QColor::name() leaves out the alpha channel, so a see-through shade would pass the
            // comparison above; opacity needs its own check.
            QCOMPARE(shade->alpha(), 255);
        }
    }

    void noShowRowColor_data() {
        QTest::addColumn<QColor>("surface");
        QTest::addColumn<QColor>("row");
        // 0.2 × red + 0.8 × surface, channel by channel, rounded.
        QTest::newRow("white") << QColor(255, 255, 255) << QColor(253, 217, 215);
        // Black adds nothing, so this row is the red's fifth alone: 49, 13, 11. White adds 0.8 ×
        // 255 = 204 to each channel, giving 253, 217, 215.
        QTest::newRow("black") << QColor(0, 0, 0) << QColor(49, 13, 11);
        // Shows that the sum is rounded once, not each part. Green is 0.8 × 19 = 15.2 plus the
        // red's share; rounding the parts first would give 15 + 13 = 28 instead of 29.
        QTest::newRow("dark surface") << QColor(0x14, 0x13, 0x18) << QColor(65, 29, 30);
    }
    void noShowRowColor() {
        QFETCH(QColor, surface);
        QFETCH(QColor, row);
        QCOMPARE(::noShowRowColor(surface), row);
    }

    void bookingRowColor_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("color");
        const QColor white(255, 255, 255);
        QTest::newRow("status colour") << json(R"({"status":"confirmed"})") << "standard"
                                       << "#e9f7d5";
        QTest::newRow("status colour dark") << json(R"({"status":"confirmed"})") << "dark"
                                            << "#2f4429";
        // #fdd9d7 is 253, 217, 215, the same result noShowRowColor gives over a white surface.
        QTest::newRow("no-show red over surface")
            << json(R"({"status":"confirmed","noShowAt":"2025-03-05T04:05:00Z"})") << "standard"
            << "#fdd9d7";
        // The no-show mark is looked at before the status, so a status without a shade still gets
        // a row colour. An empty text counts as a set mark.
        QTest::newRow("no-show on an unknown status is still red")
            << json(R"({"status":"archived","noShowAt":""})") << "standard"
            << "#fdd9d7";
        QTest::newRow("unknown status without mark")
            << json(R"({"status":"archived"})") << "standard"
            << "";
    }
    void bookingRowColor() {
        QFETCH(QJsonObject, booking);
        QFETCH(QString, appearance);
        QFETCH(QString, color);
        // White is passed as the surface so that the expected red does not depend on a theme;
        // rowColorOverThemeSurface leaves this argument out.
        const std::optional<QColor> row = ::bookingRowColor(booking, appearance, Qt::white);
        QCOMPARE(row.has_value(), !color.isEmpty());
        if (row) {
            QCOMPARE(row->name(), color);
        }
    }

    void rowColorOverThemeSurface() {
        const QJsonObject noShow = json(R"({"status":"pending","noShowAt":"x"})");
        // Without a surface argument the function must take it from the theme named by the
        // appearance, so both sides agree for all three names.
        for (const char* name : {"standard", "gray", "dark"}) {
            const QColor surface = managementTheme(QString::fromLatin1(name)).colors.surface;
            QCOMPARE(::bookingRowColor(noShow, QString::fromLatin1(name)),
                     std::optional<QColor>(::noShowRowColor(surface)));
        }
        // Guards against mixing the dark row over a light surface, which would leave it as bright
        // as the standard one.
        QVERIFY(::bookingRowColor(noShow, QStringLiteral("dark"))->lightness() <
                ::bookingRowColor(noShow, QStringLiteral("standard"))->lightness());
    }

    void active_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<bool>("expected");
        QTest::newRow("pending") << json(R"({"status":"pending"})") << true;
        QTest::newRow("confirmed") << json(R"({"status":"confirmed"})") << true;
        QTest::newRow("completed") << json(R"({"status":"completed"})") << true;
        // A no-show still counts as active: only the status is asked, not the mark.
        QTest::newRow("no-show confirmed counts")
            << json(R"({"status":"confirmed","noShowAt":"x"})") << true;
        QTest::newRow("cancelled") << json(R"({"status":"cancelled"})") << false;
        QTest::newRow("rejected") << json(R"({"status":"rejected"})") << false;
        // Only cancelled and rejected make a booking inactive. An unknown or missing status stays
        // active, so such a booking is not silently dropped from counts.
        QTest::newRow("unknown") << json(R"({"status":"archived"})") << true;
        QTest::newRow("missing") << json(R"({})") << true;
    }
    void active() {
        QFETCH(QJsonObject, booking);
        QFETCH(bool, expected);
        QCOMPARE(::active(booking), expected);
    }

    void foodSummary_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QString>("summary");
        QTest::newRow("no items") << json(R"({})") << "";
        QTest::newRow("empty list") << json(R"({"items":[]})") << "";
        // A value of the wrong type is read as an empty list and gives an empty summary.
        QTest::newRow("items not a list") << json(R"({"items":"osh"})") << "";
        // A quantity may arrive as a number or as text, and both print alike.
        QTest::newRow("two items")
            << json(R"({"items":[{"name":"Osh","quantity":2},{"name":"Choy","quantity":"1"}]})")
            << QString::fromUtf8("Osh \u00d7 2, Choy \u00d7 1");
        // The first item has no quantity and gives "Non × ", the second no name and gives " × 3";
        // joined by a comma and space they leave two spaces in a row. The bare 5 is no object and
        // adds nothing.
        QTest::newRow("missing fields read as empty")
            << json(R"({"items":[{"name":"Non"},{"quantity":3},5]})")
            << QString::fromUtf8("Non \u00d7 ,  \u00d7 3");
        QTest::newRow("fractional quantity")
            << json(R"({"items":[{"name":"Kabob","quantity":1.5}]})")
            << QString::fromUtf8("Kabob \u00d7 1.5");
    }
    void foodSummary() {
        QFETCH(QJsonObject, booking);
        QFETCH(QString, summary);
        QCOMPARE(::foodSummary(booking), summary);
    }

    void totals_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<double>("total");
        QTest::newRow("final total wins") << json(R"({"total":5000,"finalTotal":4500})") << 4500.0;
        // A final total of 0 is a real amount and must not fall back to total; a test for non-zero
        // instead of presence would give 5000 here.
        QTest::newRow("final total zero") << json(R"({"total":5000,"finalTotal":0})") << 0.0;
        // Null means no final total has been set, so total is used.
        QTest::newRow("final total null") << json(R"({"total":5000,"finalTotal":null})") << 5000.0;
        // An amount sent as text is read as a number.
        QTest::newRow("total only") << json(R"({"total":"7000"})") << 7000.0;
        QTest::newRow("nothing") << json(R"({})") << 0.0;
    }
    void totals() {
        QFETCH(QJsonObject, booking);
        QFETCH(double, total);
        QCOMPARE(bookingTotal(booking), total);
    }

    void roomText_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QString>("text");
        // A dacha is let as a whole, so the room name is ignored and a fixed, translated text is
        // used.
        QTest::newRow("dacha") << "dacha" << json(R"({"roomName":"Hovli"})") << "[Butun dacha]";
        // The room name is the venue's own data, so it appears without the brackets of a
        // translation.
        QTest::newRow("choyxona") << "choyxona" << json(R"({"roomName":"Tapchan 3"})")
                                  << "Tapchan 3";
        // The result is empty and not "[]", so the missing name did not go through translation
        // either.
        QTest::newRow("missing room") << "resort" << json(R"({})") << "";
    }
    void roomText() {
        QFETCH(QString, scope);
        QFETCH(QJsonObject, booking);
        QFETCH(QString, text);
        QCOMPARE(::roomText(booking, scope, bracket), text);
    }

    void statusTargets_data() {
        QTest::addColumn<QJsonObject>("booking");
        QTest::addColumn<QStringList>("targets");
        // The order received is the order shown; nothing is sorted.
        QTest::newRow("service order kept") << json(R"({"nextStatuses":["rejected","confirmed"]})")
                                            << QStringList{"rejected", "confirmed"};
        // Of the four entries only completed is an action. Pending and noshow are not, and the
        // number 7 is not even text.
        QTest::newRow("unknown targets dropped")
            << json(R"({"nextStatuses":["pending","completed",7,"noshow"]})")
            << QStringList{"completed"};
        // The permission flag adds reschedule at the end, after the listed targets.
        QTest::newRow("reschedule granted")
            << json(R"({"nextStatuses":["cancelled"],"canReschedule":true})")
            << QStringList{"cancelled", "reschedule"};
        // Already listed, reschedule keeps its place at the front and the flag adds no second one.
        // The repeated cancelled is also reduced to one.
        QTest::newRow("reschedule listed and granted appears once")
            << json(
                   R"({"nextStatuses":["reschedule","cancelled","cancelled"],"canReschedule":true})")
            << QStringList{"reschedule", "cancelled"};
        QTest::newRow("deadline ahead")
            << json(R"({"nextStatuses":["confirmed"],"canReschedule":true,
                       "confirmationDeadline":"2025-03-10T07:01:00Z"})")
            << QStringList{"confirmed", "reschedule"};
        // A deadline equal to the present moment has already passed. It removes every target,
        // including the reschedule granted by the flag.
        QTest::newRow("deadline now") << json(R"({"nextStatuses":["confirmed"],"canReschedule":true,
                       "confirmationDeadline":"2025-03-10T07:00:00Z"})")
                                      << QStringList{};
        QTest::newRow("deadline passed")
            << json(R"({"nextStatuses":["confirmed","rejected"],"canReschedule":true,
                       "confirmationDeadline":"2025-03-10T06:00:00Z"})")
            << QStringList{};
        // A null deadline is the same as none, so the targets stay.
        QTest::newRow("deadline null")
            << json(R"({"nextStatuses":["confirmed"],"confirmationDeadline":null})")
            << QStringList{"confirmed"};
        // A deadline that can't be read is treated as passed, so no action is offered on a
        // doubtful booking.
        QTest::newRow("unreadable deadline offers nothing")
            << json(R"({"nextStatuses":["confirmed"],"confirmationDeadline":"soon"})")
            << QStringList{};
        QTest::newRow("reschedule flag as text")
            << json(R"({"nextStatuses":[],"canReschedule":"true"})") << QStringList{};
    }
    // The moment is a Tashkent wall clock while the deadlines are UTC. Compared without
    // conversion, 12:00 would lie after the 07:01 of the row "deadline ahead" and that row would
    // lose its targets.
    void statusTargets() {
        QFETCH(QJsonObject, booking);
        QFETCH(QStringList, targets);
        // 12:00 in Tashkent is 07:00 UTC.
        QCOMPARE(::statusTargets(booking, tashkent(2025, 3, 10, 12, 0)), targets);
    }
};

QTEST_GUILESS_MAIN(BookingVocabularyTest)
#include "booking_vocabulary_test.moc"
