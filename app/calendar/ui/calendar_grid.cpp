/*
 * Paints a whole calendar in one viewport and turns mouse and key input into cell and header
 * signals. setContent() replaces the data, records a start colour per cell and starts the fade;
 * the animation moves m_progress, and paintEvent() blends the colours through shownColor(). Texts
 * pass through laidText(), which wraps and caches them, and then drawLaid(), which draws them from
 * an image. Painting, tooltips and input share cellRect(), headerRect() and hit(), so these must
 * agree on the scroll offset and the sizes in m_content. The widget takes the full height of its
 * rows and scrolls sideways only.
 */
#include "calendar/ui/calendar_grid.h"

#include <QFontMetrics>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextOption>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// With integer division a tile is inset by 3 / 2 + 1 = 2 pixels on each side, so a 128 x 33 cell
// holds a 124 x 29 tile.
constexpr int kCellGap = 3;
constexpr int kTextPadding = 6;

// Blends linearly per channel, alpha included. An invalid start colour means there is nothing to
// fade from, so the target is returned at once.
QColor mix(const QColor& from, const QColor& to, double progress) {
    if (progress >= 1.0 || !from.isValid()) {
        return to;
    }
    const QColor a = from.isValid() ? from : QColor(0, 0, 0, 0);
    // An invalid target means transparent. Keeping the red, green and blue of the start lets the
    // tile fade out in its own hue instead of darkening towards black.
    const QColor b = to.isValid() ? to : QColor(a.red(), a.green(), a.blue(), 0);
    const auto lerp = [progress](float x, float y) { return x + (y - x) * float(progress); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

// The mark after a header that opens its day or room.
const QString kLinkMark = QStringLiteral("  ›");

} // namespace

// Fills the first line word by word and elides whatever is left on the second. Text that already
// fits comes back unchanged, without a separator; otherwise runs of spaces between words shrink to
// one, because the text is split and joined again.
QString calendarCellLines(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    int used = 0;
    for (; used < words.size(); ++used) {
        const QString next = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        if (metrics.horizontalAdvance(next) > width) {
            break;
        }
        first = next;
    }
    QString rest;
    // Nothing was taken because the first word alone is too wide, so the cut is made by characters
    // in the whole text. At least one character goes on the first line, however narrow the cell
    // is.
    if (first.isEmpty()) {
        // One word wider than the cell: cut it where it stops fitting.
        int cut = 1;
        while (cut < text.size() && metrics.horizontalAdvance(text.left(cut + 1)) <= width) {
            ++cut;
        }
        // A single word that fits two lines is cut in the middle instead, so
        // that no lone letter ends up on the second line.
        const int half = int(text.size() + 1) / 2;
        // Rounding up gives the first line the extra letter: 11 letters split into 6 and 5, even
        // if 10 would fit on the first line. Both halves must fit, otherwise the cut stays at the
        // widest fitting prefix.
        if (!text.contains(QLatin1Char(' ')) && half <= cut &&
            metrics.horizontalAdvance(text.mid(half)) <= width) {
            cut = half;
        }
        first = text.left(cut);
        rest = text.mid(cut);
    } else {
        rest = words.mid(used).join(QLatin1Char(' '));
    }
    return first + QChar(QChar::LineSeparator) + metrics.elidedText(rest, Qt::ElideRight, width);
}

QString calendarHeaderLine(const QString& text, bool link, const QFontMetrics& metrics, int width) {
    if (!link) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    // The label gives way, the link mark stays.
    const int mark = metrics.horizontalAdvance(kLinkMark);
    // Room for the mark is taken off before eliding: at width 116 with a 12 pixel mark the label
    // gets 104. The lower bound of 0 covers columns narrower than the mark.
    return metrics.elidedText(text, Qt::ElideRight, std::max(0, width - mark)) + kLinkMark;
}

namespace {

// An upper limit; fillRounded() uses a smaller radius for tiles less than 16 pixels wide or high.
constexpr int kTileRadius = 8;

} // namespace

CalendarGrid::CalendarGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("calendarGrid"));
    setFrameShape(QFrame::NoFrame);
    // updateGeometries() fixes the height to fit every row, so there is nothing to scroll
    // vertically.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent() could
    // not change the cursor on hover.
    viewport()->setMouseTracking(true);
    // paintEvent() fills the exposed area itself.
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(32);

    // Starting colours, read from the palette once. A later palette change does not reach
    // m_colors; setColors() replaces them.
    m_colors.background = palette().color(QPalette::Base);
    m_colors.text = palette().color(QPalette::Text);
    m_colors.mutedText = palette().color(QPalette::PlaceholderText);
    m_colors.link = palette().color(QPalette::Link);
    m_colors.line = palette().color(QPalette::Mid);
    m_colors.fixedBackground = palette().color(QPalette::Window);
    m_colors.focus = palette().color(QPalette::Highlight);

    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kColourAnimationMs);
    // Each step only stores the progress and asks for a repaint; the blended colours are worked
    // out while painting.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        viewport()->update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_progress = 1.0;
        viewport()->update();
    });
}

// Order matters here: the colours on screen are read first, while m_content, m_from and m_progress
// still describe the old state, and only then are these replaced.
void CalendarGrid::setContent(Content content) {
    // Each cell fades from the colour it shows now to its new colour; cells
    // that are new show their colour at once.
    QHash<QString, QColor> shown;
    // A fade that is interrupted halfway continues from its blended colour, because shownColor()
    // gives the colour at this moment. If a key occurs twice, the later cell's colour is kept.
    for (int r = 0; r < m_content.cells.size(); ++r) {
        for (int c = 0; c < m_content.cells[r].size(); ++c) {
            shown.insert(m_content.cells[r][c].key, shownColor(r, c));
        }
    }
    bool changed = false;
    QList<QList<QColor>> from;
    from.reserve(content.cells.size());
    for (const QList<Cell>& row : content.cells) {
        QList<QColor> line;
        line.reserve(row.size());
        for (const Cell& cell : row) {
            const auto it = shown.constFind(cell.key);
            // A cell with an unknown key starts at its own colour, so it does not set `changed`
            // and cannot start the animation by itself.
            const QColor start = it != shown.constEnd() ? *it : cell.color;
            changed = changed || start != cell.color;
            line.append(start);
        }
        from.append(line);
    }
    m_content = std::move(content);
    m_from = std::move(from);
    // Texts laid out for the previous content mostly come back (names, times),
    // so they are kept; the cache only starts over when it has grown well past
    // what one grid can show.
    qsizetype cells = 0;
    for (const QList<Cell>& row : m_content.cells) {
        cells += row.size();
    }
    // For example, 10 rows of 7 cells allow 2 * 70 + 64 = 204 texts before the cache is emptied.
    // The constant keeps small grids from clearing it all the time.
    if (m_cellTexts.texts.size() > 2 * cells + 64) {
        m_cellTexts.texts.clear();
    }
    if (m_rowTexts.texts.size() > 2 * rowCount() + 64) {
        m_rowTexts.texts.clear();
    }
    for (LaidTexts* headers : {&m_headerTexts, &m_linkTexts}) {
        if (headers->texts.size() > 2 * columnCount() + 64) {
            headers->texts.clear();
        }
    }
    // Keeps the focused cell inside a grid that has shrunk: row 9 becomes row 4 when 5 rows are
    // left. An index of -1 stays -1, and an empty grid resets it to -1.
    if (m_focusRow >= rowCount() || m_focusColumn >= columnCount()) {
        m_focusRow = rowCount() > 0 ? std::min(m_focusRow, rowCount() - 1) : -1;
        m_focusColumn = columnCount() > 0 ? std::min(m_focusColumn, columnCount() - 1) : -1;
    }
    // Stopping does not emit finished(), so m_progress has to be set here in both branches. Left
    // at a middle value it would keep cells half faded.
    m_animation->stop();
    if (changed) {
        m_progress = 0.0;
        m_animation->start();
    } else {
        m_progress = 1.0;
    }
    updateGeometries();
    viewport()->update();
}

// Takes effect without a fade. Cached text images need no clearing, since drawLaid() compares
// their colour with the pen and redraws them when it differs.
void CalendarGrid::setColors(const Colors& colors) {
    m_colors = colors;
    viewport()->update();
}

void CalendarGrid::scrollToStart() {
    horizontalScrollBar()->setValue(0);
}

// Indexes outside the grid are clamped to its edge, which keyPressEvent() relies on when an arrow
// key steps past the last cell. The widget does not take the keyboard focus here.
void CalendarGrid::setFocusCell(int row, int column) {
    if (rowCount() == 0 || columnCount() == 0) {
        return;
    }
    m_focusRow = std::clamp(row, 0, rowCount() - 1);
    m_focusColumn = std::clamp(column, 0, columnCount() - 1);
    ensureColumnVisible(m_focusColumn);
    viewport()->update();
}

bool CalendarGrid::animating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

// Returns an invalid colour for a position without a cell, which paintEvent() treats as nothing to
// fill. A cell without an entry in m_from shows its final colour.
QColor CalendarGrid::shownColor(int row, int column) const {
    if (row < 0 || row >= m_content.cells.size() || column < 0 ||
        column >= m_content.cells[row].size()) {
        return {};
    }
    const QColor& to = m_content.cells[row][column].color;
    if (m_progress >= 1.0 || row >= m_from.size() || column >= m_from[row].size()) {
        return to;
    }
    return mix(m_from[row][column], to, m_progress);
}

int CalendarGrid::contentWidth() const {
    return m_content.firstColumnWidth + columnCount() * m_content.columnWidth;
}

// Only x follows the scroll bar. With the default sizes and a scroll of 100, row 2 of column 1
// starts at x = 58 + 128 - 100 = 86 and y = 38 + 66 = 104. A column scrolled to the left can begin
// beneath the fixed column.
QRect CalendarGrid::cellRect(int row, int column) const {
    const int x = m_content.firstColumnWidth + column * m_content.columnWidth -
                  horizontalScrollBar()->value();
    const int y = m_content.headerHeight + row * m_content.rowHeight;
    return {x, y, m_content.columnWidth, m_content.rowHeight};
}

QRect CalendarGrid::headerRect(int column) const {
    const int x = m_content.firstColumnWidth + column * m_content.columnWidth -
                  horizontalScrollBar()->value();
    return {x, 0, m_content.columnWidth, m_content.headerHeight};
}

// The inverse of cellRect() and headerRect(). With the default sizes and a scroll of 100, the
// point (200, 110) gives column (200 - 58 + 100) / 128 = 1 and row (110 - 38) / 33 = 2. The fixed
// column counts as nothing, so viewportEvent() works out its rows itself.
QPair<int, int> CalendarGrid::hit(const QPoint& p) const {
    if (p.x() < m_content.firstColumnWidth || p.y() < 0 || p.x() >= viewport()->width()) {
        return {-2, -2};
    }
    const int column = (p.x() - m_content.firstColumnWidth + horizontalScrollBar()->value()) /
                       std::max(1, m_content.columnWidth);
    if (column < 0 || column >= columnCount()) {
        return {-2, -2};
    }
    if (p.y() < m_content.headerHeight) {
        return {-1, column};
    }
    // The header was handled above, so the dividend cannot be negative; the divisor is at least 1
    // in case the row height is zero.
    const int row = (p.y() - m_content.headerHeight) / std::max(1, m_content.rowHeight);
    if (row >= rowCount()) {
        return {-2, -2};
    }
    return {row, column};
}

// The scroll bar's height counts only when there is something to scroll, so the bar's range must
// be up to date before this is asked for. Ten default rows without a bar need 38 + 330 = 368
// pixels plus the frame.
QSize CalendarGrid::sizeHint() const {
    const int bar =
        horizontalScrollBar()->maximum() > 0 ? horizontalScrollBar()->sizeHint().height() : 0;
    return {std::min(contentWidth(), 900),
            m_content.headerHeight + rowCount() * m_content.rowHeight + bar + 2 * frameWidth()};
}

QSize CalendarGrid::minimumSizeHint() const {
    return {m_content.firstColumnWidth + m_content.columnWidth / 2, sizeHint().height()};
}

// Sets the scroll range first, because sizeHint() reads it to decide whether the bar needs room.
// Must run after any change to the content's sizes or the viewport's width.
void CalendarGrid::updateGeometries() {
    QScrollBar* bar = horizontalScrollBar();
    const int visible = std::max(0, viewport()->width() - m_content.firstColumnWidth);
    // Seven default columns are 58 + 7 * 128 = 954 wide, so a viewport of 700 can scroll by 254.
    bar->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    bar->setPageStep(std::max(1, visible));
    const int height = sizeHint().height();
    // Setting the height can lead to resizeEvent(), which calls this method again; the comparison
    // lets that end once the height is right.
    if (height != this->height() || minimumHeight() != height) {
        setFixedHeight(height);
    }
    updateGeometry();
}

// Scrolls by the least amount that brings the column into view. Positions are counted from the end
// of the fixed column: with 642 pixels visible, column 5 spans 640 to 768, so the bar moves to 768
// - 642 = 126.
void CalendarGrid::ensureColumnVisible(int column) {
    QScrollBar* bar = horizontalScrollBar();
    const int left = column * m_content.columnWidth;
    const int visible = std::max(0, viewport()->width() - m_content.firstColumnWidth);
    if (left < bar->value()) {
        bar->setValue(left);
    } else if (left + m_content.columnWidth > bar->value() + visible) {
        bar->setValue(left + m_content.columnWidth - visible);
    }
}

void CalendarGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateGeometries();
}

// Repaints everything instead of shifting the pixels, since the fixed first column must stay in
// place while the others move.
void CalendarGrid::scrollContentsBy(int, int) {
    viewport()->update();
}

// The cached layouts were made with the old font, and the font is not part of their key, so they
// have to be dropped.
void CalendarGrid::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        forgetLaidTexts();
    }
    QAbstractScrollArea::changeEvent(event);
}

void CalendarGrid::forgetLaidTexts() {
    for (LaidTexts* cache : {&m_cellTexts, &m_rowTexts, &m_headerTexts, &m_linkTexts}) {
        cache->texts.clear();
        cache->width = -1;
    }
}

// Finds or creates the layout for a text; cells with equal texts share one entry. A cache holds a
// single width, and asking for another empties it. Use the returned reference before the next call
// on the same cache, as an insertion or a clear can invalidate it.
CalendarGrid::LaidText& CalendarGrid::laidText(LaidTexts& cache, const QString& text, int width,
                                               const QFont& font) {
    if (cache.width != width) {
        cache.texts.clear();
        cache.width = width;
    }
    auto it = cache.texts.find(text);
    if (it != cache.texts.end()) {
        return *it;
    }
    const QFontMetrics metrics(font);
    const QString shown =
        cache.fit == LaidTexts::Fit::TwoLines
            ? calendarCellLines(text, metrics, width)
            : calendarHeaderLine(text, cache.fit == LaidTexts::Fit::Link, metrics, width);
    LaidText laid;
    laid.text.setText(shown);
    // Names that contain markup characters are shown literally, not read as rich text.
    laid.text.setTextFormat(Qt::PlainText);
    QTextOption option(cache.alignment);
    // The lines are already broken to fit; wrapping again could add a third one.
    option.setWrapMode(QTextOption::NoWrap);
    laid.text.setTextOption(option);
    // Gives the alignment a width to work in, so that short texts can be centred in the column.
    laid.text.setTextWidth(width);
    laid.text.prepare(QTransform(), font);
    return *cache.texts.insert(text, laid);
}

// The painter must carry the same font that was passed to laidText(). Only the vertical position
// is worked out here; the horizontal alignment is part of the layout.
void CalendarGrid::drawLaid(QPainter& painter, const QRect& area, LaidText& laid) {
    const QSizeF size = laid.text.size();
    // Rounded to a whole unit: a 16 high text in an area of height 25 at top 40 lands on 45
    // instead of 44.5.
    const QPointF at(area.left(), std::round(area.top() + (area.height() - size.height()) / 2));
    const QRgb color = painter.pen().color().rgba();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The image is redrawn when the pen's colour or the screen's pixel ratio differs from the last
    // use, for instance after moving to another screen.
    if (laid.image.isNull() || laid.color != color || laid.image.devicePixelRatioF() != ratio) {
        // At least one pixel in size, as a null pixmap would be taken for a missing image on every
        // paint.
        laid.image = QPixmap((size * ratio).toSize().expandedTo(QSize(1, 1)));
        laid.image.setDevicePixelRatio(ratio);
        laid.image.fill(Qt::transparent);
        QPainter image(&laid.image);
        image.setFont(painter.font());
        image.setPen(painter.pen());
        image.drawStaticText(QPointF(0, 0), laid.text);
        laid.color = color;
    }
    painter.drawPixmap(at, laid.image);
}

void CalendarGrid::fillRounded(QPainter& painter, const QRect& tile, const QColor& color) {
    // The radius never exceeds half a side: a 124 x 29 tile gets min(8, 62, 14) = 8. Tiles under 2
    // pixels in either direction are filled as plain rectangles.
    const int r = std::min({kTileRadius, tile.width() / 2, tile.height() / 2});
    if (r <= 0) {
        painter.fillRect(tile, color);
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (m_corners.size() > 64) {
        m_corners.clear(); // a colour fade passes through many colours
    }
    // The key is the colour alone, so the pixel ratio and the size are compared as well before a
    // circle is reused.
    QPixmap& circle = m_corners[color.rgba()];
    if (circle.isNull() || circle.devicePixelRatioF() != ratio ||
        circle.deviceIndependentSize().toSize() != QSize(2 * r, 2 * r)) {
        circle = QPixmap(QSize(2 * r, 2 * r) * ratio);
        circle.setDevicePixelRatio(ratio);
        circle.fill(Qt::transparent);
        QPainter p(&circle);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(0, 0, 2 * r, 2 * r));
    }
    // The middle column full height, the side strips between the corners,
    // then the four quarters of the circle; no two parts overlap, so a
    // see-through colour is laid down once everywhere.
    painter.fillRect(QRect(tile.left() + r, tile.top(), tile.width() - 2 * r, tile.height()),
                     color);
    painter.fillRect(QRect(tile.left(), tile.top() + r, r, tile.height() - 2 * r), color);
    // QRect::right() is the last pixel inside the tile, hence the + 1: a tile from 60 to 183 gets
    // its right strip at 176 to 183.
    painter.fillRect(QRect(tile.right() - r + 1, tile.top() + r, r, tile.height() - 2 * r), color);
    // Target positions are in logical units, but the source rectangle counts the pixmap's own
    // pixels. At ratio 2 and radius 8 the top right quarter is read from x = 16, 16 pixels wide.
    const auto corner = [&](int x, int y, int sx, int sy) {
        painter.drawPixmap(QRectF(x, y, r, r), circle,
                           QRectF(sx * ratio, sy * ratio, r * ratio, r * ratio));
    };
    corner(tile.left(), tile.top(), 0, 0);
    corner(tile.right() - r + 1, tile.top(), r, 0);
    corner(tile.left(), tile.bottom() - r + 1, 0, r);
    corner(tile.right() - r + 1, tile.bottom() - r + 1, r, r);
}

// Draws in layers: background, then headers and cells clipped to the scrolling area, then the
// fixed column and the two separating lines on top.
void CalendarGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const Content& c = m_content;
    const int width = viewport()->width();
    const int offset = horizontalScrollBar()->value();
    painter.fillRect(event->rect(), m_colors.background);

    // Only the rows that are exposed are drawn: in a tall grid inside a
    // scrolled page that is a screenful, not every row.
    const QRect exposed = event->rect();
    const int rowStep = std::max(1, c.rowHeight);
    // An exposed top of 110 gives (110 - 38) / 33 = row 2. A top inside the header can give a
    // negative result, which becomes row 0.
    const int firstRow = std::max(0, (exposed.top() - c.headerHeight) / rowStep);
    const int lastRow = std::min(rowCount() - 1, (exposed.bottom() - c.headerHeight) / rowStep);

    // Only the columns that can be seen are drawn.
    const int firstColumn = std::max(0, offset / std::max(1, c.columnWidth));
    const int lastColumn = std::min(columnCount() - 1, (offset + width - c.firstColumnWidth) /
                                                           std::max(1, c.columnWidth));

    QFont headerFont = font();
    headerFont.setBold(true);
    const QFontMetrics headerMetrics(headerFont);

    painter.save();
    painter.setClipRect(
        QRect(c.firstColumnWidth, 0, width - c.firstColumnWidth, viewport()->height()));
    painter.setFont(headerFont);
    for (int col = firstColumn; col <= lastColumn; ++col) {
        const QRect box = headerRect(col);
        const Header& header = c.columns[col];
        painter.setPen(header.link ? m_colors.link : m_colors.text);
        // The width given to laidText() must equal that of the area drawn into, or the centring
        // would be off.
        drawLaid(painter, box.adjusted(kTextPadding, 0, -kTextPadding, 0),
                 laidText(header.link ? m_linkTexts : m_headerTexts, header.text,
                          box.width() - 2 * kTextPadding, headerFont));
    }
    painter.setFont(font());
    for (int row = firstRow; row <= lastRow; ++row) {
        // value() gives an empty row when there are more labels than rows of cells, and the loop
        // below also stops at the end of a short row.
        const QList<Cell>& line = c.cells.value(row);
        for (int col = firstColumn; col <= lastColumn && col < line.size(); ++col) {
            const QRect box = cellRect(row, col);
            const QRect tile = box.adjusted(kCellGap / 2 + 1, kCellGap / 2 + 1, -kCellGap / 2 - 1,
                                            -kCellGap / 2 - 1);
            const QColor fill = shownColor(row, col);
            if (fill.isValid() && fill.alpha() > 0) {
                if (c.rounded) {
                    fillRounded(painter, tile, fill);
                } else {
                    painter.fillRect(tile, fill);
                }
            }
            if (!c.rounded) {
                painter.setPen(m_colors.line);
                // The outline of drawRect() reaches one pixel beyond the rectangle's width and
                // height, so it is shrunk to stay within the tile.
                painter.drawRect(tile.adjusted(0, 0, -1, -1));
            }
            const Cell& cell = line[col];
            if (!cell.text.isEmpty()) {
                painter.setPen(m_colors.text);
                const QRect area = tile.adjusted(kTextPadding, 2, -kTextPadding, -2);
                drawLaid(painter, area, laidText(m_cellTexts, cell.text, area.width(), font()));
            }
            // Drawn after the fill and the text so that neither covers the frame. It disappears
            // while the widget lacks the keyboard focus, though the focused cell is remembered.
            if (hasFocus() && row == m_focusRow && col == m_focusColumn) {
                QPen pen(m_colors.focus);
                pen.setWidth(2);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(tile.adjusted(1, 1, -1, -1));
            }
        }
    }
    // Lifts the clip, which would otherwise cut away the fixed column.
    painter.restore();

    // The fixed first column, drawn over whatever scrolled beneath it.
    const QRect fixed(0, 0, c.firstColumnWidth, viewport()->height());
    painter.fillRect(fixed, m_colors.fixedBackground);
    painter.setPen(m_colors.mutedText);
    painter.setFont(headerFont);
    painter.drawText(
        QRect(kTextPadding, 0, c.firstColumnWidth - 2 * kTextPadding, c.headerHeight),
        Qt::AlignVCenter | Qt::AlignLeft,
        headerMetrics.elidedText(c.corner, Qt::ElideRight, c.firstColumnWidth - 2 * kTextPadding));
    painter.setFont(font());
    painter.setPen(m_colors.text);
    for (int row = firstRow; row <= lastRow; ++row) {
        const QRect label(kTextPadding, c.headerHeight + row * c.rowHeight,
                          c.firstColumnWidth - 2 * kTextPadding, c.rowHeight);
        drawLaid(painter, label, laidText(m_rowTexts, c.rowLabels[row], label.width(), font()));
    }
    painter.setPen(m_colors.line);
    painter.drawLine(c.firstColumnWidth - 1, 0, c.firstColumnWidth - 1, viewport()->height());
    painter.drawLine(0, c.headerHeight - 1, width, c.headerHeight - 1);
}

// Answers tooltip requests for cells, headers and row labels. Headers and labels show their full
// text, which may be elided in the grid.
bool CalendarGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [row, column] = hit(help->pos());
        QString tip;
        QRect area;
        if (row >= 0) {
            tip = m_content.cells.value(row).value(column).tooltip;
            area = cellRect(row, column);
        } else if (row == -1) {
            tip = m_content.columns.value(column).text;
            area = headerRect(column);
        } else if (help->pos().x() < m_content.firstColumnWidth) {
            const int labelRow =
                (help->pos().y() - m_content.headerHeight) / std::max(1, m_content.rowHeight);
            // The height check is needed because division rounds towards zero: y = 10 gives (10 -
            // 38) / 33 = 0, and the corner would show the first row's label.
            if (help->pos().y() >= m_content.headerHeight && labelRow < rowCount()) {
                tip = m_content.rowLabels[labelRow];
            }
        }
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport(), area);
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Remembers what was pressed and moves the focus there at once; activation waits for the release.
void CalendarGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_pressed = hit(event->position().toPoint());
    if (m_pressed.first >= 0) {
        m_focusRow = m_pressed.first;
        m_focusColumn = m_pressed.second;
        viewport()->update();
    }
    event->accept();
}

void CalendarGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPair<int, int> released = hit(event->position().toPoint());
    // Resetting m_pressed means one press can activate at most once. Pressing on one cell and
    // releasing on another does nothing.
    const QPair<int, int> pressed = std::exchange(m_pressed, {-2, -2});
    event->accept();
    if (released != pressed) {
        return;
    }
    // Two misses also compare equal, but {-2, -2} matches neither branch. The signals come last,
    // so no member is read after a slot has run, even if it replaces the content.
    if (released.first >= 0) {
        Q_EMIT cellActivated(released.first, released.second);
    } else if (released.first == -1 && m_content.columns.value(released.second).link) {
        Q_EMIT headerActivated(released.second);
    }
}

void CalendarGrid::mouseMoveEvent(QMouseEvent* event) {
    const auto [row, column] = hit(event->position().toPoint());
    // value() returns a default header, which is not a link, for a column that does not exist.
    const bool clickable = row >= 0 || (row == -1 && m_content.columns.value(column).link);
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

// Moves a copy of the focus position and leaves the range check to setFocusCell(). Keys not
// handled here go to the base class.
void CalendarGrid::keyPressEvent(QKeyEvent* event) {
    if (rowCount() == 0 || columnCount() == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    int row = std::max(0, m_focusRow);
    int column = std::max(0, m_focusColumn);
    switch (event->key()) {
    case Qt::Key_Left:
        --column;
        break;
    case Qt::Key_Right:
        ++column;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Home:
        column = 0;
        break;
    case Qt::Key_End:
        column = columnCount() - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a focused cell the key only puts the focus on the first one; a second press
        // activates it.
        if (m_focusRow >= 0 && m_focusColumn >= 0) {
            Q_EMIT cellActivated(m_focusRow, m_focusColumn);
        } else {
            setFocusCell(0, 0);
        }
        event->accept();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    setFocusCell(row, column);
    event->accept();
}

void CalendarGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // A cell focused earlier is kept. Otherwise the first row is used, in the column at the left
    // edge of the scrolled area, so that taking the focus does not scroll the grid.
    if (m_focusRow < 0 && rowCount() > 0 && columnCount() > 0) {
        m_focusRow = 0;
        m_focusColumn =
            std::clamp(horizontalScrollBar()->value() / std::max(1, m_content.columnWidth), 0,
                       columnCount() - 1);
    }
    viewport()->update();
}

// The repaint removes the focus frame, which depends on hasFocus().
void CalendarGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
