#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>
#include <QUrl>

#include <optional>

// Points on the map, the public links of a venue, and the arithmetic of the
// map's tiles.

// Latitude and longitude in degrees (WGS 84).
struct GeoPoint {
    double lat = 0;
    double lon = 0;
    bool operator==(const GeoPoint&) const = default;
};

// The venue's "lat" and "lon" read as numbers: none unless both are finite,
// |lat| ≤ 90, |lon| ≤ 180 and they are not both zero (0, 0 is "no location").
std::optional<GeoPoint> ownerLocation(const QJsonObject& venue);

// The public link of a venue's page: the service's base address with the
// path "/" and the one query parameter "place" = the id, percent-encoded.
QUrl placeLink(const QString& venueId, const QString& baseAddress);
QUrl placeLink(const QString& venueId);
// The venue's printable QR stand: the place link with the path "/qr-stand.html".
QUrl qrStandLink(const QUrl& placeLink);

// A request id for a create that must not happen twice: 32 lower-case
// hexadecimal digits from the system's secure generator, in groups of 8, 4,
// 4, 4 and 12 joined with "-".
QString newRequestId();

// --- Web Mercator tiles (EPSG:3857, 256-pixel tiles addressed z/x/y) --------

inline constexpr int kTileSize = 256;
inline constexpr int kMinZoom = 5;
inline constexpr int kMaxZoom = 19;

// The point's position in pixels on the whole map at that zoom (the world is
// 256 · 2^zoom pixels wide; x grows east, y grows south). Latitudes are
// clamped to the projection's ±85.0511°.
QPointF worldPixel(const GeoPoint& point, double zoom);
// The point at a world pixel of that zoom (x wraps around the world).
GeoPoint pointAtPixel(const QPointF& pixel, double zoom);

struct TileId {
    int z = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileId&) const = default;
};
size_t qHash(const TileId& tile, size_t seed = 0);

// The tiles that cover a view `width` × `height` pixels centred on the world
// pixel `centre` at the whole zoom `z`; x wraps around, rows outside the map
// are left out. Ordered from the centre outwards, so the middle loads first.
QList<TileId> tilesCovering(const QPointF& centre, int width, int height, int z);

// The tile address template with "{z}", "{x}" and "{y}": SADORIK_TILE_URL from
// the environment when set, else the address the program was built with
// (OpenStreetMap's standard tiles).
QString tileUrlTemplate();
QUrl tileUrl(const QString& urlTemplate, const TileId& tile);
// "Yolvora-Management/0.4 (+" + the service's base address + ")".
QByteArray mapUserAgent();
// OpenStreetMap's attribution page.
QUrl mapAttributionPage();

// --- QR code ----------------------------------------------------------------

// The modules of the QR code of `text` (libqrencode, error correction M,
// 8-bit data); `dark` row by row, `size` × `size`, without the quiet zone.
// Empty when the text cannot be encoded.
struct QrMatrix {
    int size = 0;
    QList<bool> dark;
    bool at(int x, int y) const { return dark[y * size + x]; }
};
QrMatrix qrMatrix(const QString& text);
