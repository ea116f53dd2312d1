/*
 * Turns venue and room records into what the catalog shows and sends: kind choices with their
 * labels, searchable lists, and the room editor's working copies. The free functions work on the
 * values passed in; OwnerCatalog supplies the scope, club flag and venues of the root and
 * delegates to them. An edit runs from roomEditorState, which turns stored values into text,
 * through roomEditorBody, which validates that text and builds the request body, to saveRoom,
 * which sends it. Labels stay untranslated until OwnerCatalog::roomKind passes them to t().
 */
#include "catalog/owner_catalog.h"

#include "catalog/catalog_records.h"
#include "core/api.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/request_index.h"

#include <QJsonValue>

#include <algorithm>

namespace {

const KindOptions& resortKinds() {
    static const KindOptions kinds{{QStringLiteral("room"), QStringLiteral("Xona")},
                                   {QStringLiteral("suite"), QStringLiteral("Lyuks")},
                                   {QStringLiteral("cottage"), QStringLiteral("Kottej")}};
    return kinds;
}
const KindOptions& gamingKinds() {
    static const KindOptions kinds{{QStringLiteral("pc"), QStringLiteral("Kompyuter")},
                                   {QStringLiteral("playstation"), QStringLiteral("PlayStation")}};
    return kinds;
}
const KindOptions& entertainmentKinds() {
    static const KindOptions kinds{{QStringLiteral("paintball"), QStringLiteral("Paintbol")},
                                   {QStringLiteral("other"), QStringLiteral("Boshqa")}};
    return kinds;
}
// The empty key is a proper entry here, so an empty kind counts as a known choice in this table;
// in the other three it is missing, and roomKindChoices appends it.
const KindOptions& teahouseKinds() {
    static const KindOptions kinds{{QString(), QStringLiteral("Belgilanmagan")},
                                   {QStringLiteral("tapchan"), QStringLiteral("Tapchan")},
                                   {QStringLiteral("table"), QStringLiteral("Stol")},
                                   {QStringLiteral("terrace"), QStringLiteral("Terassa")}};
    return kinds;
}

// Compares keys exactly, case included. The nullopt lets callers tell an unknown kind from a known
// one, which a plain empty label could not.
std::optional<QString> labelIn(const KindOptions& kinds, const QString& kind) {
    for (const auto& [key, label] : kinds) {
        if (key == kind) {
            return label;
        }
    }
    return std::nullopt;
}

} // namespace

KindOptions roomKinds(const QString& scope) {
    if (scope == u"resort") {
        return resortKinds();
    }
    if (scope == u"gaming") {
        return gamingKinds();
    }
    if (scope == u"entertainment") {
        return entertainmentKinds();
    }
    // Any other scope, an unknown one included, ends at this table.
    return teahouseKinds();
}

QString roomKind(const QString& scope, const QString& kind) {
    // The scope's own table comes first, so its wording wins; the two others cover kinds from
    // outside the scope. A "cottage" under the scope "gaming" is in none of the tables searched
    // and gets the fallback label.
    for (const KindOptions& table : {roomKinds(scope), gamingKinds(), entertainmentKinds()}) {
        if (auto label = labelIn(table, kind)) {
            return *label;
        }
    }
    return QStringLiteral("Belgilanmagan");
}

KindOptions roomKindChoices(const QString& scope, const QString& presentKind) {
    KindOptions choices = roomKinds(scope);
    // Without the extra entry a selection list would have nothing that matches the room's own
    // kind. For the scope "resort" and the kind "pc" the choices become room, suite, cottage and
    // pc, the last one labelled "Kompyuter".
    if (!labelIn(choices, presentKind)) {
        choices.append({presentKind, roomKind(scope, presentKind)});
    }
    return choices;
}

QString addRoomLabel(bool club) {
    return club ? QStringLiteral("O‘rin qo‘shish") : QStringLiteral("Xona qo‘shish");
}
QString editRoomLabel(bool club) {
    return club ? QStringLiteral("O‘rinni tahrirlash") : QStringLiteral("Xonani tahrirlash");
}
QString roomNameLabel(bool club) {
    return club ? QStringLiteral("O‘rin nomi") : QStringLiteral("Xona nomi");
}
QString roomKindLabel(bool club) {
    return club ? QStringLiteral("O‘rin turi") : QStringLiteral("Xona turi");
}

// Goes by the kind alone, whatever the scope: a "pc" listed under a resort is still held to 50.
int capacityLimit(const QString& kind) {
    return kind == u"pc" || kind == u"playstation" ? 50 : 500;
}

QString catalogSearchText(const QJsonObject& venue, const QJsonObject& item,
                          const QString& kindLabel) {
    // The blank between the fields lets a search run across neighbours: with the venue "Bahor" and
    // the room "Xona 1", both "xona 1" and "bahor xona" match.
    return QStringList{
        value(venue, QStringLiteral("name")), value(item, QStringLiteral("name")),
        value(item, QStringLiteral("unit")),  value(item, QStringLiteral("capacity")),
        value(item, QStringLiteral("price")), kindLabel}
        .join(QLatin1Char(' '))
        .toLower();
}

QList<CatalogBlock> catalog(const QList<QJsonObject>& venues, const QString& section,
                            bool ascending, const QString& search,
                            const std::function<QString(const QString&)>& kindLabel) {
    QList<QJsonObject> sorted = venues;
    // Stable, so venues with equal names keep the order they were passed in, whichever way the
    // sort runs.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [ascending](const QJsonObject& a, const QJsonObject& b) {
                         const QString x = value(a, QStringLiteral("name"));
                         const QString y = value(b, QStringLiteral("name"));
                         // Descending order swaps the operands instead of negating the test: !(x <
                         // y) is true for equal names, which would break the strict ordering
                         // std::stable_sort requires.
                         return ascending ? x < y : y < x;
                     });
    // Lower-cased like the texts it is looked up in. A blank search becomes an empty needle, which
    // every text contains, so nothing is filtered out.
    const QString needle = search.trimmed().toLower();
    QList<CatalogBlock> blocks;
    for (const QJsonObject& venue : std::as_const(sorted)) {
        // Here the venue itself is the entry: it is matched by its own fields, dropped when they
        // do not contain the needle, and its block carries no items.
        if (section == u"venues") {
            const QString text = QStringList{value(venue, QStringLiteral("name")),
                                             value(venue, QStringLiteral("area")),
                                             value(venue, QStringLiteral("publicId"))}
                                     .join(QLatin1Char(' '))
                                     .toLower();
            if (text.contains(needle)) {
                blocks.append({venue, {}});
            }
            continue;
        }
        CatalogBlock block{venue, {}};
        // The section name doubles as the key of the list inside the venue record.
        for (const QJsonObject& item : records(venue.value(section))) {
            const QString label =
                kindLabel ? kindLabel(value(item, QStringLiteral("kind"))) : QString();
            // The venue's name is part of the text, so a search that matches the venue keeps all
            // of its entries.
            if (catalogSearchText(venue, item, label).contains(needle)) {
                block.items.append(item);
            }
        }
        // Appended even when no entry matched, so a search can empty a venue's list here but not
        // remove the venue.
        blocks.append(block);
    }
    return blocks;
}

// --- Room editor -------------------------------------------------------------------

RoomEditorState roomEditorState(const QJsonObject& venue, const QJsonObject& room,
                                const QString& scope) {
    RoomEditorState editor;
    editor.venue = venue;
    editor.room = room;
    editor.path = servicePath::venueRoom(value(venue, QStringLiteral("id")),
                                         value(room, QStringLiteral("id")));
    // The form fields edit texts.
    for (const QString& key :
         {QStringLiteral("name"), QStringLiteral("capacity"), QStringLiteral("price")}) {
        editor.draft.insert(key, value(room, key));
    }
    editor.tariffs = record(room.value(QLatin1String("tariffs")));
    const QJsonValue cutoff = editor.tariffs.value(QLatin1String("cutoff"));
    // Only an absent or null cutoff gets the default; an empty text counts as present and is left
    // alone.
    if (cutoff.isUndefined() || cutoff.isNull()) {
        editor.tariffs.insert(QStringLiteral("cutoff"), QStringLiteral("16:00"));
    }
    // Rewrites each price as text and adds the key where it is absent, so the form finds all four
    // of them.
    for (const auto& [key, label] : tariffPriceFields()) {
        Q_UNUSED(label);
        editor.tariffs.insert(key, value(editor.tariffs, key));
    }
    // Has to follow the default above, since it reads back whatever cutoff is there by now and
    // stores it as text.
    editor.tariffs.insert(QStringLiteral("cutoff"),
                          value(editor.tariffs, QStringLiteral("cutoff")));
    editor.kind = value(room, QStringLiteral("kind"));
    editor.kindChoices = roomKindChoices(scope, editor.kind);
    return editor;
}

const QList<QPair<QString, QString>>& tariffPriceFields() {
    static const QList<QPair<QString, QString>> fields{
        {QStringLiteral("weekdayBefore"), QStringLiteral("Ish kuni · soatgacha")},
        {QStringLiteral("weekdayAfter"), QStringLiteral("Ish kuni · soatdan keyin")},
        {QStringLiteral("weekendBefore"), QStringLiteral("Dam olish · soatgacha")},
        {QStringLiteral("weekendAfter"), QStringLiteral("Dam olish · soatdan keyin")},
    };
    return fields;
}

QJsonObject roomEditorBody(const RoomEditorState& editor, bool club) {
    QJsonObject body;
    body.insert(QStringLiteral("name"), value(editor.draft, QStringLiteral("name")).trimmed());
    body.insert(QStringLiteral("price"),
                integer(editor.draft, QStringLiteral("price"), 0, kHighestPrice));
    // The upper limit follows the kind now chosen, not the stored one: a room for 200 that is
    // switched to "pc" must come down to 1–50 before it can be sent.
    body.insert(QStringLiteral("capacity"),
                integer(editor.draft, QStringLiteral("capacity"), 1, capacityLimit(editor.kind)));
    body.insert(QStringLiteral("kind"), editor.kind);
    // For a club the key is left out altogether rather than sent empty, so the request says
    // nothing about tariffs.
    if (!club) {
        QJsonObject tariffs{
            {QStringLiteral("cutoff"), value(editor.tariffs, QStringLiteral("cutoff")).trimmed()}};
        for (const auto& [key, label] : tariffPriceFields()) {
            Q_UNUSED(label);
            // A blank price goes out as an explicit null, which keeps "no price" apart from 0, a
            // valid price.
            if (value(editor.tariffs, key).trimmed().isEmpty()) {
                tariffs.insert(key, QJsonValue::Null);
            } else {
                tariffs.insert(key, integer(editor.tariffs, key, 0, kHighestPrice));
            }
        }
        body.insert(QStringLiteral("tariffs"), tariffs);
    }
    // An untouched photo is not mentioned at all, while a removed one is sent as empty text.
    // Dropping the flag would send an empty photo for rooms whose picture was never loaded into
    // the editor.
    if (editor.photoChanged) {
        body.insert(QStringLiteral("photo"), editor.photo);
    }
    return body;
}

// QJsonObject iterates its keys sorted, not in the order of insertion, so the wanted order travels
// beside the body. The list also names the keys nested under "tariffs" and keys that a given body
// may lack.
QStringList roomEditorBodyOrder() {
    QStringList order{QStringLiteral("name"),     QStringLiteral("price"),
                      QStringLiteral("capacity"), QStringLiteral("kind"),
                      QStringLiteral("tariffs"),  QStringLiteral("photo"),
                      QStringLiteral("cutoff")};
    for (const auto& [key, label] : tariffPriceFields()) {
        Q_UNUSED(label);
        order << key;
    }
    return order;
}

// --- The root's operations ------------------------------------------------------------

KindOptions OwnerCatalog::roomKinds() const {
    // The leading :: is required: unqualified, the name finds this class's own member first, which
    // takes no scope.
    return ::roomKinds(m_root.scope());
}

QString OwnerCatalog::roomKind(const QString& kind) const {
    return m_root.t(::roomKind(m_root.scope(), kind));
}

QString OwnerCatalog::addRoomLabel() const {
    return ::addRoomLabel(m_root.club());
}

QString OwnerCatalog::editRoomLabel() const {
    return ::editRoomLabel(m_root.club());
}

QList<CatalogBlock> OwnerCatalog::catalog(const QString& section, bool ascending,
                                          const QString& search) const {
    // Kinds are matched by their translated label, so a search works with the words on the screen.
    // The lambda holds `this`, but it is used only while this call runs.
    return ::catalog(m_root.venues(), section, ascending, search,
                     [this](const QString& kind) { return roomKind(kind); });
}

QCoro::Task<QString> OwnerCatalog::storedPhoto(QString roomPath) {
    // Arguments named before the co_await: GCC 12 mishandles temporaries inside one.
    const QString path = roomPath + QStringLiteral("/photo");
    const QJsonObject answer = co_await m_root.call(path);
    co_return value(answer, QStringLiteral("photo"));
}

// The editor is taken by value, so it lives in the coroutine until the call ends, even if the
// caller's copy changes or goes. The body is built before the call, so a ValidationError ends the
// task with nothing sent. The result is never false; a failure can reach the caller only as an
// exception.
QCoro::Task<bool> OwnerCatalog::saveRoom(RoomEditorState editor) {
    const QJsonObject body = roomEditorBody(editor, m_root.club());
    const QString method = QStringLiteral("PATCH");
    const QStringList order = roomEditorBodyOrder();
    co_await m_root.call(editor.path, body, method, OwnerMobile::kCallTimeout, order);
    co_return true;
}
