#include "storage.h"

#include "api_types.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

namespace {

// Run from top to bottom at each open, one statement per entry. An index or trigger must come
// after its table, but REFERENCES may name a later one, as staff_roles does with venues, because
// SQLite looks for the parent only when rows are written. IF NOT EXISTS leaves an existing table
// as it is, so a column added here reaches old databases only through an extra step in
// createSchema(). SQLite uses a partial index only if the query's own conditions imply the index's
// WHERE. A booking whose id changes from b1 to b2 logs both ids in booking_changes.
const char* const kSchema[] = {
    // Owners; `activated` is false until the first set-up by phone has chosen a login.
    R"(CREATE TABLE IF NOT EXISTS owners (
        id INTEGER PRIMARY KEY,
        login TEXT UNIQUE,
        password_hash TEXT,
        name TEXT NOT NULL,
        public_id TEXT NOT NULL UNIQUE,
        phone TEXT NOT NULL UNIQUE,
        two_factor INTEGER NOT NULL DEFAULT 0,
        telegram_linked INTEGER NOT NULL DEFAULT 0,
        booking_alerts INTEGER NOT NULL DEFAULT 1,
        venue_alerts INTEGER NOT NULL DEFAULT 1,
        telegram_booking INTEGER NOT NULL DEFAULT 0,
        demo INTEGER NOT NULL DEFAULT 0,
        activated INTEGER NOT NULL DEFAULT 1))",
    // Staff accounts belong to one owner; `temporary_until` is set while the
    // password is a temporary one issued by the owner.
    R"(CREATE TABLE IF NOT EXISTS staff (
        id INTEGER PRIMARY KEY,
        owner_id INTEGER NOT NULL REFERENCES owners(id),
        login TEXT NOT NULL UNIQUE,
        password_hash TEXT NOT NULL,
        name TEXT NOT NULL,
        phone TEXT NOT NULL DEFAULT '',
        two_factor INTEGER NOT NULL DEFAULT 0,
        temporary_until TEXT))",
    R"(CREATE TABLE IF NOT EXISTS staff_roles (
        staff_id INTEGER NOT NULL REFERENCES staff(id),
        venue_id TEXT NOT NULL REFERENCES venues(id),
        role TEXT NOT NULL,
        PRIMARY KEY (staff_id, venue_id)))",
    // Bearer tokens are kept only as their SHA-256. scope "password" allows
    // nothing but the change of a temporary password and sign-out.
    R"(CREATE TABLE IF NOT EXISTS sessions (
        token_hash TEXT PRIMARY KEY,
        actor_type TEXT NOT NULL,
        owner_id INTEGER,
        staff_id INTEGER,
        scope TEXT NOT NULL,
        created_at TEXT NOT NULL,
        expires_at TEXT NOT NULL,
        revoked INTEGER NOT NULL DEFAULT 0))",
    // A password check that still needs a code (two-step protection).
    R"(CREATE TABLE IF NOT EXISTS login_checks (
        id TEXT PRIMARY KEY,
        actor_type TEXT NOT NULL,
        owner_id INTEGER,
        staff_id INTEGER,
        expires_at TEXT NOT NULL,
        used INTEGER NOT NULL DEFAULT 0))",
    // Issued one-time codes: purpose login, setup, recovery or phone.
    R"(CREATE TABLE IF NOT EXISTS challenges (
        id TEXT PRIMARY KEY,
        purpose TEXT NOT NULL,
        actor_type TEXT NOT NULL DEFAULT 'owner',
        owner_id INTEGER,
        staff_id INTEGER,
        login_check TEXT,
        method TEXT NOT NULL,
        phone TEXT NOT NULL DEFAULT '',
        code_hash TEXT NOT NULL,
        poll_hash TEXT,
        bot_hash TEXT,
        bot_confirmed INTEGER NOT NULL DEFAULT 0,
        attempts_left INTEGER NOT NULL,
        expires_at TEXT NOT NULL,
        used INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS login_failures (
        login_key TEXT PRIMARY KEY,
        failures INTEGER NOT NULL,
        locked_until TEXT))",
    R"(CREATE TABLE IF NOT EXISTS categories (
        id TEXT PRIMARY KEY,
        name TEXT NOT NULL,
        management_type TEXT NOT NULL,
        position INTEGER NOT NULL))",
    // Profile fields that only some screens read live in `details` (JSON).
    R"(CREATE TABLE IF NOT EXISTS venues (
        id TEXT PRIMARY KEY,
        owner_id INTEGER NOT NULL REFERENCES owners(id),
        position INTEGER NOT NULL,
        public_id TEXT NOT NULL UNIQUE,
        name TEXT NOT NULL,
        management_type TEXT NOT NULL,
        type TEXT NOT NULL,
        category_id TEXT,
        area TEXT NOT NULL DEFAULT '',
        archived INTEGER NOT NULL DEFAULT 0,
        draft INTEGER NOT NULL DEFAULT 0,
        demo INTEGER NOT NULL DEFAULT 0,
        details TEXT NOT NULL DEFAULT '{}'))",
    R"(CREATE TABLE IF NOT EXISTS rooms (
        id TEXT PRIMARY KEY,
        venue_id TEXT NOT NULL REFERENCES venues(id),
        position INTEGER NOT NULL,
        name TEXT NOT NULL,
        kind TEXT NOT NULL DEFAULT '',
        capacity INTEGER NOT NULL DEFAULT 1,
        price INTEGER NOT NULL DEFAULT 0,
        unavailable INTEGER NOT NULL DEFAULT 0,
        details TEXT NOT NULL DEFAULT '{}'))",
    R"(CREATE TABLE IF NOT EXISTS menu_items (
        id TEXT PRIMARY KEY,
        venue_id TEXT NOT NULL REFERENCES venues(id),
        position INTEGER NOT NULL,
        name TEXT NOT NULL,
        price INTEGER NOT NULL DEFAULT 0,
        unit TEXT NOT NULL DEFAULT 'porsiya',
        details TEXT NOT NULL DEFAULT '{}'))",
    // Photos of rooms and dishes as JPEG bytes, served at "/media/<id>.jpg".
    R"(CREATE TABLE IF NOT EXISTS photos (
        id TEXT PRIMARY KEY,
        data BLOB NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS customers (
        id INTEGER PRIMARY KEY,
        name TEXT NOT NULL,
        phone TEXT NOT NULL UNIQUE))",
    R"(CREATE TABLE IF NOT EXISTS bookings (
        id TEXT PRIMARY KEY,
        venue_id TEXT NOT NULL REFERENCES venues(id),
        room_id TEXT NOT NULL,
        room_ids TEXT NOT NULL DEFAULT '[]',
        group_name TEXT NOT NULL DEFAULT '',
        status TEXT NOT NULL,
        source TEXT NOT NULL,
        external_channel TEXT NOT NULL DEFAULT '',
        calendar_block INTEGER NOT NULL DEFAULT 0,
        start_at TEXT NOT NULL,
        end_at TEXT NOT NULL,
        guests INTEGER NOT NULL DEFAULT 0,
        items TEXT NOT NULL DEFAULT '[]',
        note TEXT NOT NULL DEFAULT '',
        operations_note TEXT NOT NULL DEFAULT '',
        total INTEGER NOT NULL DEFAULT 0,
        final_total INTEGER,
        manual TEXT NOT NULL DEFAULT '{}',
        deposit TEXT NOT NULL DEFAULT '{}',
        customer_id INTEGER REFERENCES customers(id),
        checked_in_at TEXT,
        checked_out_at TEXT,
        no_show_at TEXT,
        confirmation_deadline TEXT,
        completed_at TEXT,
        completion_method TEXT NOT NULL DEFAULT '',
        cancelled_at TEXT,
        rejection_reason TEXT NOT NULL DEFAULT '',
        extended_at TEXT,
        extension_amount INTEGER,
        preparation TEXT NOT NULL DEFAULT '[]',
        preparation_review TEXT,
        request_id TEXT UNIQUE,
        created_at TEXT NOT NULL))",
    "CREATE INDEX IF NOT EXISTS bookings_venue ON bookings(venue_id, start_at)",
    "CREATE INDEX IF NOT EXISTS bookings_customer ON bookings(customer_id)",
    // What every request settles (pending bookings past their confirmation
    // deadline, confirmed ones long over) and every dashboard counts (a venue's
    // recent confirmation time-outs) is found without reading every booking.
    "CREATE INDEX IF NOT EXISTS bookings_deadline ON bookings(confirmation_deadline) "
    "WHERE status = 'pending'",
    "CREATE INDEX IF NOT EXISTS bookings_ending ON bookings(end_at) WHERE status = 'confirmed' "
    "AND calendar_block = 0 AND source <> 'external'",
    "CREATE INDEX IF NOT EXISTS bookings_timeouts ON bookings(venue_id, confirmation_deadline) "
    "WHERE rejection_reason = 'confirmation_timeout'",
    // Which bookings were written, in order: the dashboard reads again only these.
    R"(CREATE TABLE IF NOT EXISTS booking_changes (
        seq INTEGER PRIMARY KEY AUTOINCREMENT,
        booking_id TEXT NOT NULL))",
    R"(CREATE TRIGGER IF NOT EXISTS booking_inserted AFTER INSERT ON bookings BEGIN
        INSERT INTO booking_changes (booking_id) VALUES (new.id); END)",
    R"(CREATE TRIGGER IF NOT EXISTS booking_updated AFTER UPDATE ON bookings BEGIN
        INSERT INTO booking_changes (booking_id) VALUES (old.id);
        INSERT INTO booking_changes (booking_id) SELECT new.id WHERE new.id IS NOT old.id; END)",
    R"(CREATE TRIGGER IF NOT EXISTS booking_deleted AFTER DELETE ON bookings BEGIN
        INSERT INTO booking_changes (booking_id) VALUES (old.id); END)",
    R"(CREATE TRIGGER IF NOT EXISTS booking_customer_updated AFTER UPDATE ON customers BEGIN
        INSERT INTO booking_changes (booking_id)
            SELECT id FROM bookings WHERE customer_id IN (old.id, new.id); END)",
    R"(CREATE TABLE IF NOT EXISTS wallet_movements (
        id INTEGER PRIMARY KEY,
        owner_id INTEGER NOT NULL REFERENCES owners(id),
        action TEXT NOT NULL,
        at TEXT NOT NULL,
        ref TEXT NOT NULL DEFAULT '',
        amount INTEGER NOT NULL,
        venue_id TEXT))",
    // Advertising bought, one row per client request id (a repeat charges nothing).
    R"(CREATE TABLE IF NOT EXISTS ad_purchases (
        request_id TEXT NOT NULL,
        owner_id INTEGER NOT NULL,
        venue_id TEXT NOT NULL,
        plan TEXT NOT NULL,
        price INTEGER NOT NULL,
        days INTEGER NOT NULL,
        ends TEXT NOT NULL,
        at TEXT NOT NULL,
        PRIMARY KEY (owner_id, request_id)))",
    // Venues registered by the owners, one per client request id.
    R"(CREATE TABLE IF NOT EXISTS venue_requests (
        request_id TEXT NOT NULL,
        owner_id INTEGER NOT NULL,
        venue_id TEXT NOT NULL,
        PRIMARY KEY (owner_id, request_id)))",
    // Who did what to which object; read by the personnel screen's audit log.
    R"(CREATE TABLE IF NOT EXISTS audit (
        id INTEGER PRIMARY KEY,
        owner_id INTEGER NOT NULL,
        venue_id TEXT,
        actor_type TEXT NOT NULL,
        actor_id INTEGER,
        actor_name TEXT NOT NULL,
        action TEXT NOT NULL,
        object_type TEXT NOT NULL,
        object_id TEXT NOT NULL,
        details TEXT NOT NULL DEFAULT '{}',
        at TEXT NOT NULL))",
};

} // namespace

// The name is empty if open() was never called, and then there is nothing to remove. A failed
// open() has already set it, so its connection is cleaned up here too.
Storage::~Storage() {
    if (!m_connection.isEmpty()) {
        {
            // The inner scope destroys this handle before removeDatabase(), since Qt warns about a
            // connection that is still in use when it is removed. Queries returned by run() should
            // be gone by then for the same reason.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool Storage::open(const QString& path, QString* error) {
    // Qt keeps connections in a process-wide list by name, and adding a name again replaces the
    // earlier connection. A fresh UUID lets several Storage objects exist side by side.
    m_connection = QStringLiteral("demo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    try {
        // SQLite applies this setting per connection and ignores it inside a transaction, so it is
        // set at each open, before other work. Without it the REFERENCES clauses would normally
        // not be enforced.
        run(QStringLiteral("PRAGMA foreign_keys = ON"));
        // With a write-ahead log, readers on other connections can go on while one connection
        // writes. SQLite keeps recent changes in an extra file beside the database, so copying
        // only the main file of an open database may miss them.
        run(QStringLiteral("PRAGMA journal_mode = WAL"));
        // Errors thrown by run() become a plain false here. The caller gets the general message,
        // while the driver's own text goes to the log.
        createSchema();
    } catch (const ApiFailure& f) {
        *error = f.message();
        return false;
    }
    return true;
}

// Can be repeated on a filled database: existing tables are left alone, and the column below is
// added only where it is missing.
void Storage::createSchema() {
    for (const char* statement : kSchema) {
        run(QString::fromUtf8(statement));
    }
    // Databases made before movements named their venue get the column.
    bool venueColumn = false;
    // table_info gives one row per column, with the column's name at index 1. A new database
    // already has venue_id from the schema, so only older ones reach the ALTER, and their existing
    // rows get NULL.
    QSqlQuery columns = run(QStringLiteral("PRAGMA table_info(wallet_movements)"));
    while (columns.next()) {
        venueColumn = venueColumn || columns.value(1).toString() == QLatin1String("venue_id");
    }
    if (!venueColumn) {
        run(QStringLiteral("ALTER TABLE wallet_movements ADD COLUMN venue_id TEXT"));
    }
}

// Values are bound by position: the first one goes to the first "?", and so on. The SQL must be a
// single statement, because the SQLite driver does not execute several at once; a trigger with its
// inner semicolons counts as one.
QSqlQuery Storage::run(const QString& sql, const QVariantList& values) {
    // The false keeps Qt from opening a closed connection by itself, so using the store before
    // open() ends in the exception below.
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // SQLite compiles the statement here, so an unknown table or column already fails at this
    // point and not in exec().
    if (!q.prepare(sql)) {
        qWarning("storage: cannot prepare: %s", qPrintable(q.lastError().text()));
        throw ApiFailure(500, QStringLiteral("Ichki xatolik. Qayta urinib ko‘ring."),
                         QStringLiteral("STORAGE"));
    }
    for (const QVariant& v : values) {
        // An invalid QVariant binds NULL; a text that happens to be a null
        // QString is still a text.
        if (v.metaType() == QMetaType::fromType<QString>() && v.toString().isNull()) {
            q.addBindValue(QStringLiteral(""));
        } else {
            q.addBindValue(v);
        }
    }
    if (!q.exec()) {
        const QString text = q.lastError().text();
        // SQLite words such an error as "UNIQUE constraint failed: owners.login", and the same
        // goes for a repeated text primary key. It becomes a 409 and is not logged. Other broken
        // constraints, such as a foreign key or NOT NULL, fall through to the 500. A caller that
        // needs a more precise reply has to look for the duplicate first.
        if (text.contains(QLatin1String("UNIQUE"))) {
            throw ApiFailure(409, QStringLiteral("Bu qiymat allaqachon band."),
                             QStringLiteral("DUPLICATE"));
        }
        qWarning("storage: statement failed: %s", qPrintable(text));
        throw ApiFailure(500, QStringLiteral("Ichki xatolik. Qayta urinib ko‘ring."),
                         QStringLiteral("STORAGE"));
    }
    return q;
}

// A missing row and a NULL both convert to 0 or to empty text, so callers that convert at once
// cannot tell them apart. publish() in the stay deals uses this: no room gives an empty id.
QVariant Storage::scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery q = run(sql, values);
    if (q.next()) {
        return q.value(0);
    }
    return {};
}

// SQLite does not nest transactions on one connection, so a second begin() must wait until the
// first has been committed or rolled back.
void Storage::begin() {
    QSqlDatabase::database(m_connection, false).transaction();
}

// Transaction gets here only through an explicit commit(). Leaving its scope without that call,
// even by a normal return, rolls everything back.
void Storage::commit() {
    QSqlDatabase::database(m_connection, false).commit();
}

// Undoes every change made on this connection since begin(), including the booking_changes rows
// written by the triggers.
void Storage::rollback() {
    QSqlDatabase::database(m_connection, false).rollback();
}

// Judged by the owners alone: a database with rows only in other tables still counts as empty.
bool Storage::isEmpty() {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM owners")).toLongLong() == 0;
}

// Needed because run() stores an empty QString as '' and not as NULL. The invalid QVariant
// returned here has no string type, so run() binds it unchanged and the column gets NULL.
QVariant nullable(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}
