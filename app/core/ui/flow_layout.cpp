/*
 * Arranges items in wrapping rows through a single routine, place, which either only measures or
 * also moves the items. heightForWidth measures with it and setGeometry applies it, so the
 * reported height and the real arrangement follow the same wrapping rule. Hidden items take no
 * room in either. The layout owns its item objects in m_items and deletes those still held when it
 * is destroyed.
 */
#include "core/ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int spacing, int runSpacing)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt answers null once the list is empty, which ends the loop. This frees the layout
    // items, not the widgets they wrap.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

void FlowLayout::insertWidget(int index, QWidget* widget) {
    addChildWidget(widget);
    // An index out of range is clamped: with three items, -1 inserts at the front and 9 appends.
    m_items.insert(std::clamp(index, 0, int(m_items.size())), new QWidgetItem(widget));
    invalidate();
}

int FlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    // Qt walks a layout by index until it gets null, so an index past the end must answer null.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

// Takes the widest and the tallest minimum separately, since in the narrowest case an item can
// have a run to itself.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// Asks for everything in one run. Widths 40 and 60 with a spacing of 8 give 108, plus the margins.
QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        width += hint.width() + (width > 0 ? m_spacing : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int runHeight = 0;
    bool runStarted = false;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // An item wider than the area is narrowed to it, not left to overflow.
        const int width = std::min(hint.width(), std::max(0, area.width()));
        // QRect::right is x + width - 1, hence the + 1. In a width of 300 with spacing 8, items of
        // 120, 120 and 100 start at 0 and 128; the third would end at 356, so it wraps. The first
        // item never wraps, which avoids an empty first run.
        if (runStarted && x + width > area.right() + 1) {
            x = area.x();
            y += runHeight + m_runSpacing;
            runHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), QSize(width, hint.height())));
        }
        x += width + m_spacing;
        runHeight = std::max(runHeight, hint.height());
        runStarted = true;
    }
    const QMargins m = contentsMargins();
    return y + runHeight - rect.y() + m.bottom();
}
