#include "calendar/ui/calendar_dialogs.h"

#include "core/owner_mobile.h"
#include "core/plain_text.h"
#include "core/records.h"
#include "core/ui/owner_form.h"
#include "shell/owner_workspace.h"
#include "workspace/ui/booking_details_dialog.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <memory>

namespace {

enum TileRole { TitleRole = Qt::UserRole + 1, SubtitleRole };

// Title over subtitle, a chevron at the right end, a thin line below.
class TileDelegate : public QStyledItemDelegate {
public:
    TileDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), m_height};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRect box = option.rect;
        const QPalette& palette = option.palette;
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            QColor hover = palette.color(QPalette::Highlight);
            hover.setAlphaF(0.10f);
            painter->fillRect(box, hover);
        }
        QFont titleFont = option.font;
        titleFont.setWeight(QFont::DemiBold);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics metrics(option.font);
        const int chevron = 28;
        const QRect text = box.adjusted(12, 4, -chevron, -4);
        const int lineGap = 2;
        const int total = titleMetrics.height() + lineGap + metrics.height();
        const int top = text.top() + (text.height() - total) / 2;
        painter->setFont(titleFont);
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(QRect(text.left(), top, text.width(), titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(index.data(TitleRole).toString(), Qt::ElideRight,
                                                  text.width()));
        painter->setFont(option.font);
        painter->setPen(palette.color(QPalette::PlaceholderText));
        painter->drawText(
            QRect(text.left(), top + titleMetrics.height() + lineGap, text.width(),
                  metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(index.data(SubtitleRole).toString(), Qt::ElideRight, text.width()));
        painter->drawText(QRect(box.right() - chevron, box.top(), chevron - 8, box.height()),
                          Qt::AlignCenter, QStringLiteral("›"));
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawLine(box.left(), box.bottom(), box.right(), box.bottom());
        painter->restore();
    }

private:
    int m_height;
};

} // namespace

BookingTileList::BookingTileList(QWidget* parent, bool dense)
    : QListView(parent), m_model(new QStandardItemModel(this)), m_rowHeight(dense ? 50 : 58) {
    setObjectName(QStringLiteral("bookingTiles"));
    setModel(m_model);
    setItemDelegate(new TileDelegate(m_rowHeight, this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    connect(this, &QListView::clicked, this,
            [this](const QModelIndex& index) { Q_EMIT chosen(index.row()); });
}

void BookingTileList::setTiles(const QList<Tile>& tiles) {
    const QString current = currentIndex().isValid() && currentIndex().row() < m_tiles.size()
                                ? m_tiles[currentIndex().row()].key
                                : QString();
    m_tiles = tiles;
    m_model->clear();
    int keep = -1;
    for (int i = 0; i < tiles.size(); ++i) {
        auto* item = new QStandardItem();
        item->setData(tiles[i].title, TitleRole);
        item->setData(tiles[i].subtitle, SubtitleRole);
        item->setData(tiles[i].title + QStringLiteral("\n") + tiles[i].subtitle,
                      Qt::AccessibleTextRole);
        item->setToolTip(plainToolTip(tiles[i].title + QStringLiteral("\n") + tiles[i].subtitle));
        m_model->appendRow(item);
        if (!current.isEmpty() && tiles[i].key == current) {
            keep = i;
        }
    }
    if (keep >= 0) {
        setCurrentIndex(m_model->index(keep, 0));
    }
    setFixedHeight(sizeHint().height());
}

QSize BookingTileList::sizeHint() const {
    return {QListView::sizeHint().width(), static_cast<int>(m_tiles.size()) * m_rowHeight};
}

void BookingTileList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        Q_EMIT chosen(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void openCalendarBooking(OwnerMobile& root, OwnerWorkspace& workspace, const QJsonObject& booking,
                         QWidget* parent) {
    openBookingDetails(root, workspace, value(booking, QStringLiteral("id")), parent);
}

QCoro::Task<std::optional<QJsonObject>> chooseDayBooking(OwnerMobile& root, QString title,
                                                         QList<QJsonObject> bookings,
                                                         QList<BookingTileList::Tile> tiles,
                                                         QString emptyText) {
    auto chosen = std::make_shared<std::optional<QJsonObject>>();
    FormBody body = [&root, bookings, tiles, emptyText,
                     chosen](const FormRefresh&) -> QList<QWidget*> {
        QList<QWidget*> items;
        if (bookings.isEmpty()) {
            auto* none = new QLabel(root.t(emptyText));
            none->setProperty("role", QStringLiteral("message"));
            none->setTextFormat(Qt::PlainText);
            items.append(none);
            return items;
        }
        auto* list = new BookingTileList();
        list->setObjectName(QStringLiteral("dayBookings"));
        list->setTiles(tiles);
        QObject::connect(list, &BookingTileList::chosen, list, [list, bookings, chosen](int row) {
            if (row < 0 || row >= bookings.size()) {
                return;
            }
            *chosen = bookings[row];
            if (auto* form = qobject_cast<QDialog*>(list->window())) {
                form->reject();
            }
        });
        items.append(list);
        return items;
    };
    FormOptions options;
    options.save = false;
    options.wide = true;
    co_await showForm<bool>(root, std::move(title), std::move(body), {}, std::move(options));
    co_return *chosen;
}
