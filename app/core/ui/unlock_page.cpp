/*
 * Builds the password form once and afterwards only rewrites its texts and enabled state in
 * refresh(), so the widgets live as long as the page. A click or Enter ends in unlock(), which
 * hands the typed text to the root as a coroutine and returns at once. The result comes back
 * indirectly: refresh() reads the root's busy state and message, and a root signal empties the
 * input. The page does not listen for other state changes, so its owner has to call refresh()
 * after them.
 */
#include "core/ui/unlock_page.h"

#include "core/owner_mobile.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int kColumnWidth = 420;
constexpr int kLockSize = 64;

// A padlock in the text colour of the theme, drawn at any size and density.
class LockGlyph : public QWidget {
public:
    explicit LockGlyph(QWidget* parent) : QWidget(parent) {
        setFixedSize(kLockSize, kLockSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Read at each paint, so a palette change needs no more than a repaint.
        const QColor colour = palette().color(QPalette::WindowText);
        const qreal w = width();
        const qreal h = height();
        // All measures are fractions of the widget size: at 64 pixels the stroke is 5.76 wide.
        const qreal stroke = w * 0.09;
        // The shackle: an arch over the body.
        QPainterPath shackle;
        shackle.moveTo(w * 0.30, h * 0.46);
        shackle.lineTo(w * 0.30, h * 0.32);
        // The sweep starts at the left (180 degrees) and is negative, which is clockwise in Qt, so
        // it passes over the top and ends at the right leg. A positive sweep would draw a bowl.
        shackle.arcTo(QRectF(w * 0.30, h * 0.10, w * 0.40, h * 0.40), 180, -180);
        // Both legs end at 0.46 h, just below the top edge of the body at 0.44 h, so the body
        // painted later covers their ends.
        shackle.lineTo(w * 0.70, h * 0.46);
        p.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shackle);
        // The body with a keyhole cut out.
        QPainterPath body;
        body.addRoundedRect(QRectF(w * 0.18, h * 0.44, w * 0.64, h * 0.46), w * 0.08, w * 0.08);
        QPainterPath hole;
        hole.addEllipse(QPointF(w * 0.5, h * 0.62), w * 0.06, w * 0.06);
        hole.addRect(QRectF(w * 0.47, h * 0.62, w * 0.06, h * 0.14));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(body.subtracted(hole));
    }
};

} // namespace

// The root is kept by reference and must outlive the page.
UnlockPage::UnlockPage(OwnerMobile& root, QWidget* parent) : QWidget(parent), m_root(root) {
    setObjectName(QStringLiteral("unlockPage"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);

    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("unlockColumn"));
    column->setMaximumWidth(kColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addStretch();

    layout->addWidget(new LockGlyph(column), 0, Qt::AlignHCenter);
    layout->addSpacing(8);

    m_label = new QLabel(column);
    m_label->setProperty("role", QStringLiteral("label"));
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);

    m_password = new QLineEdit(column);
    m_password->setObjectName(QStringLiteral("unlockPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                    Qt::ImhSensitiveData);
    m_label->setBuddy(m_password);
    layout->addWidget(m_password);

    m_button = new QPushButton(column);
    m_button->setObjectName(QStringLiteral("unlockButton"));
    m_button->setDefault(true);
    layout->addWidget(m_button);

    m_message = new QLabel(column);
    m_message->setObjectName(QStringLiteral("unlockMessage"));
    m_message->setProperty("role", QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);
    layout->addStretch();

    outer->addStretch();
    // The column takes the width first, up to its maximum, and the side stretches share the rest.
    // A page 400 wide gives it 352 after the margins; at 1000 wide it stops at 420 and stays
    // centred.
    outer->addWidget(column, 1);
    outer->addStretch();

    connect(m_button, &QPushButton::clicked, this, &UnlockPage::unlock);
    // Enter in the field presses the button, and only when the button could be pressed.
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (m_button->isEnabled()) {
            m_button->click();
        }
    });
    // Every lock starts with an empty input; so does the way out of it. The
    // root says so when its state changes, also while this page is hidden
    // (the root view refreshes only the screen it shows).
    connect(&m_root, &OwnerMobile::passwordInputCleared, m_password, &QLineEdit::clear);
    // The label and the button have no text until this first call.
    refresh();
}

void UnlockPage::refresh() {
    const bool busy = m_root.busy();
    m_label->setText(m_root.t(QStringLiteral("Lokal parol bilan ochish")));
    m_password->setAccessibleName(m_label->text());
    m_button->setText(m_root.t(QStringLiteral("Ochish")));
    // Only the button is disabled while busy. The input stays enabled and so keeps the focus, and
    // Enter is held back through the button's state.
    m_button->setEnabled(!busy);
    const QString message = m_root.message();
    m_message->setText(message.isEmpty() ? QString() : m_root.t(message));
    // A hidden label takes no room in the column, so an empty message leaves no gap.
    m_message->setVisible(!message.isEmpty());
}

void UnlockPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_password->setFocus();
}

void UnlockPage::unlock() {
    // The button's state dates from the last refresh(), so the root is asked again here.
    if (m_root.busy()) {
        return;
    }
    // The action works on this copy and never touches the page, so clearing the input while it
    // runs does not change what was submitted.
    const QString typed = m_password->text();
    QPointer<OwnerMobile> root(&m_root);
    m_root.run([root, typed]() -> QCoro::Task<> {
        // The pointer is null if the root was destroyed before the task began; the task then ends
        // without doing anything.
        if (root) {
            co_await root->unlockWorkspace(typed);
        }
    });
}
