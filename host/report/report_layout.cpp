/*
 * Lays out a report table on a paged device and paints it. paintReport() builds a Layout, whose
 * constructor measures the columns, then the rows, then splits the rows into pages; after that
 * paint() draws one page at a time from those stored results. All lengths are in device units, and
 * fonts are measured against the same device they are painted on. The table needs at least its
 * header row, which paintReport() checks before anything else.
 */
#include "report/report_layout.h"

#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kTitlePoints = 14;
constexpr int kCellPoints = 9;
constexpr int kFootPoints = 8;

// One laid-out page: the rows it shows, body rows only.
struct PageRows {
    qsizetype first = 0;
    qsizetype count = 0;
};

// Holds the finished geometry of one table on one device. It keeps a reference to the table, so
// the table must outlive it. The steps at the end of the constructor depend on each other: row
// heights need the column widths, because text wraps, and the page split needs the row heights.
// Treating a table without cells as one column keeps the divisions by the column count away from
// zero.
class Layout {
public:
    Layout(QPagedPaintDevice& device, const ReportTable& table)
        : m_table(table), m_columns(std::max<qsizetype>(1, table.columnCount())),
          m_mm(device.logicalDpiY() / 25.4), m_area(0, 0, device.width(), device.height()),
          m_titleFont(reportFontFamily()), m_headerFont(reportFontFamily()),
          m_cellFont(reportFontFamily()), m_footFont(reportFontFamily()) {
        m_titleFont.setPointSize(kTitlePoints);
        m_titleFont.setBold(true);
        m_headerFont.setPointSize(kCellPoints);
        m_headerFont.setBold(true);
        m_cellFont.setPointSize(kCellPoints);
        m_footFont.setPointSize(kFootPoints);
        m_padX = 1.5 * m_mm;
        m_padY = 1.0 * m_mm;
        QFontMetricsF title(m_titleFont, &device);
        m_titleHeight = title.height() + 4 * m_mm;
        QFontMetricsF foot(m_footFont, &device);
        m_footHeight = foot.height() + 3 * m_mm;
        fitColumns(device);
        measureRows(device);
        paginate();
    }

    // Draws the page from top to bottom, with y carrying the lower edge of the last row. The title
    // takes room on the first page only, as paginate() also assumes; the two must stay in step or
    // rows would run into the foot.
    void paint(QPainter& painter, qsizetype pageIndex) const {
        const PageRows& page = m_pages[pageIndex];
        qreal y = 0;
        if (pageIndex == 0) {
            painter.setFont(m_titleFont);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(0, 0, m_area.width(), m_titleHeight),
                             Qt::AlignLeft | Qt::AlignTop, m_table.title);
            y = m_titleHeight;
        }
        y = paintRow(painter, 0, y, true);
        for (qsizetype r = page.first; r < page.first + page.count; ++r) {
            y = paintRow(painter, r, y, false);
        }
        painter.setFont(m_footFont);
        painter.setPen(Qt::black);
        // The total is known here because the constructor has already split all the rows into
        // pages.
        const QString number = QStringLiteral("%1 / %2").arg(pageIndex + 1).arg(m_pages.size());
        painter.drawText(QRectF(0, m_area.height() - m_footHeight, m_area.width(), m_footHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, number);
    }

    qsizetype pageCount() const { return m_pages.size(); }

private:
    const QStringList& row(qsizetype index) const { return m_table.rows[index]; }

    // The heading stays left-aligned, and so does a last-column cell that is not a plain number:
    // "150000" goes right, "150 000" stays left.
    bool rightAligned(qsizetype row, qsizetype column) const {
        // The money column, the last one, lines its sums up on the right.
        return row > 0 && column == m_columns - 1 && isPlainNumber(m_table.rows[row].value(column));
    }

    // Column widths: what each column's longest line needs; when the page is
    // too narrow, narrow columns keep their width and the wide ones share the rest.
    void fitColumns(QPagedPaintDevice& device) {
        QFontMetricsF header(m_headerFont, &device);
        QFontMetricsF cell(m_cellFont, &device);
        QList<qreal> natural(m_columns, 0);
        for (qsizetype r = 0; r < m_table.rows.size(); ++r) {
            const QFontMetricsF& metrics = r == 0 ? header : cell;
            for (qsizetype c = 0; c < m_columns; ++c) {
                for (const QString& line : row(r).value(c).split(u'\n')) {
                    // The extra unit leaves slack for rounding, so that a line that just fits is
                    // not wrapped.
                    natural[c] =
                        std::max(natural[c], metrics.horizontalAdvance(line) + 2 * m_padX + 1);
                }
            }
        }
        const qreal available = m_area.width();
        qreal total = 0;
        for (qreal w : natural) {
            total += w;
        }
        m_widths = natural;
        // Everything fits: widths of 100 and 300 on a page of 800 are scaled by 2 to 200 and 600,
        // so the table fills the page.
        if (total <= available) {
            // Spread what is left over the columns in proportion.
            const qreal scale = total > 0 ? available / total : 1;
            for (qreal& w : m_widths) {
                w = total > 0 ? w * scale : available / m_columns;
            }
            return;
        }
        QList<bool> fixed(m_columns, false);
        qreal left = available;
        qsizetype open = m_columns;
        bool changed = true;
        // Each pass fixes the columns that need no more than an equal share of what is left, which
        // raises the share for the others. With needs of 100, 350 and 750 on a width of 900 the
        // share is 300 and fixes the first; then 800 / 2 = 400 fixes the second; the third gets
        // the remaining 450. As the needs together exceed the page, some column stays open to take
        // the rest.
        while (changed && open > 0) {
            changed = false;
            const qreal share = left / open;
            for (qsizetype c = 0; c < m_columns; ++c) {
                if (!fixed[c] && natural[c] <= share) {
                    fixed[c] = true;
                    left -= natural[c];
                    --open;
                    changed = true;
                }
            }
        }
        for (qsizetype c = 0; c < m_columns; ++c) {
            m_widths[c] = fixed[c] ? natural[c] : left / open;
        }
    }

    qreal cellHeight(QPagedPaintDevice& device, qsizetype r, qsizetype c) const {
        QFontMetricsF metrics(r == 0 ? m_headerFont : m_cellFont, &device);
        // The room is practically unlimited in height, so the result is the full height of the
        // wrapped text. The width is kept at 1 or more for columns narrower than their padding.
        const QRectF room(0, 0, std::max<qreal>(1, m_widths[c] - 2 * m_padX), 1e9);
        return metrics.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, row(r).value(c))
            .height();
    }

    void measureRows(QPagedPaintDevice& device) {
        // The room on the first page between title and foot. Capping each row at half of it lets
        // the header and one body row fit together even there.
        const qreal tallest = m_area.height() - m_titleHeight - m_footHeight;
        m_heights.reserve(m_table.rows.size());
        for (qsizetype r = 0; r < m_table.rows.size(); ++r) {
            QFontMetricsF metrics(r == 0 ? m_headerFont : m_cellFont, &device);
            // Starting from one line of text keeps a row of empty cells from collapsing.
            qreal height = metrics.height();
            for (qsizetype c = 0; c < m_columns; ++c) {
                height = std::max(height, cellHeight(device, r, c));
            }
            // A row taller than a page is cut at the page's foot.
            m_heights.append(std::min(height + 2 * m_padY, tallest / 2));
        }
    }

    void paginate() {
        const qreal bottom = m_area.height() - m_footHeight;
        PageRows page;
        // The first page starts below the title and the header row, later pages below the header
        // alone. With a bottom of 100, a title and header of 10 each and rows of 30, two rows end
        // at 80; the third would reach 110 and opens the next page at 10.
        qreal y = m_titleHeight + m_heights[0];
        for (qsizetype r = 1; r < m_table.rows.size(); ++r) {
            // A page is closed only when it holds a row, so no page comes out with just a header
            // in between.
            if (y + m_heights[r] > bottom && page.count > 0) {
                m_pages.append(page);
                page = PageRows{r, 0};
                y = m_heights[0];
            }
            if (page.count == 0) {
                page.first = r;
            }
            ++page.count;
            y += m_heights[r];
        }
        // The last page is added even when it is empty, so a table with only headings still prints
        // one page.
        m_pages.append(page);
    }

    qreal paintRow(QPainter& painter, qsizetype r, qreal y, bool header) const {
        const qreal height = m_heights[r];
        qreal x = 0;
        painter.setFont(header ? m_headerFont : m_cellFont);
        for (qsizetype c = 0; c < m_columns; ++c) {
            const QRectF box(x, y, m_widths[c], height);
            if (header) {
                painter.fillRect(box, QColor(0xe8, 0xea, 0xed));
            }
            // A pen of width 0 is cosmetic: the grid line is one device pixel wide at any
            // resolution.
            painter.setPen(QPen(QColor(0x9a, 0xa0, 0xa6), 0));
            painter.drawRect(box);
            painter.setPen(Qt::black);
            const Qt::Alignment align =
                (rightAligned(r, c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
            // The clip cuts off text that exceeds a capped row height. It has to be undone before
            // the next cell, whose background and border would otherwise be clipped to this box.
            painter.save();
            painter.setClipRect(box);
            painter.drawText(box.adjusted(m_padX, m_padY, -m_padX, -m_padY),
                             align | Qt::TextWordWrap, row(r).value(c));
            painter.restore();
            x += m_widths[c];
        }
        return y + height;
    }

    const ReportTable& m_table;
    qsizetype m_columns;
    qreal m_mm;
    QRectF m_area;
    QFont m_titleFont;
    QFont m_headerFont;
    QFont m_cellFont;
    QFont m_footFont;
    qreal m_padX = 0;
    qreal m_padY = 0;
    qreal m_titleHeight = 0;
    qreal m_footHeight = 0;
    QList<qreal> m_widths;
    QList<qreal> m_heights;
    QList<PageRows> m_pages;
};

} // namespace

QString reportFontFamily() {
    return QStringLiteral("DejaVu Sans");
}

QPageLayout reportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
}

bool paintReport(QPagedPaintDevice& device, const ReportTable& table) {
    if (table.rows.isEmpty()) {
        return false;
    }
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    const Layout layout(device, table);
    for (qsizetype page = 0; page < layout.pageCount(); ++page) {
        // The painter starts on the first page by itself, so a new page is requested only from the
        // second one on.
        if (page > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        layout.paint(painter, page);
    }
    return painter.end();
}
