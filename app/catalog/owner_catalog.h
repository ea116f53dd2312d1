#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>

class OwnerMobile;

// What a venue sells: its rooms (places in clubs) and menu dishes. The kind
// tables, the room words, the catalog lists of the sections "venues", "rooms"
// and "menu", and the room editor's working copies and save body. Widgets live
// in catalog/ui; everything here reads records only.

// An ordered list of choices: key → untranslated label.
using KindOptions = QList<QPair<QString, QString>>;

// The room kinds of a management scope, in order; the first is the kind of a
// newly added room.
KindOptions roomKinds(const QString& scope);
// The untranslated label of a kind: looked up in the scope's table, then the
// "gaming" table, then the "entertainment" table; "Belgilanmagan" otherwise.
QString roomKind(const QString& scope, const QString& kind);
// The choices wherever a kind is chosen: the scope's table, and the present
// kind at the end (labelled by roomKind) when the table lacks it.
KindOptions roomKindChoices(const QString& scope, const QString& presentKind);

// The room words of a scope (untranslated): clubs call rooms places.
QString addRoomLabel(bool club);  // "O‘rin qo‘shish" / "Xona qo‘shish"
QString editRoomLabel(bool club); // "O‘rinni tahrirlash" / "Xonani tahrirlash"
QString roomNameLabel(bool club); // "O‘rin nomi" / "Xona nomi"
QString roomKindLabel(bool club); // "O‘rin turi" / "Xona turi"

// The largest capacity of a room of that kind: 50 for "pc" and "playstation",
// 500 otherwise.
int capacityLimit(const QString& kind);
inline constexpr int kHighestPrice = 1'000'000'000;

// One venue of a catalog section with the entries of its list that pass the
// search ("rooms" or "menu"; none for "venues").
struct CatalogBlock {
    QJsonObject venue;
    QList<QJsonObject> items;
};

// The text an entry is searched by: the venue's name, the entry's "name",
// "unit", "capacity", "price" and the label of its "kind" (untranslated, as
// `labelOf` gives it), joined by blanks and lower-cased.
QString catalogSearchText(const QJsonObject& venue, const QJsonObject& item,
                          const QString& kindLabel);

// The blocks of a catalog section: the venues sorted by "name" (ascending or
// not), in "venues" those whose "name", "area" and "publicId" contain the
// search; in "rooms" and "menu" every venue with the entries that contain it.
// `kindLabel` gives the label an entry's kind is found by (the translated
// roomKind).
QList<CatalogBlock> catalog(const QList<QJsonObject>& venues, const QString& section,
                            bool ascending, const QString& search,
                            const std::function<QString(const QString&)>& kindLabel);

// --- Room editor ----------------------------------------------------------------

// The working state of one open room editor.
struct RoomEditorState {
    QJsonObject venue;
    QJsonObject room;
    QString path;        // the room's request path
    QJsonObject draft;   // working copy of the room, edited as text
    QJsonObject tariffs; // working copy of "tariffs", "cutoff" filled in
    QString kind;
    KindOptions kindChoices;
    QString photo; // Base64 JPEG; "" for none
    bool photoChanged = false;
    bool photoLoaded = false;
};

// The editor for `room` of `venue` under `scope`.
RoomEditorState roomEditorState(const QJsonObject& venue, const QJsonObject& room,
                                const QString& scope);

// The four tariff prices, in the order the editor shows them, with their labels.
const QList<QPair<QString, QString>>& tariffPriceFields();

// The body of the editor's PATCH, keys in the order sent: "name", "price",
// "capacity", "kind", "tariffs" (outside club scopes), "photo" (when changed).
// Raises ValidationError for a bad number; nothing is sent then.
QJsonObject roomEditorBody(const RoomEditorState& editor, bool club);
QStringList roomEditorBodyOrder();

// The root's catalog operations.
class OwnerCatalog {
public:
    explicit OwnerCatalog(OwnerMobile& root) : m_root(root) {}

    KindOptions roomKinds() const;
    QString roomKind(const QString& kind) const; // translated
    QString addRoomLabel() const;                // untranslated
    QString editRoomLabel() const;               // untranslated
    // The blocks of the root's current catalog section.
    QList<CatalogBlock> catalog(const QString& section, bool ascending,
                                const QString& search) const;

    // The stored photo of a room as Base64 (GET …/photo).
    QCoro::Task<QString> storedPhoto(QString roomPath);
    // Sends the editor's body (PATCH of the room path).
    QCoro::Task<bool> saveRoom(RoomEditorState editor);

private:
    OwnerMobile& m_root;
};
