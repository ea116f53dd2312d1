#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

class OwnerMobile;

// The editable table of one venue's rooms (places) or menu dishes: the rows
// and their drafts, the sort, the row bodies, and the actions of the table
// serialised one at a time. The widgets (catalog/ui/management_items_table.h)
// draw the model and forward clicks here.

// The body of a row's save, keys in the order sent. Raises ValidationError
// "Nom va birlikni tekshiring." for a blank name (or a dish's blank unit) and
// "Sig‘im va narxni butun raqamda kiriting." for a bad number.
QJsonObject itemRowBody(const QJsonObject& draft, bool rooms);
QStringList itemRowBodyOrder();

// The record of a new row: "name" "", "price" 0, and for rooms the first kind
// of the scope and capacity 1, for dishes the unit "porsiya".
QJsonObject newItemRecord(bool rooms, const QString& scope);

// True when the draft differs from the record in some key (either way).
bool draftDiffers(const QJsonObject& draft, const QJsonObject& record);

// Sorts records by a column key: "price" and "capacity" as numbers, other
// keys by their lower-cased text; stable.
void sortItems(QList<QJsonObject>& items, const QString& key, bool ascending);

// The rows of one table: the new row first (when one exists), then the
// records sorted. Each row shows its draft when it has one.
class ManagementItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1, // the row's "id" ("" for the new row)
        FieldKeyRole,                  // the column's key
        ClosedRole,                    // the record's "unavailable"
        CanSaveRole,                   // the save button may be pressed
        PhotoRole,                     // the draft's "photo" (QString), invalid when none
        PhotoUrlRole,                  // the record's "photoUrl"
        NewRowRole,                    // the row is the unsaved new row
        KindChoicesRole,               // QVariantList of {key, label} for the kind cell
    };

    // The look of the cells: how texts are translated and money is written.
    struct Look {
        std::function<QString(const QString&)> t = [](const QString& s) { return s; };
        std::function<QString(double)> amount;
        QString scope;
        bool club = false;
    };

    ManagementItemsModel(bool rooms, bool editable, QObject* parent = nullptr);

    bool rooms() const { return m_rooms; }
    bool editable() const { return m_editable; }
    void setEditable(bool editable);
    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

    // The column keys in order: rooms "name" "kind" "capacity" "price"
    // "unavailable"; dishes "name" "unit" "price" "photo"; then "actions"
    // when editable.
    const QStringList& columnKeys() const { return m_columns; }
    int columnOf(const QString& key) const { return int(m_columns.indexOf(key)); }

    // The records shown (already searched). Rows keep their place and any open
    // editor when the same items come back in another order or with new values.
    void setRecords(const QList<QJsonObject>& records);

    // --- Sort ---
    QString sortKey() const { return m_sortKey; }
    bool ascending() const { return m_ascending; }
    // A tap on a header: the first sorts ascending, every further tap on the
    // same column reverses. "photo" and "actions" do not sort.
    void sortBy(const QString& key);

    // --- Drafts ---
    const QHash<QString, QJsonObject>& drafts() const { return m_drafts; }
    bool hasNewRow() const { return m_drafts.contains(QString()); }
    // The row's record; the new row's draft for "".
    QJsonObject recordOf(const QString& id) const;
    // The draft of the row, else its record.
    QJsonObject shownOf(const QString& id) const;
    bool canSave(const QString& id) const;
    // Changes one field of a row's draft (copied from the record at the first
    // edit) and raises the revision.
    void change(const QString& id, const QString& key, const QJsonValue& value);
    void addNewRow(const QString& scope);
    void dropDraft(const QString& id);
    int revision() const { return m_revision; }

    int rowOf(const QString& id) const;
    QString idAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // A draft changed (the revision was raised).
    void edited();
    // The new row came or went.
    void newRowChanged();

private:
    bool inRange(const QModelIndex& index) const;
    QList<QString> orderedIds() const;
    void relayout();
    void rowChanged(const QString& id);
    QString cellText(const QJsonObject& shown, const QString& key) const;

    bool m_rooms;
    bool m_editable;
    bool m_busy = false;
    Look m_look;
    QStringList m_columns;
    QList<QJsonObject> m_records;
    QHash<QString, int> m_recordIndex;
    QList<QString> m_rowIds;
    QHash<QString, QJsonObject> m_drafts;
    QString m_sortKey = QStringLiteral("name");
    bool m_ascending = true;
    int m_revision = 0;
};

// The table's state and actions over one venue and collection.
class ManagementItems : public QObject {
    Q_OBJECT
public:
    // Asks the user to confirm the deletion of the named item; true to delete.
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString name)>;

    ManagementItems(OwnerMobile& root, const QJsonObject& venue, const QString& collection,
                    QObject* parent = nullptr);

    OwnerMobile& root() const { return m_root; }
    ManagementItemsModel* model() const { return m_model; }
    QJsonObject venue() const { return m_venue; }
    bool rooms() const { return m_model->rooms(); }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    // editable(venue) and both "price.edit" and "establishment.edit".
    bool editable() const;

    // A new dashboard's venue and the entries the catalog kept.
    void setVenue(const QJsonObject& venue, const QList<QJsonObject>& items);
    // Texts and money in the root's language; call when it changes.
    void refreshLook();

    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    // The actions; each is ignored while another runs.
    void change(const QString& id, const QString& key, const QJsonValue& value);
    void addRow();
    QCoro::Task<> save(QString id);
    QCoro::Task<> toggleClosed(QString id);
    QCoro::Task<> remove(QString id);
    // Runs one action: busy meanwhile, its failure on the error line, the
    // dashboard reloaded after success. Ignored while busy.
    QCoro::Task<> perform(std::function<QCoro::Task<>()> action);

Q_SIGNALS:
    void busyChanged();
    void errorChanged();

private:
    void setBusy(bool busy);
    void setError(const QString& error);
    QString collectionPath() const;
    QString itemPath(const QString& id) const;

    OwnerMobile& m_root;
    QJsonObject m_venue;
    QString m_collection;
    ManagementItemsModel* m_model;
    bool m_busy = false;
    QString m_error;
    Confirm m_confirm;
};
