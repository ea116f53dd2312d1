#include "core/ui/owner_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace {

// Every shape is laid out on a 24 × 24 grid and scaled to the requested size.
constexpr qreal kGrid = 24.0;

QPainterPath rect(qreal x, qreal y, qreal w, qreal h, qreal radius = 0) {
    QPainterPath path;
    if (radius > 0) {
        path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    } else {
        path.addRect(QRectF(x, y, w, h));
    }
    return path;
}

QPainterPath circle(qreal cx, qreal cy, qreal r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// A pentagon house: walls from `left` to `right`, eaves at `eaves`, ridge at `ridge`.
QPainterPath house(qreal left, qreal right, qreal eaves, qreal ridge, qreal ground) {
    const qreal middle = (left + right) / 2;
    return polygon({{left - 1, eaves + 0.6},
                    {middle, ridge},
                    {right + 1, eaves + 0.6},
                    {right, eaves + 0.6},
                    {right, ground},
                    {left, ground},
                    {left, eaves + 0.6}});
}

// Filled shapes of one icon; `strokes` are drawn as 2-unit lines with round ends.
struct Shapes {
    QPainterPath fill;
    QPainterPath strokes;
    qreal strokeWidth = 2.0;
};

Shapes shapesOf(OwnerIcon icon) {
    Shapes s;
    switch (icon) {
    case OwnerIcon::Lock: {
        s.fill = rect(5, 10, 14, 11, 2).subtracted(circle(12, 15.5, 1.7));
        QPainterPath shackle;
        shackle.moveTo(8.5, 10);
        shackle.lineTo(8.5, 7);
        shackle.arcTo(QRectF(8.5, 3.5, 7, 7), 180, -180);
        shackle.lineTo(15.5, 10);
        s.strokes = shackle;
        break;
    }
    case OwnerIcon::Add:
        s.fill = rect(11, 5, 2, 14).united(rect(5, 11, 14, 2));
        break;
    case OwnerIcon::ChevronRight: {
        QPainterPath chevron;
        chevron.moveTo(9.5, 6.5);
        chevron.lineTo(15, 12);
        chevron.lineTo(9.5, 17.5);
        s.strokes = chevron;
        s.strokeWidth = 2.2;
        break;
    }
    case OwnerIcon::HolidayVillage: {
        const QPainterPath small = house(2.5, 10.5, 11, 6.5, 20).subtracted(rect(5, 15, 3, 5));
        const QPainterPath large = house(12.5, 21.5, 9, 4, 20)
                                       .subtracted(rect(15.5, 12, 3, 3))
                                       .subtracted(rect(16, 16.5, 2, 3.5));
        s.fill = small.united(large);
        break;
    }
    case OwnerIcon::Bed:
        s.fill = rect(2, 5, 2, 15)                     // headboard post
                     .united(rect(2, 14, 20, 2.5))     // frame
                     .united(rect(20, 14, 2, 6))       // foot leg
                     .united(circle(7.5, 10.5, 2.4))   // pillow
                     .united(rect(11, 8, 11, 5.5, 2)); // blanket
        break;
    case OwnerIcon::GameController: {
        QPainterPath pad = rect(1.5, 7, 21, 10.5, 4.5);
        pad = pad.subtracted(rect(6, 9.5, 2, 5.5)).subtracted(rect(4.25, 11.25, 5.5, 2));
        pad = pad.subtracted(circle(15.5, 11, 1.3)).subtracted(circle(18.5, 13.5, 1.3));
        s.fill = pad;
        break;
    }
    case OwnerIcon::Football: {
        s.fill = circle(12, 12, 10).subtracted(circle(12, 12, 8.2));
        QList<QPointF> corners;
        for (int i = 0; i < 5; ++i) {
            const qreal angle = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / 5;
            corners << QPointF(12 + 3.6 * std::cos(angle), 12 + 3.6 * std::sin(angle));
        }
        QPainterPath centre;
        centre.addPolygon(QPolygonF(corners));
        centre.closeSubpath();
        s.fill = s.fill.united(centre);
        QPainterPath seams;
        for (const QPointF& corner : corners) {
            const QPointF direction = (corner - QPointF(12, 12)) / 3.6;
            seams.moveTo(corner);
            seams.lineTo(QPointF(12, 12) + direction * 8.6);
        }
        s.strokes = seams;
        s.strokeWidth = 1.6;
        break;
    }
    case OwnerIcon::Storefront: {
        // An awning with three scallops over a shop with a door.
        QPainterPath awning = rect(3, 3.5, 18, 2.2).united(rect(2.5, 5.7, 19, 3.3));
        for (int i = 0; i < 3; ++i) {
            awning =
                awning.united(circle(5.67 + i * 6.33, 9, 3.17).intersected(rect(2.5, 9, 19, 4)));
        }
        const QPainterPath walls = rect(4, 12.5, 16, 8)
                                       .subtracted(rect(5.8, 14.3, 12.4, 6.2))
                                       .united(rect(10, 15, 4, 5.5));
        s.fill = awning.united(walls);
        break;
    }
    }
    return s;
}

class OwnerIconEngine : public QIconEngine {
public:
    OwnerIconEngine(OwnerIcon icon, const QColor& color) : m_icon(icon), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = m_color;
        if (mode == QIcon::Disabled) {
            color.setAlphaF(color.alphaF() * 0.38f);
        }
        const qreal side = qMin(rect.width(), rect.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2.0,
                           rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / kGrid, side / kGrid);
        const Shapes shapes = shapesOf(m_icon);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawPath(shapes.fill);
        if (!shapes.strokes.isEmpty()) {
            painter->setBrush(Qt::NoBrush);
            painter->setPen(
                QPen(color, shapes.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPath(shapes.strokes);
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new OwnerIconEngine(m_icon, m_color); }

private:
    OwnerIcon m_icon;
    QColor m_color;
};

} // namespace

QIcon ownerIcon(OwnerIcon icon, const QColor& color) {
    return QIcon(new OwnerIconEngine(icon, color));
}
