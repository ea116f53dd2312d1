/*
 * Turns icon names into QIcons drawn from a font, so they stay sharp at different sizes and take
 * the caller's colour. icon looks the name up in the code point table, has the font loaded on
 * first need, and hands the glyph to a GlyphIconEngine that draws it as text. An unknown name or a
 * missing font gives a null icon instead of an error. The font family is settled once and shared
 * by later calls.
 */
#include "core/ui/material_icons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace material_icons {
namespace {

// Code points of the icons the program uses (from the font's codepoint list).
const QHash<QString, char16_t>& codePoints() {
    // Built on the first call and kept. A value must fit one UTF-16 unit, because glyph returns a
    // single QChar; a code point above 0xffff would not fit the table.
    static const QHash<QString, char16_t> table = {
        {"account_balance_wallet", 0xe850},
        {"add", 0xe145},
        {"add_a_photo", 0xe439},
        {"apps", 0xe5c3},
        {"arrow_back", 0xe5c4},
        {"arrow_upward", 0xe5d8},
        {"attach_money", 0xe227},
        {"badge", 0xea67},
        {"bar_chart", 0xe26b},
        {"bed", 0xefdf},
        {"block", 0xe14b},
        {"broken_image", 0xe3ad},
        {"build", 0xe869},
        {"calendar_month", 0xebcc},
        {"campaign", 0xef49},
        {"celebration", 0xea65},
        {"check", 0xe5ca},
        {"checklist", 0xe6b1},
        {"chevron_left", 0xe5cb},
        {"chevron_right", 0xe5cc},
        {"cleaning_services", 0xf0ff},
        {"clear", 0xe14c},
        {"close", 0xe5cd},
        {"content_copy", 0xe14d},
        {"dashboard", 0xe871},
        {"date_range", 0xe916},
        {"delete", 0xe872},
        {"download", 0xf090},
        {"edit", 0xe3c9},
        {"error", 0xe000},
        {"event", 0xe878},
        {"event_busy", 0xe615},
        {"expand_less", 0xe5ce},
        {"expand_more", 0xe5cf},
        {"filter_list", 0xe152},
        {"flag", 0xe153},
        {"hide_image", 0xf022},
        {"history", 0xe889},
        {"holiday_village", 0xe58a},
        {"info", 0xe88e},
        {"insights", 0xf092},
        {"key", 0xe73c},
        {"link", 0xe157},
        {"list", 0xe896},
        {"location_on", 0xe0c8},
        {"lock", 0xe897},
        {"lock_open", 0xe898},
        {"login", 0xea77},
        {"logout", 0xe9ba},
        {"manage_accounts", 0xf02e},
        {"map", 0xe55b},
        {"meeting_room", 0xeb4f},
        {"menu", 0xe5d2},
        {"more_vert", 0xe5d4},
        {"my_location", 0xe55c},
        {"notifications", 0xe7f4},
        {"open_in_new", 0xe89e},
        {"pause", 0xe034},
        {"payments", 0xef63},
        {"person", 0xe7fd},
        {"person_add", 0xe7fe},
        {"person_off", 0xe510},
        {"photo_library", 0xe413},
        {"play_arrow", 0xe037},
        {"print", 0xe8ad},
        {"qr_code", 0xef6b},
        {"receipt_long", 0xef6e},
        {"refresh", 0xe5d5},
        {"restaurant_menu", 0xe561},
        {"save", 0xe161},
        {"schedule", 0xe8b5},
        {"search", 0xe8b6},
        {"send", 0xe163},
        {"share", 0xe80d},
        {"sports_esports", 0xea28},
        {"sports_soccer", 0xea2f},
        {"star", 0xe838},
        {"sticky_note_2", 0xf1fc},
        {"store", 0xe8d1},
        {"storefront", 0xea12},
        {"sync", 0xe627},
        {"timeline", 0xe922},
        {"translate", 0xe8e2},
        {"tune", 0xe429},
        {"upload", 0xf09b},
        {"videocam", 0xe04b},
        {"visibility", 0xe8f4},
        {"visibility_off", 0xe8f5},
        {"warning", 0xe002},
    };
    return table;
}

// Lists the places in order of preference: the path from the environment variable, then the
// folders around the program, then the system's font folder. The environment value is a full path
// to the font file, while the others get the file name appended.
QStringList fontCandidates() {
    const QString file = QString::fromLatin1(kFontFile);
    QStringList places;
    const QString chosen = qEnvironmentVariable("SADORIK_ICON_FONT");
    if (!chosen.isEmpty()) {
        places << chosen;
    }
    const QDir program(QCoreApplication::applicationDirPath());
    places << program.filePath(QStringLiteral("data/") + file) << program.filePath(file)
           << program.filePath(QStringLiteral("../data/") + file)
           << QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/") + file;
    return places;
}

// Takes the first candidate that exists and really loads. A file that Qt cannot read as a font
// gives an id of -1 and no families, and the search moves on to the next place.
QString loadFont() {
    for (const QString& path : fontCandidates()) {
        if (!QFileInfo::exists(path)) {
            continue;
        }
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id >= 0 && !families.isEmpty()) {
            return families.first();
        }
    }
    qWarning("The icon font %s was not found; icons are left out", kFontFile);
    return {};
}

// Draws one glyph at whatever size is asked for, rather than scaling a stored picture. The family
// and glyph must be usable already, which icon checks before making an engine.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(QString family, QChar glyph, QColor color)
        : m_family(std::move(family)), m_glyph(glyph), m_color(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = m_color;
        if (mode == QIcon::Disabled) {
            // Fades in proportion to the given colour: an opaque one drops to 0.38, one at half
            // opacity to 0.19. The other modes and the on/off state draw in the plain colour.
            color.setAlphaF(color.alphaF() * 0.38f);
        }
        QFont font(m_family);
        // The shorter side sets the size, so a 24 x 18 rectangle gets an 18-pixel glyph. The lower
        // bound of 1 covers an empty rectangle, as Qt rejects a pixel size of zero.
        font.setPixelSize(std::max(1, std::min(rect.width(), rect.height())));
        font.setStyleStrategy(QFont::PreferAntialias);
        // The painter belongs to the caller, so its font, pen and hints are put back afterwards.
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(rect, Qt::AlignCenter, QString(m_glyph));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // A size of 24 x 24 at scale 2 is painted on 48 x 48 pixels, and the ratio set below makes
        // it show as 24 x 24 again.
        const QSize pixels = size * scale;
        QPixmap pixmap(pixels);
        // A new pixmap starts with undefined content, so it is cleared before the glyph is drawn.
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed and returned. The
            // ratio is set only after that, so paint works in plain pixels.
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), pixels), mode, state);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    bool isNull() override { return false; }
    // QIcon clones the engine when a shared icon has to detach, so the copy must carry the full
    // state.
    QIconEngine* clone() const override { return new GlyphIconEngine(m_family, m_glyph, m_color); }
    QString key() const override { return QStringLiteral("material-glyph"); }

private:
    QString m_family;
    QChar m_glyph;
    QColor m_color;
};

} // namespace

// The first call must come after the application object exists, since loading needs the program's
// folder and the font database. The result is kept even when it is empty: a font added later is
// not noticed until a restart, and the warning is not repeated.
QString fontFamily() {
    static const QString family = loadFont();
    return family;
}

QChar glyph(const QString& name) {
    // A name outside the table gives the null character, which icon takes as no such icon.
    return QChar(codePoints().value(name, 0));
}

QIcon icon(const QString& name, const QColor& color) {
    const QChar symbol = glyph(name);
    // Checked before the font, so an unknown name does not trigger loading.
    if (symbol.isNull()) {
        return {};
    }
    const QString family = fontFamily();
    if (family.isEmpty()) {
        return {};
    }
    // The QIcon takes ownership of the engine. The colour is fixed here, so a caller that follows
    // the palette has to ask for a new icon when it changes.
    return QIcon(new GlyphIconEngine(family, symbol, color));
}

} // namespace material_icons
