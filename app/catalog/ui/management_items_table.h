#pragma once

#include "catalog/management_items.h"

#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

class OwnerMobile;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

// The buttons drawn inside a row's cells (no widget per row): what each does
// and where it sits.
struct ItemCellButton {
    QString action; // "save", "tariffs", "delete", "lock", "choosePhoto", "removePhoto"
    QString icon;
    QString label; // translated tooltip and accessible name
    bool enabled = true;
    QRect rect;
};

// Draws and edits the cells of an items table: line edits for texts, a
// digits-only capacity, the money input for prices, a drop-down of kinds;
// the status text with its lock button, the dish photo with its buttons, and
// the row's actions, all painted.
class ManagementItemsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ManagementItemsDelegate(OwnerMobile& root, QObject* parent = nullptr);

    // The buttons of a cell within `cell`.
    QList<ItemCellButton> buttons(const QModelIndex& index, const QRect& cell) const;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    void buttonClicked(const QString& itemId, const QString& action);

private:
    QImage thumbnail(const QModelIndex& index, bool* failed) const;

    OwnerMobile& m_root;
    mutable QHash<QString, QImage> m_decoded; // Base64 → 30 × 30 thumbnail
};

// The editable table of one venue's rooms or dishes inside a panel: the
// venue's name, the add button, the busy bar, the error line and the table.
class ManagementItemsTable : public QFrame {
    Q_OBJECT
public:
    ManagementItemsTable(OwnerMobile& root, const QJsonObject& venue, const QString& collection,
                         QWidget* parent = nullptr);

    ManagementItems* items() const { return m_items; }
    QTableView* view() const { return m_view; }
    QPushButton* addButton() const { return m_add; }
    QLabel* errorLabel() const { return m_error; }
    ManagementItemsDelegate* delegate() const { return m_delegate; }

    // The venue of the new dashboard and the entries the catalog kept.
    void setItems(const QJsonObject& venue, const QList<QJsonObject>& items);
    // Runs the action of a painted button of the row, as a click does.
    void trigger(const QString& itemId, const QString& action);

public Q_SLOTS:
    void refresh();

private:
    void fitHeight();
    void showRowMenu(const QPoint& at);

    OwnerMobile& m_root;
    ManagementItems* m_items = nullptr;
    ManagementItemsDelegate* m_delegate = nullptr;
    QLabel* m_venueName = nullptr;
    QPushButton* m_add = nullptr;
    QProgressBar* m_busy = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_empty = nullptr;
    QTableView* m_view = nullptr;
};
