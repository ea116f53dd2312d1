// The painted calendar grid: what reaches the screen after the colours, the
// font or the content change, since the grid keeps its texts laid out and
// drawn between paints; how texts are fitted to cells and headers; how
// rounded tiles are filled.
#include "calendar/ui/calendar_grid.h"

#include <QApplication>
#include <QImage>
#include <QTest>

namespace {

CalendarGrid::Content oneCell(const QString& text, int columnWidth = 128, bool rounded = false,
                              const QColor& fill = QColor()) {
    CalendarGrid::Content content;
    content.corner = QStringLiteral("Xona");
    content.rowLabels = {QStringLiteral("Xona 1")};
    content.columns = {{QStringLiteral("10.03"), false}};
    content.cells = {{{QStringLiteral("c"), text, QString(), fill}}};
    content.columnWidth = columnWidth;
    content.rowHeight = 60;
    content.rounded = rounded;
    return content;
}

CalendarGrid::Colors colors(const QColor& text) {
    CalendarGrid::Colors c;
    c.background = Qt::white;
    c.text = text;
    c.mutedText = Qt::gray;
    c.link = Qt::blue;
    c.line = Qt::lightGray;
    c.fixedBackground = Qt::white;
    c.focus = Qt::darkBlue;
    return c;
}

QImage paint(CalendarGrid& grid) {
    QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    grid.viewport()->render(&image);
    return image;
}

// The box holding every pixel within `area` that is close to `color`.
QRect ink(const QImage& image, const QRect& area, const QColor& color) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) +
                    std::abs(p.blue() - color.blue()) <
                60) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

} // namespace

class CalendarGridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A text kept from an earlier paint is drawn in the colour of now.
    void textFollowsTheColours() {
        CalendarGrid grid;
        grid.setColors(colors(Qt::red));
        grid.setContent(oneCell(QStringLiteral("Kutilmoqda")));
        grid.resize(400, grid.sizeHint().height());
        const QRect cell = grid.cellRect(0, 0);

        QVERIFY(!ink(paint(grid), cell, Qt::red).isEmpty());
        grid.setColors(colors(Qt::blue));
        const QImage after = paint(grid);
        QVERIFY(!ink(after, cell, Qt::blue).isEmpty());
        QVERIFY(ink(after, cell, Qt::red).isEmpty());
    }

    // A larger font is laid out again: the text grows, and where it no
    // longer fits one line it takes two.
    void textFollowsTheFont() {
        CalendarGrid grid;
        grid.setColors(colors(Qt::black));
        grid.setContent(oneCell(QStringLiteral("Eganing broni · Tasdiqlangan"), 240));
        grid.resize(400, grid.sizeHint().height());
        QFont small = grid.font();
        small.setPixelSize(10);
        grid.setFont(small);
        const QRect cell = grid.cellRect(0, 0);
        const QRect before = ink(paint(grid), cell.adjusted(2, 2, -2, -2), Qt::black);

        QFont large = small;
        large.setPixelSize(20);
        grid.setFont(large);
        const QRect after = ink(paint(grid), cell.adjusted(2, 2, -2, -2), Qt::black);
        QVERIFY(!before.isEmpty());
        QVERIFY2(after.height() > 2 * before.height(),
                 qPrintable(QStringLiteral("%1 then %2").arg(before.height()).arg(after.height())));
    }

    // How texts are fitted to cells and headers, whatever the font.
    void fittedTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("widthOf"); // the cell is as wide as this text
        QTest::addColumn<QStringList>("lines");
        const QFontMetrics m(QApplication::font());
        QTest::newRow("fits") << "Kutilmoqda"
                              << "Kutilmoqda" << QStringList{"Kutilmoqda"};
        QTest::newRow("at the space") << "Eganing broni"
                                      << "Eganing bron" << QStringList{"Eganing", "broni"};
        QTest::newRow("one long word, cut in the middle")
            << "Tasdiqlangan"
            << "Tasdiqla" << QStringList{"Tasdiq", "langan"};
        const QString rest = m.elidedText(QStringLiteral("· Tasdiqlangan bron"), Qt::ElideRight,
                                          m.horizontalAdvance(QStringLiteral("Eganing broni")));
        QTest::newRow("more than two lines")
            << "Eganing broni · Tasdiqlangan bron"
            << "Eganing broni" << QStringList{"Eganing broni", rest};
    }
    void fittedTexts() {
        QFETCH(QString, text);
        QFETCH(QString, widthOf);
        QFETCH(QStringList, lines);
        const QFontMetrics m(QApplication::font());
        const int width = m.horizontalAdvance(widthOf);
        const QString shown = calendarCellLines(text, m, width);
        QCOMPARE(shown.split(QChar(QChar::LineSeparator)), lines);
        for (const QString& line : lines) {
            QVERIFY(m.horizontalAdvance(line) <= width);
        }
        if (lines.join(QLatin1Char(' ')).size() < text.size()) { // some left out
            QVERIFY(lines[1].endsWith(QChar(0x2026)));
        }
    }

    void headersKeepTheirLinkMark() {
        const QFontMetrics m(QApplication::font());
        const QString label = QStringLiteral("Mini-futbol maydoni");
        const int width = m.horizontalAdvance(QStringLiteral("Mini-futbol"));
        const QString link = calendarHeaderLine(label, true, m, width);
        QVERIFY2(link.endsWith(QStringLiteral("  ›")) && link.contains(QChar(0x2026)),
                 qPrintable(link));
        QVERIFY(m.horizontalAdvance(link) <= width);
        QVERIFY(!calendarHeaderLine(label, false, m, width).contains(QStringLiteral("›")));
        QCOMPARE(calendarHeaderLine(QStringLiteral("10.03"), true, m, 200),
                 QStringLiteral("10.03  ›"));
    }

    // New content with the same text in a narrower column is wrapped again.
    void textFollowsTheColumnWidth() {
        CalendarGrid grid;
        grid.setColors(colors(Qt::black));
        const QString text = QStringLiteral("Eganing broni · Tasdiqlangan");
        grid.setContent(oneCell(text, 300));
        grid.resize(400, grid.sizeHint().height());
        const QRect wide = ink(paint(grid), grid.cellRect(0, 0).adjusted(2, 2, -2, -2), Qt::black);

        grid.setContent(oneCell(text, 110));
        const QRect cell = grid.cellRect(0, 0);
        const QRect narrow = ink(paint(grid), cell.adjusted(2, 2, -2, -2), Qt::black);
        QVERIFY(!wide.isEmpty());
        QVERIFY(narrow.width() < cell.width());
        QVERIFY(narrow.height() > wide.height() * 3 / 2); // two lines now
    }

    // A rounded tile: its corners are cut, and a see-through colour is laid
    // down once everywhere inside, with no darker seams where parts meet.
    void roundedTilesHaveOneEvenColour() {
        CalendarGrid grid;
        grid.setColors(colors(Qt::black));
        const QColor fill(0, 0, 200, 100);
        grid.setContent(oneCell(QString(), 128, true, fill));
        grid.resize(400, grid.sizeHint().height());
        const QImage image = paint(grid);
        const QRect cell = grid.cellRect(0, 0);
        const QColor middle = image.pixelColor(cell.center());
        QVERIFY(middle != QColor(Qt::white));

        // Find the tile: the first row and column, from the cell's corner,
        // that carries the colour in the middle of the tile.
        const int y = cell.center().y();
        int left = cell.left();
        while (left < cell.center().x() && image.pixelColor(left, y) != middle) {
            ++left;
        }
        int top = cell.top();
        while (top < cell.center().y() && image.pixelColor(cell.center().x(), top) != middle) {
            ++top;
        }
        QVERIFY(left > cell.left() && top > cell.top());
        QCOMPARE(image.pixelColor(left, top), QColor(Qt::white)); // the corner is cut
        // Along the edges and across the middle, one colour.
        for (int x = left; x < cell.center().x(); ++x) {
            QCOMPARE(image.pixelColor(x, y), middle);
        }
        for (int yy = top + 9; yy < cell.center().y(); ++yy) {
            QCOMPARE(image.pixelColor(left, yy), middle);
            QCOMPARE(image.pixelColor(left + 8, yy), middle);
        }
    }
};

QTEST_MAIN(CalendarGridTest)
#include "calendar_grid_test.moc"
