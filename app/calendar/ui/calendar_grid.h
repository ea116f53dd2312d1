#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QStaticText>
#include <QString>
#include <QStringList>

class QFontMetrics;
class QPainter;

// A cell's text as the grid shows it: broken into at most two lines that fit
// `width` (lines apart by U+2028), the second ending in an ellipsis when the
// text needs more. A single word too wide for one line is cut in the middle.
QString calendarCellLines(const QString& text, const QFontMetrics& metrics, int width);
// A header's text on one line of `width`; a link keeps its " ›" mark whole.
QString calendarHeaderLine(const QString& text, bool link, const QFontMetrics& metrics, int width);

class QVariantAnimation;

// A calendar grid drawn in one widget: a fixed first column with the corner
// and the row labels, and beside it columns that scroll horizontally, each
// with a header and one cell per row. Nothing here is a widget per cell.
//
// The mouse and the keyboard act on cells: a click on a cell or a header, or
// Enter / Space on the cell with the keyboard focus (moved with the arrow
// keys, Home and End), is reported by `cellActivated` / `headerActivated`.
// Hovering shows the cell's tooltip. A cell whose colour changes fades to the
// new colour over `kColourAnimationMs`.
class CalendarGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kColourAnimationMs = 200;

    struct Cell {
        QString key; // the same cell across updates (its colour animates)
        QString text;
        QString tooltip;
        QColor color; // invalid: transparent
    };
    struct Header {
        QString text;
        bool link = false; // drawn as a link, with a "›" after it, and clickable
    };
    struct Content {
        QString corner;
        QStringList rowLabels;
        QList<Header> columns;
        QList<QList<Cell>> cells; // [row][column]
        int firstColumnWidth = 58;
        int columnWidth = 128;
        int rowHeight = 33;
        int headerHeight = 38;
        bool rounded = false; // cells drawn as rounded tiles with a gap
    };
    struct Colors {
        QColor background;
        QColor text;
        QColor mutedText;
        QColor link;
        QColor line;
        QColor fixedBackground;
        QColor focus;
    };

    explicit CalendarGrid(QWidget* parent = nullptr);

    void setContent(Content content);
    const Content& content() const { return m_content; }
    void setColors(const Colors& colors);

    // The first scrollable column is shown again.
    void scrollToStart();

    // The cell focused with the keyboard ({-1, -1} before any).
    int focusRow() const { return m_focusRow; }
    int focusColumn() const { return m_focusColumn; }
    void setFocusCell(int row, int column);

    // Where things are, in viewport coordinates (for tests and tooltips).
    QRect cellRect(int row, int column) const;
    QRect headerRect(int column) const;
    // The cell at a viewport point: {row, column}; row -1 is the header row,
    // {-2, -2} nothing.
    QPair<int, int> hit(const QPoint& viewportPoint) const;
    // The colour the cell is drawn in at this moment.
    QColor shownColor(int row, int column) const;
    bool animating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void cellActivated(int row, int column);
    void headerActivated(int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    // Texts are laid out once and then only drawn: the wrapping, eliding and
    // shaping happen when a text is first shown at a width, not on every
    // paint (the colour fade alone repaints a dozen times). Each text is also
    // kept as an image in the colour it was last drawn in, so a grid full of
    // bookings costs one blit per cell rather than one per letter. Entries
    // stay valid while the font and the width stay the same.
    struct LaidText {
        QStaticText text;
        QPixmap image;
        QRgb color = 0;
    };
    struct LaidTexts {
        enum class Fit { TwoLines, OneLine, Link };
        Fit fit = Fit::TwoLines;
        Qt::Alignment alignment = Qt::AlignHCenter;
        int width = -1;
        QHash<QString, LaidText> texts;
    };
    LaidText& laidText(LaidTexts& cache, const QString& text, int width, const QFont& font);
    // Draws the text in the middle of `area`, top to bottom, in the pen's colour.
    void drawLaid(QPainter& painter, const QRect& area, LaidText& laid);
    // A rounded tile in `color`: solid rectangles plus four corners cut from a
    // circle drawn once per colour.
    void fillRounded(QPainter& painter, const QRect& tile, const QColor& color);
    void forgetLaidTexts();

    void updateGeometries();
    void ensureColumnVisible(int column);
    int contentWidth() const;
    int rowCount() const { return static_cast<int>(m_content.rowLabels.size()); }
    int columnCount() const { return static_cast<int>(m_content.columns.size()); }

    Content m_content;
    Colors m_colors;
    QList<QList<QColor>> m_from; // colours at the start of the running animation
    double m_progress = 1.0;
    QVariantAnimation* m_animation = nullptr;
    int m_focusRow = -1;
    int m_focusColumn = -1;
    QPair<int, int> m_pressed{-2, -2};
    LaidTexts m_cellTexts;
    LaidTexts m_rowTexts{LaidTexts::Fit::TwoLines, Qt::AlignLeft, -1, {}};
    LaidTexts m_headerTexts{LaidTexts::Fit::OneLine, Qt::AlignHCenter, -1, {}};
    LaidTexts m_linkTexts{LaidTexts::Fit::Link, Qt::AlignHCenter, -1, {}};
    QHash<QRgb, QPixmap> m_corners;
};
