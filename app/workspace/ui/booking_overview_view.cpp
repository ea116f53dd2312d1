/*
 * Turns a list of bookings into figure panels and two bar charts. setBookings works the overview
 * out, at once for a short list or on the background pool for a long one, and both ways end in
 * showOverview, which fills the panels and charts and then has place() fit them to the width.
 * m_asked numbers the requests, so only the answer to the latest one is shown. The widgets and
 * m_asked are touched only on the view's own thread; the worker gets copies.
 */
#include "workspace/ui/booking_overview_view.h"

#include "core/background_work.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/ui/flow_layout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <utility>

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("role", QStringLiteral("card"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(0);
    return frame;
}

// QProgressBar counts in whole numbers, so a bar is filled in thousandths of its length.
constexpr int kBarSteps = 1000;

} // namespace

OverviewChart::OverviewChart(OwnerMobile& root, QWidget* parent) : QFrame(parent), m_root(root) {
    setProperty("role", QStringLiteral("card"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(14, 14, 14, 14);
    m_layout->setSpacing(0);
}

void OverviewChart::setEntries(const QString& title, const QList<ChartEntry>& entries) {
    // The translated title is part of the comparison, so a change of language rebuilds the card
    // even when the entries are equal.
    auto shown = std::make_pair(m_root.t(title), entries);
    if (m_shown == shown) {
        return;
    }
    m_shown = std::move(shown);
    // takeAt gives back only the layout's item; the widget is still a child of the card and has to
    // go separately. It is hidden at once because deleteLater waits for the event loop, and until
    // then the old rows would stay painted among the new ones.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QLabel* heading = plainLabel(m_root.t(title), this, QStringLiteral("chartTitle"));
    heading->setProperty("role", QStringLiteral("titleMedium"));
    m_layout->addWidget(heading);
    heading->show();
    if (entries.isEmpty()) {
        m_layout->addSpacing(8);
        QLabel* empty = plainLabel(m_root.t(QStringLiteral("Hozircha yozuv topilmadi.")), this,
                                   QStringLiteral("chartEmpty"));
        m_layout->addWidget(empty);
        empty->show();
        return;
    }
    // One scale for the whole chart, so the bar lengths can be compared between entries.
    const double scale = chartScale(entries);
    for (const ChartEntry& entry : entries) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("chartEntry"));
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(4);
        auto* line = new QHBoxLayout();
        line->addWidget(plainLabel(entry.label, row, QStringLiteral("chartLabel")), 1);
        QLabel* amount =
            plainLabel(formattedNumber(entry.value), row, QStringLiteral("chartValue"));
        // The value stays on one line; the label, which has the stretch, takes the remaining width
        // and wraps instead.
        amount->setWordWrap(false);
        line->addWidget(amount);
        column->addLayout(line);
        auto* bar = new QProgressBar(row);
        bar->setObjectName(QStringLiteral("chartBar"));
        bar->setRange(0, kBarSteps);
        // A share of 0.3336 gives 333.6 and so 334 steps of 1000.
        bar->setValue(int(std::lround(chartShare(entry.value, scale) * kBarSteps)));
        bar->setTextVisible(false);
        bar->setFixedHeight(8);
        // The bar shows no text of its own, so a screen reader gets the label and the value from
        // here.
        bar->setAccessibleName(entry.label + QStringLiteral(" · ") + formattedNumber(entry.value));
        column->addWidget(bar);
        m_layout->addWidget(row);
        row->show();
    }
}

BookingOverviewView::BookingOverviewView(OwnerMobile& root, QWidget* parent)
    : QWidget(parent), m_root(root) {
    setObjectName(QStringLiteral("bookingOverview"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    m_figures = new QWidget(this);
    m_figures->setObjectName(QStringLiteral("overviewFigures"));
    m_figureLayout = new FlowLayout(m_figures, 8, 8);
    outer->addWidget(m_figures);
    m_charts = new QBoxLayout(QBoxLayout::LeftToRight);
    m_charts->setSpacing(10);
    m_months = new OverviewChart(root, this);
    m_months->setObjectName(QStringLiteral("monthChart"));
    m_dishes = new OverviewChart(root, this);
    m_dishes->setObjectName(QStringLiteral("dishChart"));
    // Aligned to the top, a chart with few entries keeps its own height beside a longer one.
    m_charts->addWidget(m_months, 1, Qt::AlignTop);
    m_charts->addWidget(m_dishes, 1, Qt::AlignTop);
    outer->addLayout(m_charts);
}

void BookingOverviewView::setBookings(const QList<QJsonObject>& bookings, int contentWidth) {
    m_contentWidth = contentWidth;
    // Counted up before the branch, so a short list also outdates a worker still running: a long
    // list asks as 1, a short one then asks as 2 and is shown at once, and the late answer 1 no
    // longer matches.
    const quint64 asked = ++m_asked;
    // Read here, so that the worker needs only this value and its copy of the list, and never
    // reaches into m_root.
    const bool staff = m_root.isStaff();
    if (bookings.size() <= kInlineBookings) {
        m_pending = false;
        showOverview(bookingOverview(bookings, staff));
        return;
    }
    // Tens of thousands of bookings take a tenth of a second and more: not
    // in a screen update.
    m_pending = true;
    // The figures already shown take the new width now, without waiting for the worker.
    place();
    QtConcurrent::run(&background::pool(), [bookings, staff] {
        background::lowerThisThread();
        return bookingOverview(bookings, staff);
    }).then(this, [this, asked](const BookingOverview& overview) {
        // Runs on the view's thread, and not at all if the view is gone by then. An outdated
        // answer leaves m_pending alone, since that flag now belongs to the newer request.
        if (asked != m_asked) {
            return;
        }
        m_pending = false;
        showOverview(overview);
    });
}

void BookingOverviewView::showOverview(const BookingOverview& overview) {
    const QList<OverviewFigure>& figures = overview.figures;
    // Panels are reused between calls; only the difference in number is deleted or created.
    // Deleting a panel also takes it out of the layout.
    while (m_figurePanels.size() > figures.size()) {
        delete m_figurePanels.takeLast();
    }
    while (m_figurePanels.size() < figures.size()) {
        QFrame* panel = card(m_figures);
        QLabel* label = plainLabel(QString(), panel, QStringLiteral("figureLabel"));
        label->setProperty("role", QStringLiteral("label"));
        QLabel* number = plainLabel(QString(), panel, QStringLiteral("figureValue"));
        number->setProperty("role", QStringLiteral("titleLarge"));
        panel->layout()->addWidget(label);
        static_cast<QVBoxLayout*>(panel->layout())->addSpacing(6);
        panel->layout()->addWidget(number);
        m_figureLayout->addWidget(panel);
        m_figurePanels.append(panel);
    }
    for (int i = 0; i < figures.size(); ++i) {
        QFrame* panel = m_figurePanels[i];
        // The labels are found by the object names given when the panel was made; figureTexts
        // relies on the same names, so they must change together.
        panel->findChild<QLabel*>(QStringLiteral("figureLabel"))
            ->setText(m_root.t(figures[i].label));
        panel->findChild<QLabel*>(QStringLiteral("figureValue"))
            ->setText(formattedNumber(figures[i].value));
        panel->show();
    }
    m_months->setEntries(QStringLiteral("Oylar bo‘yicha bronlar"), overview.months);
    m_dishes->setEntries(QStringLiteral("Eng ko‘p buyurtma qilingan taomlar"), overview.dishes);
    place();
}

void BookingOverviewView::place() {
    // Rounded down so that a full row still fits: at 131.33 each, three panels of 131 with two
    // gaps of 8 take 409 of 410, while 132 would need 412 and push the last one to the next row.
    // The lower bound of 1 covers a width not yet set.
    const int width = std::max(1, int(std::floor(figureWidth(m_contentWidth))));
    for (QFrame* panel : std::as_const(m_figurePanels)) {
        panel->setFixedWidth(width);
    }
    m_figureLayout->invalidate();
    // The leading :: is needed: the member of the same name takes no argument and hides the free
    // function.
    m_sideBySide = ::chartsSideBySide(m_contentWidth);
    m_charts->setDirection(m_sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Read back from the labels, so the texts are translated and formatted as on screen, and while an
// overview is pending they are still the previous ones.
QStringList BookingOverviewView::figureTexts() const {
    QStringList texts;
    for (QFrame* panel : m_figurePanels) {
        texts.append(panel->findChild<QLabel*>(QStringLiteral("figureLabel"))->text() +
                     QLatin1Char('\n') +
                     panel->findChild<QLabel*>(QStringLiteral("figureValue"))->text());
    }
    return texts;
}
