#pragma once

#include "venue/owner_location.h"

#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class OwnerMobile;
class QGeoPositionInfoSource;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QToolButton;

// A map of 256-pixel Web Mercator tiles: pans by dragging, zooms by the wheel
// and double clicks (keeping the centre, 5..19), never rotates, shows a light
// grey ground where tiles have not come, and draws a pin whose tip is on the
// selected point. A click without a drag selects the point under it.
//
// Tiles are fetched from `urlTemplate` with the program's User-Agent, at most
// kParallel at a time, through a disk cache; a tile held, loading or failed
// once is never asked for again while the map lives.
class SlippyMap : public QWidget {
    Q_OBJECT
public:
    static constexpr int kParallel = 4;

    SlippyMap(const QString& urlTemplate, const QString& cacheFolder, QWidget* parent);

    int zoom() const { return m_zoom; }
    GeoPoint centre() const;
    void setView(const GeoPoint& centre, int zoom);
    void setZoom(int zoom); // clamped to 5..19, keeping the centre
    std::optional<GeoPoint> selected() const { return m_selected; }
    void setSelected(std::optional<GeoPoint> point);
    QColor pinColour() const { return m_pinColour; }
    void setPinColour(const QColor& colour);

    // The widget position of a point, and the point under a widget position.
    QPointF positionOf(const GeoPoint& point) const;
    GeoPoint pointAt(const QPointF& position) const;

    // Every tile address requested so far, in order (for a look from outside).
    const QList<QUrl>& requested() const { return m_requested; }
    int tilesShown() const { return int(m_tiles.size()); }
    // No tile is loading or waiting to be asked for.
    bool idle() const { return m_loading.isEmpty() && m_queue.isEmpty(); }

Q_SIGNALS:
    void clicked(const GeoPoint& point);
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void requestVisibleTiles();
    void pump();
    void tileArrived(QNetworkReply* reply, const TileId& tile);

    QString m_template;
    QNetworkAccessManager* m_network;
    QPointF m_centre; // world pixel at m_zoom
    int m_zoom = 11;
    std::optional<GeoPoint> m_selected;
    QColor m_pinColour = QColor(0x1b, 0x6e, 0xf3);
    QHash<TileId, QPixmap> m_tiles;
    QSet<TileId> m_loading;
    QSet<TileId> m_failed;
    QList<TileId> m_queue;
    QList<QUrl> m_requested;
    QPoint m_pressAt;
    QPointF m_pressCentre;
    bool m_pressed = false;
    bool m_dragging = false;
};

// The full-window page on which a point is chosen: the map, the zoom card,
// the attribution, "Mening joylashuvim" and the bottom bar with the selected
// point and "Nuqtani tanlash". Every press or move on it marks activity.
class OwnerLocationPicker : public QDialog {
    Q_OBJECT
public:
    OwnerLocationPicker(OwnerMobile& root, std::optional<GeoPoint> start, QWidget* parent);
    ~OwnerLocationPicker() override;

    SlippyMap* map() const { return m_map; }
    std::optional<GeoPoint> selected() const { return m_map->selected(); }
    // The point the page closed with; none when it was left by the back action.
    std::optional<GeoPoint> result() const { return m_result; }
    bool locating() const { return m_locating; }

    // Asks the platform's location service for the present position (at most
    // 15 seconds); `source` replaces the platform's default (tests).
    void locate(QGeoPositionInfoSource* source = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void locationFailed();

    OwnerMobile& m_root;
    SlippyMap* m_map;
    QToolButton* m_myLocation;
    QWidget* m_zoomCard;
    QLabel* m_point;
    QPushButton* m_choose;
    QLabel* m_message;
    bool m_locating = false;
    std::optional<GeoPoint> m_result;
};

// Opens the picker over the program's window, starting at `start`, and
// answers the chosen point, or none when it was left without choosing.
QCoro::Task<std::optional<GeoPoint>> pickLocation(OwnerMobile& root, std::optional<GeoPoint> start);
