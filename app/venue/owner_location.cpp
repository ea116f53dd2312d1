/*
 * Reads venue coordinates, builds public links and does the arithmetic between degrees, world
 * pixels and map tiles. worldPixel and pointAtPixel undo each other within the projection's
 * latitudes, except that longitude 180 comes back as -180. tilesCovering works in the same pixel
 * space and yields ids that tileUrl writes into an address template. The functions keep no state
 * between calls.
 */
#include "venue/owner_location.h"

#include "core/api.h"
#include "core/records.h"

#include <QRandomGenerator>
#include <QUrlQuery>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// At this latitude the projected world becomes a square: y is 0 here and the full world size at
// the negative value. Nearer the poles y would run off towards infinity.
constexpr double kMercatorLimit = 85.0511287798066;

// A field read as a real number, whether sent as a number or as text.
std::optional<double> realNumber(const QJsonObject& record, const QString& key) {
    const QJsonValue v = record.value(key);
    if (v.isDouble()) {
        return v.toDouble();
    }
    bool ok = false;
    const double parsed = value(record, key).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(parsed) : std::nullopt;
}

} // namespace

std::optional<GeoPoint> ownerLocation(const QJsonObject& venue) {
    const auto lat = realNumber(venue, QStringLiteral("lat"));
    const auto lon = realNumber(venue, QStringLiteral("lon"));
    // Text such as "nan" parses as a number, and NaN passes both range comparisons, so the finite
    // test is needed as well.
    if (!lat || !lon || !std::isfinite(*lat) || !std::isfinite(*lon) || std::abs(*lat) > 90 ||
        std::abs(*lon) > 180 || (*lat == 0 && *lon == 0)) {
        return std::nullopt;
    }
    return GeoPoint{*lat, *lon};
}

QUrl placeLink(const QString& venueId, const QString& baseAddress) {
    QUrl url(baseAddress);
    url.setPath(QStringLiteral("/"));
    url.setFragment(QString());
    QUrlQuery query;
    // Encoded here so that "&", "=", "+" and "#" of an id stay inside the value.
    query.addQueryItem(QStringLiteral("place"),
                       QString::fromLatin1(QUrl::toPercentEncoding(venueId)));
    url.setQuery(query);
    return url;
}

QUrl placeLink(const QString& venueId) {
    return placeLink(venueId, api::serviceBaseAddress());
}

// Only the path is swapped, so the "place" query of the given link is carried over.
QUrl qrStandLink(const QUrl& placeLink) {
    QUrl url = placeLink;
    url.setPath(QStringLiteral("/qr-stand.html"));
    return url;
}

QString newRequestId() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString hex;
    for (quint32 w : words) {
        // Each word is padded to 8 digits; without that, a word with leading zeros would shorten
        // the text and shift the groups cut below.
        hex += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    }
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
           QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

QPointF worldPixel(const GeoPoint& point, double zoom) {
    const double world = kTileSize * std::exp2(zoom);
    const double lat =
        std::clamp(point.lat, -kMercatorLimit, kMercatorLimit) * std::numbers::pi / 180.0;
    // At zoom 1 the world is 512 pixels wide, so longitude 90 gives 270 / 360 · 512 = 384.
    const double x = (point.lon + 180.0) / 360.0 * world;
    const double y =
        (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * world;
    return {x, y};
}

GeoPoint pointAtPixel(const QPointF& pixel, double zoom) {
    const double world = kTileSize * std::exp2(zoom);
    // fmod keeps the sign of its input, so a negative x needs one world added: at zoom 0, -10
    // becomes 246.
    double x = std::fmod(pixel.x(), world);
    if (x < 0) {
        x += world;
    }
    const double y = std::clamp(pixel.y(), 0.0, world);
    const double lon = x / world * 360.0 - 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * y / world);
    const double lat = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return {lat, lon};
}

size_t qHash(const TileId& tile, size_t seed) {
    // Up to kMaxZoom, x and y need at most 19 bits, so the three shifted parts do not overlap.
    return ::qHash((quint64(tile.z) << 58) ^ (quint64(tile.x) << 29) ^ quint64(tile.y), seed);
}

QList<TileId> tilesCovering(const QPointF& centre, int width, int height, int z) {
    const int count = 1 << z;
    const double left = centre.x() - width / 2.0;
    const double top = centre.y() - height / 2.0;
    const int firstX = int(std::floor(left / kTileSize));
    // The last pixel counts, not the edge after it: a 256-pixel view starting at 0 ends at pixel
    // 255 and needs one column, not two.
    const int lastX = int(std::floor((left + width - 1) / kTileSize));
    const int firstY = std::max(0, int(std::floor(top / kTileSize)));
    const int lastY = std::min(count - 1, int(std::floor((top + height - 1) / kTileSize)));
    struct Placed {
        TileId tile;
        double distance;
    };
    QList<Placed> placed;
    QList<TileId> seen;
    for (int ty = firstY; ty <= lastY; ++ty) {
        for (int tx = firstX; tx <= lastX; ++tx) {
            // The remainder of a negative number is negative in C++, so count is added: with 4
            // columns, tx = -1 becomes 3.
            const TileId tile{z, ((tx % count) + count) % count, ty};
            if (seen.contains(tile)) {
                continue; // a narrow world repeats sideways; one request is enough
            }
            seen.append(tile);
            // Distance uses the unwrapped tx, so a tile across the date line ranks by where it
            // appears in the view.
            const double dx = (tx + 0.5) * kTileSize - centre.x();
            const double dy = (ty + 0.5) * kTileSize - centre.y();
            placed.append({tile, dx * dx + dy * dy});
        }
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.distance < b.distance; });
    QList<TileId> out;
    for (const Placed& p : placed) {
        out.append(p.tile);
    }
    return out;
}

QString tileUrlTemplate() {
    const QString fromEnvironment = qEnvironmentVariable("SADORIK_TILE_URL").trimmed();
    return fromEnvironment.isEmpty() ? QStringLiteral(SADORIK_DEFAULT_TILE_URL) : fromEnvironment;
}

QUrl tileUrl(const QString& urlTemplate, const TileId& tile) {
    QString text = urlTemplate;
    text.replace(QStringLiteral("{z}"), QString::number(tile.z));
    text.replace(QStringLiteral("{x}"), QString::number(tile.x));
    text.replace(QStringLiteral("{y}"), QString::number(tile.y));
    return QUrl(text);
}

QByteArray mapUserAgent() {
    return QStringLiteral("Yolvora-Management/0.4 (+%1)").arg(api::serviceBaseAddress()).toUtf8();
}

QUrl mapAttributionPage() {
    return QUrl(QStringLiteral("https://www.openstreetmap.org/copyright"));
}

QrMatrix qrMatrix(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest code that fits. The text is read up to its
    // first null byte.
    QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    QrMatrix m;
    if (!code) {
        return m;
    }
    m.size = code->width;
    m.dark.resize(qsizetype(code->width) * code->width);
    for (int i = 0; i < code->width * code->width; ++i) {
        // The lowest bit of a module's byte is its colour; the other bits describe its role in the
        // code.
        m.dark[i] = (code->data[i] & 1) != 0;
    }
    QRcode_free(code);
    return m;
}
