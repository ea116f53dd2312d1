#pragma once

#include "workspace/booking_vocabulary.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The booking table of the "bookings" and "reports" sections: what each cell
// of a booking row shows, and the model over the rows of one page.

// --- Table ------------------------------------------------------------------------

// "05.03.2025 · 09:05" of the booking's Tashkent time in `key`, "—" without one.
QString bookingTimeCell(const QJsonObject& booking, const QString& key);
// The "Manba" cell: the external channel, "Kalendar yopiq", "Eganing broni"
// (translated) or the product name "Yolvora".
QString bookingSourceCell(const QJsonObject& booking, const Translate& t);

// The booking table over the rows of one page: six columns of texts, the
// "Kishi" column aligned right, each row's background from the vocabulary
// (and the secondary container colour for a selected row without one).
class BookingTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Start, Room, Status, Guests, Source, End, ColumnCount };
    enum Role {
        BookingIdRole = Qt::UserRole + 1, // the row's "id"
        BookingRole,                      // the row's record (QJsonObject)
        SelectedRole,                     // the row is the selected booking
    };

    struct Look {
        Translate t;
        QString scope;      // the workspace's management type
        QString appearance; // "standard", "gray" or "dark"
        QColor surface;
        QColor selected; // background of a selected row without a colour
    };

    explicit BookingTableModel(QObject* parent = nullptr);

    // The rows and how they look. Rows with the same ids in the same order as
    // before are updated in place (a view keeps its selection and scroll);
    // anything else resets the model.
    void setRows(const QList<QJsonObject>& rows, const Look& look);
    void setSelectedBookingId(const std::optional<QString>& id);

    const QList<QJsonObject>& rows() const { return m_rows; }
    // The row showing the booking `id`, or -1.
    int rowOf(const QString& id) const;
    // The untranslated column titles, in order.
    static QStringList columnTitles();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The cell text of one booking.
    static QString cellText(const QJsonObject& booking, int column, const Look& look);

private:
    QList<QJsonObject> m_rows;
    Look m_look;
    std::optional<QString> m_selected;
};
