/*
 * Draws a draggable tile map and wraps it in a modal dialog that returns one chosen point. The
 * map's view is a whole zoom level plus a centre in world pixels of that zoom. A change of view
 * rebuilds the queue of missing tiles, pump() starts a limited number of downloads, tileArrived()
 * stores the result and pumps again, and painting uses what is already in memory. In the dialog, a
 * click or a found position sets the map's selected point, and the choose button turns it into the
 * result that pickLocation() waits for.
 */
#include "venue/ui/owner_location_picker.h"

#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/material_icons.h"
#include "core/ui/workspace_blocks.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QGeoPositionInfoSource>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <QCoroSignal>

#include <cmath>

namespace {

// Size of the pin in pixels; the head and the curves in paintEvent are fractions of it.
constexpr int kPinSize = 36;
// Milliseconds that one position request may take before the source reports an error.
constexpr int kLocateMs = 15000;
// Shows wherever a tile has not been loaded.
const QColor kGround(0xe5, 0xe3, 0xdf);

// QString::number writes a decimal point in every locale, so the comma can only be the separator
// between latitude and longitude.
QString pointText(const GeoPoint& p) {
    return QString::number(p.lat, 'f', 6) + QStringLiteral(", ") + QString::number(p.lon, 'f', 6);
}

} // namespace

// --- SlippyMap ---------------------------------------------------------------

SlippyMap::SlippyMap(const QString& urlTemplate, const QString& cacheFolder, QWidget* parent)
    : QWidget(parent), m_template(urlTemplate), m_network(new QNetworkAccessManager(this)) {
    setObjectName(QStringLiteral("slippyMap"));
    setAccessibleName(QStringLiteral("map"));
    // Without tracking, move events arrive only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 200);
    // The disk cache is optional: an empty folder name leaves the tiles in memory only. The
    // network manager takes ownership of the cache.
    if (!cacheFolder.isEmpty()) {
        auto* cache = new QNetworkDiskCache(m_network);
        cache->setCacheDirectory(cacheFolder);
        cache->setMaximumCacheSize(qint64(100) * 1024 * 1024);
        m_network->setCache(cache);
    }
    // Redirects are followed, but not from https to http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    setView(GeoPoint{41.31, 69.28}, 11);
}

// m_centre has meaning only together with m_zoom, since world pixels differ between zoom levels.
GeoPoint SlippyMap::centre() const {
    return pointAtPixel(m_centre, m_zoom);
}

// The zoom is limited first, because the centre must be computed for the zoom that is really used.
// Changing one of the two members without the other would move the map to another place.
void SlippyMap::setView(const GeoPoint& centre, int zoom) {
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    m_centre = worldPixel(centre, m_zoom);
    requestVisibleTiles();
    update();
    Q_EMIT viewChanged();
}

void SlippyMap::setZoom(int zoom) {
    // centre() is evaluated with the old zoom before setView() changes it, so the same place stays
    // in the middle.
    setView(centre(), zoom);
}

// An empty value removes the pin. No signal is sent, so the caller updates whatever depends on the
// selection.
void SlippyMap::setSelected(std::optional<GeoPoint> point) {
    m_selected = point;
    update();
}

void SlippyMap::setPinColour(const QColor& colour) {
    m_pinColour = colour;
    update();
}

// Takes the distance from the centre in world pixels and adds half the widget's size. In a map 400
// wide, a point 30 pixels east of the centre lies at x = 230.
QPointF SlippyMap::positionOf(const GeoPoint& point) const {
    const QPointF world = worldPixel(point, m_zoom);
    return world - m_centre + QPointF(width() / 2.0, height() / 2.0);
}

// The inverse of positionOf(), used to turn a click into a place.
GeoPoint SlippyMap::pointAt(const QPointF& position) const {
    return pointAtPixel(m_centre + position - QPointF(width() / 2.0, height() / 2.0), m_zoom);
}

void SlippyMap::requestVisibleTiles() {
    if (width() <= 0 || height() <= 0) {
        return;
    }
    // Tiles of another zoom that are still waiting are no longer wanted.
    m_queue.clear();
    for (const TileId& tile : tilesCovering(m_centre, width(), height(), m_zoom)) {
        // Tiles in memory, under way or failed are skipped. Without the last test, a tile that the
        // server refuses would be asked for again at every movement of the map.
        if (!m_tiles.contains(tile) && !m_loading.contains(tile) && !m_failed.contains(tile)) {
            m_queue.append(tile);
        }
    }
    pump();
}

// Starts downloads until kParallel are running or the queue is empty. It is called when the queue
// has been rebuilt and when a download ends, so free places are filled again.
void SlippyMap::pump() {
    while (m_loading.size() < kParallel && !m_queue.isEmpty()) {
        const TileId tile = m_queue.takeFirst();
        QNetworkRequest request(tileUrl(m_template, tile));
        request.setHeader(QNetworkRequest::UserAgentHeader, mapUserAgent());
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::PreferCache);
        // A stalled transfer is aborted after 20 seconds; it then finishes with an error and gives
        // up its place among the parallel downloads.
        request.setTransferTimeout(20000);
        // Marked before the request goes out, so that a rebuilt queue does not take in the same
        // tile again.
        m_loading.insert(tile);
        m_requested.append(request.url());
        QNetworkReply* reply = m_network->get(request);
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, tile] { tileArrived(reply, tile); });
    }
}

void SlippyMap::tileArrived(QNetworkReply* reply, const TileId& tile) {
    // The reply is still emitting its finished signal, so it must not be deleted directly.
    reply->deleteLater();
    m_loading.remove(tile);
    QPixmap pixmap;
    // A reply counts as a tile only if it also decodes as PNG; an error page sent with a success
    // status ends up in m_failed.
    if (reply->error() == QNetworkReply::NoError && pixmap.loadFromData(reply->readAll(), "PNG")) {
        m_tiles.insert(tile, pixmap);
        // Keep the memory in bounds: tiles of other zooms go first.
        if (m_tiles.size() > 400) {
            for (auto it = m_tiles.begin(); it != m_tiles.end();) {
                // erase() returns the following entry, which keeps the loop valid. A tile that
                // arrived late from an earlier zoom can be dropped here itself.
                it = it.key().z != m_zoom ? m_tiles.erase(it) : std::next(it);
            }
        }
        update();
    } else {
        m_failed.insert(tile);
    }
    // Needed after a failure as well as a success, or the waiting tiles would stay in the queue
    // until the view changes.
    pump();
}

void SlippyMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kGround);
    // The world has 2^zoom tiles along each axis, for example 2048 at zoom 11.
    const int count = 1 << m_zoom;
    // Where the world's pixel (0, 0) lies in widget coordinates; tile positions are counted from
    // here.
    const QPointF origin = QPointF(width() / 2.0, height() / 2.0) - m_centre;
    const double left = m_centre.x() - width() / 2.0;
    // floor and not a plain cast, because left is negative when the view reaches past the world's
    // left edge: -10 must give column -1, while a cast would give 0 and leave a strip undrawn.
    const int firstX = int(std::floor(left / kTileSize));
    const int lastX = int(std::floor((left + width()) / kTileSize));
    for (int ty = 0; ty < count; ++ty) {
        const double y = origin.y() + ty * kTileSize;
        // Rows do not repeat, so those wholly above or below the widget are just skipped.
        if (y + kTileSize < 0 || y > height()) {
            continue;
        }
        for (int tx = firstX; tx <= lastX; ++tx) {
            // Columns repeat around the globe. The double modulo brings negative ones into range:
            // with 2048 columns, -1 becomes 2047. The drawing position below still uses the
            // unwrapped tx.
            const TileId id{m_zoom, ((tx % count) + count) % count, ty};
            const auto it = m_tiles.constFind(id);
            if (it != m_tiles.constEnd()) {
                painter.drawPixmap(QPointF(origin.x() + tx * kTileSize, y), *it);
            }
        }
    }
    if (m_selected) {
        // The pin: a round head over a point whose tip is the selected place.
        const QPointF tip = positionOf(*m_selected);
        const double s = kPinSize;
        const double r = s * 0.32;
        // With a size of 36 the radius is 11.52 and the head's centre lies 22.32 above the tip, so
        // the pin's top is 33.84 above the selected place.
        const QPointF head(tip.x(), tip.y() - s + r + s * 0.06);
        QPainterPath path;
        path.moveTo(tip);
        path.cubicTo(QPointF(tip.x() - r * 0.4, tip.y() - s * 0.3),
                     QPointF(head.x() - r, head.y() + r * 0.9), QPointF(head.x() - r, head.y()));
        // Starts at the left side of the head and runs clockwise over the top to the right side;
        // the next curve mirrors the first one back to the tip.
        path.arcTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 180, -180);
        path.cubicTo(QPointF(head.x() + r, head.y() + r * 0.9),
                     QPointF(tip.x() + r * 0.4, tip.y() - s * 0.3), tip);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_pinColour.darker(130), 1));
        painter.setBrush(m_pinColour);
        painter.drawPath(path);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(head, r * 0.4, r * 0.4);
    }
}

void SlippyMap::resizeEvent(QResizeEvent*) {
    // The centre stays the same, but a larger widget can uncover tiles that were not asked for
    // yet.
    requestVisibleTiles();
}

void SlippyMap::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position().toPoint();
    // Dragging is measured from this saved centre and not from the last move, so limiting or
    // wrapping the centre on the way adds up no error.
    m_pressCentre = m_centre;
}

void SlippyMap::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) {
        return;
    }
    const QPoint moved = event->position().toPoint() - m_pressAt;
    // Small movements still count as a click. Once a drag has begun, coming back near the start
    // does not turn it into a click again.
    if (!m_dragging && moved.manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    m_dragging = true;
    const double world = kTileSize * std::exp2(m_zoom);
    // The centre moves against the pointer, so the map follows it: 50 pixels to the right take the
    // centre 50 to the left.
    m_centre = m_pressCentre - QPointF(moved);
    // Vertically the centre stops at the world's edge; horizontally it wraps. fmod keeps the sign,
    // hence the second one: in a world 1000 wide, -10 becomes 990 and 1010 becomes 10.
    m_centre.setY(std::clamp(m_centre.y(), 0.0, world));
    m_centre.setX(std::fmod(std::fmod(m_centre.x(), world) + world, world));
    requestVisibleTiles();
    update();
    Q_EMIT viewChanged();
}

void SlippyMap::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    // Only a press that did not become a drag is reported as a click.
    if (!m_dragging) {
        Q_EMIT clicked(pointAt(event->position()));
    }
    m_dragging = false;
}

// Zooms around the map's centre, not the pointer. The first release has already sent clicked(),
// while the second sends nothing, because this handler does not set m_pressed.
void SlippyMap::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setZoom(m_zoom + 1);
    }
}

void SlippyMap::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120, so 240 zooms by two levels and anything below 120 by none. The
    // event is accepted either way, which keeps it from the widgets behind the map.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) {
        setZoom(m_zoom + steps);
    }
    event->accept();
}

// --- OwnerLocationPicker ---------------------------------------------------------

OwnerLocationPicker::OwnerLocationPicker(OwnerMobile& root, std::optional<GeoPoint> start,
                                         QWidget* parent)
    : QDialog(parent), m_root(root) {
    setObjectName(QStringLiteral("ownerLocationPicker"));
    setWindowTitle(root.t(QStringLiteral("Xaritadan belgilash")));
    setModal(true);
    const Theme& theme = workspace_blocks::currentTheme(root);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 8, 4);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("pickerBack"));
    back->setAutoRaise(true);
    back->setIcon(material_icons::icon(QStringLiteral("arrow_back"), theme.appBarForeground));
    back->setToolTip(root.t(QStringLiteral("Orqaga")));
    back->setAccessibleName(back->toolTip());
    connect(back, &QToolButton::clicked, this, &QDialog::reject);
    barRow->addWidget(back);
    auto* title = new QLabel(root.t(QStringLiteral("Xaritadan belgilash")), bar);
    title->setObjectName(QStringLiteral("appBarTitle"));
    title->setTextFormat(Qt::PlainText);
    barRow->addWidget(title, 1);
    m_myLocation = new QToolButton(bar);
    m_myLocation->setObjectName(QStringLiteral("myLocation"));
    m_myLocation->setAutoRaise(true);
    m_myLocation->setIcon(
        material_icons::icon(QStringLiteral("my_location"), theme.appBarForeground));
    m_myLocation->setToolTip(root.t(QStringLiteral("Mening joylashuvim")));
    m_myLocation->setAccessibleName(m_myLocation->toolTip());
    connect(m_myLocation, &QToolButton::clicked, this, [this] { locate(); });
    barRow->addWidget(m_myLocation);
    layout->addWidget(bar);

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                          QStringLiteral("/map-tiles");
    m_map = new SlippyMap(tileUrlTemplate(), cache, this);
    m_map->setPinColour(theme.colors.primary);
    // A known point opens close up with its pin already set, so it can be confirmed at once;
    // otherwise a wider view opens without a pin.
    if (start) {
        m_map->setView(*start, 16);
        m_map->setSelected(start);
    } else {
        m_map->setView(GeoPoint{41.31, 69.28}, 11);
    }
    // refresh() must follow the new selection, since it enables the choose button and writes the
    // coordinates.
    connect(m_map, &SlippyMap::clicked, this, [this](const GeoPoint& p) {
        m_map->setSelected(p);
        refresh();
    });
    layout->addWidget(m_map, 1);

    // The zoom card at the top right and the attribution at the bottom right,
    // both over the map.
    m_zoomCard = new QFrame(m_map);
    m_zoomCard->setProperty("role", QStringLiteral("card"));
    auto* zoomColumn = new QVBoxLayout(m_zoomCard);
    zoomColumn->setContentsMargins(2, 2, 2, 2);
    zoomColumn->setSpacing(0);
    const std::pair<const char*, int> zooms[] = {{"Yaqinlashtirish", 1}, {"Uzoqlashtirish", -1}};
    for (const auto& [label, step] : zooms) {
        auto* button = new QToolButton(m_zoomCard);
        button->setObjectName(step > 0 ? QStringLiteral("zoomIn") : QStringLiteral("zoomOut"));
        button->setAutoRaise(true);
        button->setIcon(material_icons::icon(
            step > 0 ? QStringLiteral("add") : QStringLiteral("remove"), theme.colors.onSurface));
        button->setToolTip(root.t(QString::fromUtf8(label)));
        button->setAccessibleName(button->toolTip());
        const int by = step;
        connect(button, &QToolButton::clicked, this,
                [this, by] { m_map->setZoom(m_map->zoom() + by); });
        zoomColumn->addWidget(button);
    }
    auto* attribution = new QPushButton(QStringLiteral("© OpenStreetMap contributors"), m_map);
    attribution->setObjectName(QStringLiteral("mapAttribution"));
    attribution->setFlat(true);
    attribution->setCursor(Qt::PointingHandCursor);
    attribution->setStyleSheet(QStringLiteral("QPushButton{font-size:11px;padding:1px 4px;"
                                              "background:rgba(255,255,255,0.8);color:#333;"
                                              "border:none;border-radius:0}"));
    connect(attribution, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(mapAttributionPage()); });
    // The loop at the end installs the filter on the map once more. Qt does not call the same
    // filter twice for one object, so this does no harm.
    m_map->installEventFilter(this);

    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("pickerBottom"));
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 10, 16, 10);
    auto* texts = new QVBoxLayout();
    m_point = new QLabel(bottom);
    m_point->setObjectName(QStringLiteral("pickerPoint"));
    m_point->setTextFormat(Qt::PlainText);
    m_point->setWordWrap(true);
    texts->addWidget(m_point);
    m_message = new QLabel(bottom);
    m_message->setObjectName(QStringLiteral("pickerMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setProperty("role", QStringLiteral("error"));
    m_message->hide();
    texts->addWidget(m_message);
    bottomRow->addLayout(texts, 1);
    m_choose = new QPushButton(root.t(QStringLiteral("Nuqtani tanlash")), bottom);
    m_choose->setObjectName(QStringLiteral("choosePoint"));
    m_choose->setProperty("variant", QStringLiteral("filled"));
    m_choose->setIcon(material_icons::icon(QStringLiteral("check"), theme.colors.onPrimary));
    // The result is stored only here, so leaving by the back button or through closeOverlays
    // yields no point.
    connect(m_choose, &QPushButton::clicked, this, [this] {
        if (m_map->selected()) {
            m_result = m_map->selected();
            accept();
        }
    });
    bottomRow->addWidget(m_choose);
    layout->addWidget(bottom);

    connect(&root, &OwnerMobile::closeOverlays, this, &QDialog::reject);
    // Pointer presses and moves anywhere on the page count as activity.
    for (QWidget* w : findChildren<QWidget*>()) {
        w->installEventFilter(this);
    }
    if (parent) {
        resize(parent->window()->size());
    } else {
        resize(900, 700);
    }
    refresh();
}

OwnerLocationPicker::~OwnerLocationPicker() = default;

// Observes without consuming: pointer events are reported to the root and then go on to their
// widget through the base class.
bool OwnerLocationPicker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        m_root.touch();
        break;
    case QEvent::Resize:
        if (watched == m_map) {
            // The size must be settled before the position is computed from it. In a map 800 wide,
            // a card 40 wide goes to x = 748, which leaves a margin of 12.
            m_zoomCard->adjustSize();
            m_zoomCard->move(m_map->width() - m_zoomCard->width() - 12, 12);
            if (auto* a = m_map->findChild<QPushButton*>(QStringLiteral("mapAttribution"))) {
                a->adjustSize();
                a->move(m_map->width() - a->width(), m_map->height() - a->height());
            }
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Derives the text and both buttons from the map's selection and m_locating; call it after
// changing either.
void OwnerLocationPicker::refresh() {
    const auto selected = m_map->selected();
    m_point->setText(
        selected ? pointText(*selected)
                 : m_root.t(QStringLiteral("Muassasa joylashgan nuqtani xaritada bosing.")));
    m_choose->setEnabled(selected.has_value());
    m_myLocation->setEnabled(!m_locating);
}

void OwnerLocationPicker::locationFailed() {
    const QString text =
        m_root.t(QStringLiteral("Geopozitsiya aniqlanmadi. Xaritada nuqtani belgilang."));
    m_message->setText(text);
    m_message->show();
    QPointer<QLabel> message(m_message);
    // The message hides after four seconds, but only if it still shows this text, so a different
    // later message is not cut short.
    QTimer::singleShot(4000, m_message, [message, text] {
        if (message && message->text() == text) {
            message->hide();
        }
    });
    Q_EMIT m_root.notice(text);
}

// Asks once for the current position, from the given source or the system's. A given source
// becomes a child of the dialog and is deleted after its answer.
void OwnerLocationPicker::locate(QGeoPositionInfoSource* source) {
    if (m_locating) {
        return;
    }
    if (!source) {
        source = QGeoPositionInfoSource::createDefaultSource(this);
    } else {
        source->setParent(this);
    }
    // Qt returns null when the platform offers no position source.
    if (!source) {
        locationFailed();
        return;
    }
    // Set before the request, so a second press is ignored while one is running; finish() clears
    // it after success and failure alike.
    m_locating = true;
    refresh();
    QPointer<QGeoPositionInfoSource> guard(source);
    // Ends the request for both outcomes. Disconnecting stops further signals from the source, and
    // deletion is deferred because this runs inside one of them.
    auto finish = [this, guard] {
        m_locating = false;
        if (guard) {
            guard->disconnect(this);
            guard->deleteLater();
        }
        refresh();
    };
    connect(source, &QGeoPositionInfoSource::positionUpdated, this,
            [this, finish](const QGeoPositionInfo& info) {
                const QGeoCoordinate c = info.coordinate();
                if (c.isValid()) {
                    const GeoPoint p{c.latitude(), c.longitude()};
                    // Only moves the pin; the user still has to confirm the point.
                    m_map->setView(p, 16);
                    m_map->setSelected(p);
                } else {
                    locationFailed();
                }
                finish();
            });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [this, finish](QGeoPositionInfoSource::Error) {
                locationFailed();
                finish();
            });
    // Sent after both connections are made, so that even an immediate answer is handled.
    source->requestUpdate(kLocateMs);
}

QCoro::Task<std::optional<GeoPoint>> pickLocation(OwnerMobile& root,
                                                  std::optional<GeoPoint> start) {
    // The active modal widget comes first, so that the picker opens above the dialog that asked
    // for it, such as the venue set-up form.
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) {
        parent = QApplication::activeWindow();
    }
    QPointer<OwnerMobile> rootAlive(&root);
    // Paired with dialogClosed() below, which is left out only when the root itself is gone.
    root.dialogOpened();
    QPointer<OwnerLocationPicker> picker = new OwnerLocationPicker(root, start, parent);
    // The picker must survive its closing, because the chosen point is read from it afterwards.
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    // show() instead of exec(): the coroutine waits for finished without a nested event loop,
    // while the modal flag still blocks the windows behind.
    picker->show();
    picker->activateWindow();
    co_await qCoro(picker.data(), &QDialog::finished);
    std::optional<GeoPoint> chosen;
    // The picker can be destroyed together with its parent during the wait; the answer is then
    // empty, as after a cancel.
    if (picker) {
        chosen = picker->result();
        picker->deleteLater();
    }
    if (rootAlive) {
        root.dialogClosed();
    }
    co_return chosen;
}
