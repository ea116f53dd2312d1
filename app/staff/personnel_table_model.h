#pragma once

#include "staff/management_personnel.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

// One page of either personnel table: the five cells of every row as one-line
// texts (the full text also as the tooltip) and, on the staff tab, an empty
// last column where the view puts the row's action buttons.
class PersonnelTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        RecordRole = Qt::UserRole + 1, // the row's record (QJsonObject)
        HasRoleRole,                   // staff tab: the account has a role here
    };
    enum StaffColumn { NameColumn = 0, ActionsColumn = 5 };

    explicit PersonnelTableModel(QObject* parent = nullptr);

    // The rows of the page, which tab they belong to and the translated
    // column titles. The same rows (same records, same texts) only refresh;
    // anything else resets the model. Answers true after a reset.
    bool setRows(const QList<personnel::Row>& rows, bool audit, const QStringList& titles);
    // The colour of the staff tab's name cells, which open the account.
    void setLinkColor(const QColor& color);

    bool audit() const { return m_audit; }
    QJsonObject recordAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<personnel::Row> m_rows;
    bool m_audit = false;
    QStringList m_titles;
    QColor m_link;
};
