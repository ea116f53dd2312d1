/*
 * Turns housekeeping, tariffs and booking channels of a room into request bodies and display
 * texts, and holds the loaded state of the chosen room. The free functions check input, build
 * bodies with a matching key order and read answers. In ResortOperations, fetch loads a snapshot,
 * patch sends a body and returns the answer without storing it, and takeAnswer installs such an
 * answer. Fetches and taken answers both raise m_generation, and a load that finishes under an
 * older number is dropped.
 */
#include "calendar/management_resort_operations.h"

#include "calendar/owner_booking.h"
#include "core/api.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

namespace operations {

namespace {

const QString kSep = QStringLiteral(" · ");

// Reads Latin-1, so it suits plain ASCII keys; texts with other characters use QStringLiteral.
QString key(const char* text) {
    return QString::fromLatin1(text);
}

// A missing or unreadable day gives an invalid QDate, which tariffDraft tests for.
QDate parseDay(const QJsonObject& record, const QString& field) {
    return QDate::fromString(value(record, field).trimmed(), Qt::ISODate);
}

} // namespace

QStringList readinessKeys() {
    return {key("ready"), key("dirty"), key("cleaning"), key("inspection")};
}

QString readinessLabel(const QString& state) {
    if (state == u"ready") {
        return QStringLiteral("Xona tayyor");
    }
    if (state == u"dirty") {
        return QStringLiteral("Tozalash kerak");
    }
    if (state == u"cleaning") {
        return QStringLiteral("Tozalanmoqda");
    }
    if (state == u"inspection") {
        return QStringLiteral("Tekshiruvda");
    }
    return QStringLiteral("Holat belgilanmagan");
}

// A missing or unknown state starts the choice at "ready", although readinessLabel shows such a
// state as not set.
QString housekeepingStart(const QJsonObject& housekeeping) {
    const QJsonValue state = housekeeping.value(key("state"));
    if (state.isString() && readinessKeys().contains(state.toString())) {
        return state.toString();
    }
    return key("ready");
}

QJsonObject housekeepingBody(const QString& state, const QJsonObject& housekeeping) {
    const QJsonValue at = housekeeping.value(key("at"));
    // QJsonObject drops a key whose value is undefined, so a missing "at" is turned into an
    // explicit null to keep "expectedAt" in the body.
    return {{key("action"), key("housekeeping")},
            {key("state"), state},
            {key("expectedAt"), at.isUndefined() ? QJsonValue(QJsonValue::Null) : at}};
}

// QJsonObject sorts its keys and cannot carry an order of its own, so the wanted order travels
// beside the body. A key added to a body belongs in its order list as well.
QStringList housekeepingOrder() {
    return {key("action"), key("state"), key("expectedAt")};
}

TariffDraft tariffDraft(const std::optional<QJsonObject>& previous, const QJsonObject& room,
                        const QDate& today) {
    TariffDraft draft;
    // Each date falls back separately: an unreadable start becomes today, and an unreadable end
    // becomes the start. A previous rate from 10 May with no end opens as 10 May to 10 May.
    draft.from = previous ? parseDay(*previous, key("from")) : QDate();
    if (!draft.from.isValid()) {
        draft.from = today;
    }
    draft.to = previous ? parseDay(*previous, key("to")) : QDate();
    if (!draft.to.isValid()) {
        draft.to = draft.from;
    }
    // The price stays text while it is edited; tariffBody is where it becomes a number.
    draft.price = previous ? value(*previous, key("price")) : value(room, key("price"));
    return draft;
}

void chooseTariffStart(TariffDraft& draft, const QDate& day) {
    draft.from = day;
    // The end moves only when the new start passes it. With 10 to 12 May, choosing 15 gives 15 to
    // 15, and choosing 8 gives 8 to 12.
    if (draft.to < draft.from) {
        draft.to = draft.from;
    }
}

void chooseTariffEnd(TariffDraft& draft, const QDate& day) {
    draft.to = day;
}

QJsonObject tariffBody(const TariffDraft& draft) {
    QJsonValue price(QJsonValue::Null);
    // A reset sends a null price and skips the parsing, so whatever is left in the price field
    // cannot raise an error.
    if (!draft.reset) {
        bool ok = false;
        // Only a whole number passes: " 50000 " is accepted after trimming, while an empty text,
        // "50 000" and "50.5" throw before a request is built.
        const qlonglong whole = draft.price.trimmed().toLongLong(&ok, 10);
        if (!ok) {
            throw ValidationError(QStringLiteral("Narxni tekshiring."));
        }
        price = QJsonValue(whole);
    }
    // The days become midnights in UTC, so the device's own time zone plays no part in them.
    const QTime midnight(0, 0);
    return {{key("action"), key("tariff")},
            {key("from"), operationsDay(QDateTime(draft.from, midnight, Qt::UTC))},
            {key("to"), operationsDay(QDateTime(draft.to, midnight, Qt::UTC))},
            {key("price"), price}};
}

QStringList tariffOrder() {
    return {key("action"), key("from"), key("to"), key("price")};
}

Row rateRow(const QJsonObject& rate, const QString& currency) {
    return {value(rate, key("from")) + QStringLiteral(" – ") + value(rate, key("to")),
            formattedNumber(number(rate, key("price"))) + QLatin1Char(' ') + currency};
}

bool online(const QJsonObject& channel) {
    return channel.value(key("online")) == QJsonValue(true);
}

bool syncFailed(const QJsonObject& channel) {
    // The presence of the key decides, so even a null value counts as a failed sync.
    return channel.contains(key("syncFailedAt"));
}

Row channelRow(const QJsonObject& channel, const Translate& t) {
    QStringList parts{formattedNumber(number(channel, key("count"))), t(QStringLiteral("Band")),
                      dateText(bookingDate(channel, key("updatedAt"))),
                      online(channel) ? t(QStringLiteral("Avtomatik"))
                                      : t(QStringLiteral("Qo‘lda"))};
    // The failure note goes last and replaces nothing: the count and the last update time stay
    // visible.
    if (syncFailed(channel)) {
        parts << t(QStringLiteral("Oxirgi yangilanish amalga oshmadi."));
    }
    return {value(channel, key("name")), parts.join(kSep)};
}

QList<QPair<QString, QString>> platforms() {
    return {{key("airbnb"), key("Airbnb")}, {key("booking"), key("Booking.com")}};
}

QJsonObject connectBody(const QString& provider, const QString& url) {
    // The key itself serves as the name of a provider outside platforms(): "booking" becomes
    // "Booking.com", an unlisted key stays as it is.
    QString name = provider;
    for (const auto& [k, n] : platforms()) {
        if (k == provider) {
            name = n;
        }
    }
    return {{key("action"), key("connect")},
            {key("provider"), provider},
            {key("name"), name},
            {key("url"), url.trimmed()}};
}

QStringList connectOrder() {
    return {key("action"), key("provider"), key("name"), key("url")};
}

QJsonObject importBody(const QString& name, const std::optional<QString>& ics) {
    // No value means no file was read, and this stops before a body exists. An empty text still
    // counts as a file.
    if (!ics) {
        throw ValidationError(QStringLiteral("iCal faylini tanlang"));
    }
    return {{key("action"), key("import")}, {key("name"), name.trimmed()}, {key("ics"), *ics}};
}

QStringList importOrder() {
    return {key("action"), key("name"), key("ics")};
}

QJsonObject channelBody(const QString& action, const QString& name) {
    return {{key("action"), action}, {key("name"), name}};
}

QJsonObject exportBody() {
    return {{key("action"), key("export")}};
}

// Every early return leaves the file name and a notice but no text, so the caller can tell failure
// by the notice.
IcalFile readIcalFile(const QString& path) {
    IcalFile out;
    const QFileInfo info(path);
    out.name = info.fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.notice = file.errorString();
        return out;
    }
    // The size is known before a byte is read; a file that grows meanwhile
    // is caught by reading one byte past the limit.
    if (file.size() > kMaxIcalBytes) {
        out.notice = QStringLiteral("iCal fayl hajmi 1 MB dan oshmasin.");
        return out;
    }
    const QByteArray bytes = file.read(kMaxIcalBytes + 1);
    // Checked before the size, because a failed read can return few or no bytes and would
    // otherwise pass as a short file.
    if (file.error() != QFileDevice::NoError) {
        out.notice = file.errorString();
        return out;
    }
    if (bytes.size() > kMaxIcalBytes) {
        out.notice = QStringLiteral("iCal fayl hajmi 1 MB dan oshmasin.");
        return out;
    }
    // Stateless makes a sequence cut off at the end of the data an error instead of holding it
    // back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is turned into a QString, so the type must be spelled
    // out here; with auto, hasError() would be asked before anything was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        out.notice = QStringLiteral("iCal fayl UTF-8 matn emas.");
        return out;
    }
    // A byte-order mark is not part of the calendar.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    out.text = text;
    return out;
}

QString exportLink(const QString& baseAddress, const QString& token) {
    const QUrl base(baseAddress);
    return base
        .resolved(QUrl(QStringLiteral("/calendar/") + servicePath::encoded(token) +
                       QStringLiteral(".ics")))
        .toString();
}

QStringList conflictLines(const QJsonObject& answer) {
    QStringList lines;
    for (const QJsonObject& conflict : records(answer.value(key("conflicts")))) {
        lines << dateText(bookingDate(conflict, key("start"))) + QStringLiteral(" – ") +
                     dateText(bookingDate(conflict, key("end")));
    }
    return lines;
}

std::optional<QString> exportToken(const QJsonObject& answer) {
    const QJsonValue token = answer.value(key("exportToken"));
    // An empty token counts as none, so no link is built without a name in it.
    if (token.isString() && !token.toString().isEmpty()) {
        return token.toString();
    }
    return std::nullopt;
}

bool mayManageChannels(const OwnerMobile& root, const QJsonObject& venue) {
    // Both rights are needed; either one alone is not enough.
    return root.permit(venue, QStringLiteral("establishment.edit")) &&
           root.permit(venue, QStringLiteral("booking.manage"));
}

} // namespace operations

ResortOperations::ResortOperations(OwnerMobile& root, QObject* parent)
    : QObject(parent), m_root(root) {}

QJsonObject ResortOperations::venue() const {
    const QList<QJsonObject> venues = m_root.venues();
    // Works on the first venue the root lists. Without one, the empty object makes rooms() and
    // chosen() come out empty too.
    return venues.isEmpty() ? QJsonObject() : venues.first();
}

QList<QJsonObject> ResortOperations::rooms() const {
    return records(venue().value(QStringLiteral("rooms")));
}

// The selection holds only while its room is still listed; otherwise the first room is used.
// m_selectedRoomId itself is not cleared, so the choice returns if the room does.
QString ResortOperations::chosen() const {
    const QList<QJsonObject> all = rooms();
    for (const QJsonObject& room : all) {
        if (value(room, QStringLiteral("id")) == m_selectedRoomId && !m_selectedRoomId.isEmpty()) {
            return m_selectedRoomId;
        }
    }
    return all.isEmpty() ? QString() : value(all.first(), QStringLiteral("id"));
}

QJsonObject ResortOperations::chosenRoom() const {
    const QString id = chosen();
    for (const QJsonObject& room : rooms()) {
        if (value(room, QStringLiteral("id")) == id) {
            return room;
        }
    }
    return {};
}

QString ResortOperations::endpoint() const {
    return servicePath::venueRoomOperations(value(venue(), QStringLiteral("id")), chosen());
}

QJsonObject ResortOperations::housekeeping() const {
    return record(m_snapshot.value(QStringLiteral("housekeeping")));
}

QList<QJsonObject> ResortOperations::dateRates() const {
    return records(m_snapshot.value(QStringLiteral("dateRates")));
}

QList<QJsonObject> ResortOperations::channels() const {
    return records(m_snapshot.value(QStringLiteral("channels")));
}

bool ResortOperations::hasExport() const {
    return m_snapshot.value(QStringLiteral("hasExport")) == QJsonValue(true);
}

void ResortOperations::selectRoom(const QString& roomId) {
    m_selectedRoomId = roomId;
    // Dropping the task does not stop the coroutine, and its outcome arrives through changed().
    [[maybe_unused]] auto loading = fetch();
}

QCoro::Task<> ResortOperations::fetch() {
    // Taken before the first wait, so that starting this load already outdates any earlier one,
    // even when there turns out to be no room.
    const quint64 generation = ++m_generation;
    const QString room = chosen();
    m_fetchedFor = room;
    if (room.isEmpty()) {
        m_snapshot = {};
        m_failure.clear();
        m_load = Load::Ready;
        Q_EMIT changed();
        co_return;
    }
    m_load = Load::Pending;
    m_failure.clear();
    Q_EMIT changed();
    // The object may be destroyed during the wait, while these locals live on in the coroutine.
    QPointer<ResortOperations> self(this);
    const QString path = endpoint();
    QJsonObject answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<QJsonObject> loading = m_root.call(path);
        answer = co_await std::move(loading);
    } catch (...) {
        // Kept rather than handled here, so that the check below covers errors too: a late error
        // of a replaced load must not mark the newer one as failed.
        failure = std::current_exception();
    }
    // self is tested first because m_generation is a member. If load 4 is running when another
    // room starts load 5, the answer to 4 finds 5 here and is dropped.
    if (!self || generation != m_generation) {
        co_return;
    }
    if (failure) {
        // m_snapshot is left as it was, so a failed load does not erase what was loaded before.
        m_load = Load::Failed;
        m_failure = failureMessage(failure, api::connectionLost());
    } else {
        m_load = Load::Ready;
        m_snapshot = answer;
    }
    Q_EMIT changed();
}

void ResortOperations::takeAnswer(const QJsonObject& answer) {
    // A load still running would bring an older snapshot.
    ++m_generation;
    // The answer replaces the snapshot as a whole, nothing is merged, so it has to be a full one.
    m_snapshot = answer;
    m_load = Load::Ready;
    m_failure.clear();
    Q_EMIT changed();
}

// Body and order are taken by value because the coroutine can outlast the caller's variables. The
// address is settled when the call starts, so choosing another room meanwhile does not redirect
// it; an error reaches whoever awaits the task.
QCoro::Task<QJsonObject> ResortOperations::patch(QJsonObject body, QStringList order) {
    QCoro::Task<QJsonObject> sending =
        m_root.call(endpoint(), body, QStringLiteral("PATCH"), OwnerMobile::kCallTimeout, order);
    co_return co_await std::move(sending);
}
