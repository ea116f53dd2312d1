#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QListView>
#include <QString>

#include <QCoroTask>

#include <optional>

class OwnerMobile;
class OwnerWorkspace;
class QStandardItemModel;

// Pieces the calendar screens share: the list of booking rows, the day's
// bookings and the booking's details.

// A list of booking rows (title, subtitle, trailing chevron) drawn by one
// view, as tall as its rows: it sits inside the page's own scrolling.
// A click, or Enter on the current row, reports the row's index.
class BookingTileList : public QListView {
    Q_OBJECT
public:
    struct Tile {
        QString key;
        QString title;
        QString subtitle;
    };

    explicit BookingTileList(QWidget* parent = nullptr, bool dense = false);

    // Replaces the rows; the current row stays when its key is still listed.
    void setTiles(const QList<Tile>& tiles);
    const QList<Tile>& tiles() const { return m_tiles; }
    int rowHeight() const { return m_rowHeight; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStandardItemModel* m_model;
    QList<Tile> m_tiles;
    int m_rowHeight;
};

// Opens "Bron tafsilotlari" for the booking.
void openCalendarBooking(OwnerMobile& root, OwnerWorkspace& workspace, const QJsonObject& booking,
                         QWidget* parent);

// A day's bookings in a dialog titled `title` (a source text; a day's date
// such as "10.03.2026" has no translation and shows as written): the bookings
// as rows, or `emptyText` (translated) when there are none. Choosing a row
// closes the dialog with that booking; none when closed.
QCoro::Task<std::optional<QJsonObject>> chooseDayBooking(OwnerMobile& root, QString title,
                                                         QList<QJsonObject> bookings,
                                                         QList<BookingTileList::Tile> tiles,
                                                         QString emptyText);
