/*
 * Shows the venues the user can choose from as a column of clickable cards, under a bar with the
 * language menu and the lock button. refresh() takes one snapshot from venuePickerContent() and
 * sets texts, visibility and enabled states from it; the constructor calls it once, and later
 * changes appear when it is called again. Cards are matched to venues by id and reused, so they
 * survive a refresh. Choosing, adding and locking are passed on to the main window object, and the
 * colours are rebuilt when its appearance changes.
 */
#include "venue/ui/venue_picker_page.h"

#include "core/interface_size.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/language_menu.h"
#include "core/ui/owner_icons.h"
#include "venue/ui/management_venue_setup_dialog.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOption>
#include <QToolButton>

namespace {

// Treats the interface size as a percentage and rounds to whole pixels: at 125 a margin of 18
// becomes 22.5 and then 23.
int scaled(int pixels) {
    return qRound(pixels * interfaceSize().value() / 100.0);
}

// Sizes at 100 percent; they go through scaled() wherever they are used. An icon of 26 in a tile
// of 44 leaves 9 pixels on either side.
constexpr int kColumnWidth = 660;
constexpr int kColumnMargin = 18;
constexpr int kTileSize = 44;
constexpr int kTileIconSize = 26;

// There is no default branch, so a compiler can warn when a new pictogram is not handled. A value
// outside the enum still ends at the Storefront icon.
OwnerIcon iconOf(VenuePictogram pictogram) {
    switch (pictogram) {
    case VenuePictogram::HolidayVillage:
        return OwnerIcon::HolidayVillage;
    case VenuePictogram::Bed:
        return OwnerIcon::Bed;
    case VenuePictogram::GameController:
        return OwnerIcon::GameController;
    case VenuePictogram::Football:
        return OwnerIcon::Football;
    case VenuePictogram::Storefront:
        break;
    }
    return OwnerIcon::Storefront;
}

// Venue names and messages are shown literally; with plain text format, angle brackets in them are
// not taken as markup.
QLabel* plainLabel(QWidget* parent, const QString& role = {}) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    return label;
}

} // namespace

// One venue: its picture on a tile, its name and subtitle, and a chevron. The
// whole card is the button; the button's text is the venue's name.
class VenueCard : public QAbstractButton {
public:
    // Builds an empty card: the texts come from setChoice() and the icon colours from
    // setColours(). The object names set here are the ones the page's style sheet selects by.
    VenueCard(const QString& id, QWidget* parent) : QAbstractButton(parent), m_id(id) {
        setObjectName(QStringLiteral("venueCard"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the card when the pointer enters or leaves, which the hover rule of the
        // style sheet depends on.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(scaled(16), scaled(12), scaled(12), scaled(12));
        row->setSpacing(scaled(14));
        m_tile = new QLabel(this);
        m_tile->setObjectName(QStringLiteral("venueTile"));
        m_tile->setFixedSize(scaled(kTileSize), scaled(kTileSize));
        m_tile->setAlignment(Qt::AlignCenter);
        row->addWidget(m_tile, 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout();
        texts->setSpacing(scaled(2));
        m_title = plainLabel(this, QStringLiteral("titleMedium"));
        m_title->setObjectName(QStringLiteral("venueTitle"));
        m_subtitle = plainLabel(this, QStringLiteral("message"));
        m_subtitle->setObjectName(QStringLiteral("venueSubtitle"));
        texts->addWidget(m_title);
        texts->addWidget(m_subtitle);
        row->addLayout(texts, 1);

        m_chevron = new QLabel(this);
        m_chevron->setObjectName(QStringLiteral("venueChevron"));
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);

        for (QLabel* label : {m_tile, m_title, m_subtitle, m_chevron}) {
            // Lets the mouse through to the card, so a click counts as a press of the button
            // whichever label lies under the pointer.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }

    QString id() const { return m_id; }
    VenuePictogram pictogram() const { return m_pictogram; }

    void setChoice(const VenueChoice& choice) {
        // paintEvent() does not draw the button's own text; the visible name is the m_title label,
        // so both have to be set together.
        setText(choice.title);
        setAccessibleName(choice.title);
        setAccessibleDescription(choice.subtitle);
        m_title->setText(choice.title);
        m_subtitle->setText(choice.subtitle);
        m_subtitle->setVisible(!choice.subtitle.isEmpty());
        // The icons are redrawn when the pictogram changes or when nothing has been drawn yet.
        // Otherwise a refresh leaves the pixmaps alone.
        if (choice.pictogram != m_pictogram || m_tile->pixmap().isNull()) {
            m_pictogram = choice.pictogram;
            paintIcons();
        }
    }

    // The colours are baked into the pixmaps, so a new colour means drawing both icons again.
    void setColours(const QColor& tileIcon, const QColor& chevron) {
        m_tileColour = tileIcon;
        m_chevronColour = chevron;
        paintIcons();
    }

    // The card takes its size from its inner layout. The title and subtitle wrap, so the height
    // depends on the width, and a narrower card may need to be taller.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent*) override {
        // Background, border and hover come from the style sheet.
        QStyleOption option;
        // Copies the hover, focus and enabled state into the option, from which the style picks
        // the matching rule. The labels are child widgets and paint themselves on top.
        option.initFrom(this);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }

private:
    void paintIcons() {
        // The size is in logical pixels and the ratio adds the density: at a ratio of 2 an icon of
        // 26 is drawn with 52 device pixels.
        const qreal ratio = devicePixelRatioF();
        m_tile->setPixmap(ownerIcon(iconOf(m_pictogram), m_tileColour)
                              .pixmap(QSize(scaled(kTileIconSize), scaled(kTileIconSize)), ratio));
        m_chevron->setPixmap(ownerIcon(OwnerIcon::ChevronRight, m_chevronColour)
                                 .pixmap(QSize(scaled(22), scaled(22)), ratio));
    }

    QString m_id;
    VenuePictogram m_pictogram = VenuePictogram::Storefront;
    QColor m_tileColour = Qt::black;
    QColor m_chevronColour = Qt::black;
    QLabel* m_tile;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_chevron;
};

// Builds the fixed frame of the page: the bar, the scrolling column and its empty card area. Apart
// from the product name, the texts are left to refresh(), so they follow the language.
VenuePickerPage::VenuePickerPage(OwnerMobile& root, QWidget* parent)
    : QWidget(parent), m_root(root) {
    setObjectName(QStringLiteral("venuePicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* appBar = new QFrame(this);
    appBar->setObjectName(QStringLiteral("appBar"));
    auto* bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(scaled(16), 0, scaled(8), 0);
    bar->setSpacing(scaled(4));
    // The product's name, as written in every language.
    auto* title = new QLabel(QStringLiteral("Yolvora Management"), appBar);
    title->setObjectName(QStringLiteral("appBarTitle"));
    title->setTextFormat(Qt::PlainText);
    bar->addWidget(title);
    bar->addStretch();
    m_language = new LanguageMenuButton(m_root, appBar);
    bar->addWidget(m_language);
    m_lock = new QToolButton(appBar);
    m_lock->setObjectName(QStringLiteral("lockButton"));
    m_lock->setAutoRaise(true);
    m_lock->setIconSize(QSize(scaled(24), scaled(24)));
    // Locking is allowed even while something runs.
    connect(m_lock, &QToolButton::clicked, this, [this] { m_root.lockWorkspace(); });
    bar->addWidget(m_lock);
    layout->addWidget(appBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("venuePickerScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    content->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    // The stretches of 1, 100 and 1 give the column nearly the whole width until it reaches its
    // maximum, after which the sides share the rest. At 100 percent a view 510 wide gives the
    // column 500; one 900 wide gives it 660, with 120 on either side.
    centring->addStretch(1);
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("venuePickerColumn"));
    column->setMaximumWidth(scaled(kColumnWidth));
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centring->addWidget(column, 100);
    centring->addStretch(1);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    auto* items = new QVBoxLayout(column);
    const int margin = scaled(kColumnMargin);
    items->setContentsMargins(margin, margin, margin, margin);
    items->setSpacing(scaled(12));
    m_heading = plainLabel(column, QStringLiteral("titleLarge"));
    m_heading->setObjectName(QStringLiteral("venuePickerHeading"));
    items->addWidget(m_heading);

    auto* cards = new QWidget(column);
    m_cardLayout = new QVBoxLayout(cards);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(scaled(10));
    items->addWidget(cards);

    m_empty = plainLabel(column, QStringLiteral("message"));
    m_empty->setObjectName(QStringLiteral("venuePickerEmpty"));
    items->addWidget(m_empty);

    m_add = new QPushButton(column);
    m_add->setObjectName(QStringLiteral("addVenue"));
    m_add->setIconSize(QSize(scaled(20), scaled(20)));
    connect(m_add, &QPushButton::clicked, this, [this] { addManagementVenue(m_root); });
    items->addWidget(m_add, 0, Qt::AlignLeft);

    m_progress = new QProgressBar(column);
    m_progress->setObjectName(QStringLiteral("venuePickerProgress"));
    // An empty range makes the bar move without showing a share done.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    items->addWidget(m_progress);

    m_message = plainLabel(column, QStringLiteral("message"));
    m_message->setObjectName(QStringLiteral("venuePickerMessage"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    items->addWidget(m_message);
    items->addStretch();

    refresh();
}

VenuePickerPage::~VenuePickerPage() = default;

void VenuePickerPage::refresh() {
    // Read once, so the cards, the add button and the progress bar agree on the same busy state.
    const VenuePickerContent content = venuePickerContent(m_root);
    // The style sheet is rebuilt only for a new appearance, since setting it restyles the whole
    // page. This comes before placeCards(), which colours the cards it creates itself.
    if (m_root.appearance() != m_themeName) {
        applyColours();
    }

    m_language->refresh();
    m_lock->setToolTip(m_root.t(QStringLiteral("Qulflash")));
    m_lock->setAccessibleName(m_root.t(QStringLiteral("Qulflash")));
    m_heading->setText(m_root.t(QStringLiteral("Muassasani tanlash")));

    placeCards(content.choices, !content.busy);

    m_empty->setText(m_root.t(QStringLiteral("Hozircha muassasa yo‘q.")));
    m_empty->setVisible(content.empty);
    m_add->setText(m_root.t(QStringLiteral("Muassasa qo‘shish")));
    m_add->setVisible(content.canAddVenue);
    m_add->setEnabled(!content.busy);
    m_progress->setVisible(content.busy);
    m_message->setText(content.message.isEmpty() ? QString() : m_root.t(content.message));
    m_message->setVisible(!content.message.isEmpty());
}

// Brings the cards in line with the choices. take() removes a reused card from previous, so
// whatever is left there belongs to venues that are no longer listed. With cards 1, 2, 3 and
// choices 3, 1, 4, cards 3 and 1 are kept, 4 is made and 2 is removed.
void VenuePickerPage::placeCards(const QList<VenueChoice>& choices, bool enabled) {
    // Cards are kept by venue id, so a refresh keeps the one that has focus.
    QHash<QString, VenueCard*> previous;
    for (VenueCard* card : std::as_const(m_cards)) {
        previous.insert(card->id(), card);
    }
    QList<VenueCard*> cards;
    const Theme theme = managementTheme(m_root.appearance());
    for (const VenueChoice& choice : choices) {
        VenueCard* card = previous.take(choice.id);
        if (card == nullptr || cards.contains(card)) {
            card = new VenueCard(choice.id, m_cardLayout->parentWidget());
            // A new card is not in m_cards yet, so applyColours() could not have reached it.
            card->setColours(theme.colors.onSecondaryContainer, theme.colors.onSurfaceVariant);
            // The handler needs its own copy of the id, because choice refers to a list element
            // that may be gone by the time of the click.
            const QString id = choice.id;
            connect(card, &QAbstractButton::clicked, this, [this, id] {
                if (!m_root.busy()) {
                    m_root.selectManagementVenue(id);
                }
            });
        }
        card->setChoice(choice);
        card->setEnabled(enabled);
        cards << card;
    }
    for (VenueCard* gone : std::as_const(previous)) {
        m_cardLayout->removeWidget(gone);
        // Hidden at once but deleted later, so a card whose own click led to this refresh outlives
        // its handler.
        gone->hide();
        gone->deleteLater();
    }
    for (int i = 0; i < cards.size(); ++i) {
        // Moves only what is out of place, and after step i the positions up to i are right. From
        // 1, 3 to the wanted 3, 1, 4: card 3 moves to the front, card 1 is then already in place,
        // and card 4, with index -1, is inserted at the end.
        if (m_cardLayout->indexOf(cards[i]) != i) {
            m_cardLayout->removeWidget(cards[i]);
            m_cardLayout->insertWidget(i, cards[i]);
        }
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        cards[i]->show();
    }
    m_cards = cards;
}

void VenuePickerPage::applyColours() {
    const Theme theme = managementTheme(m_root.appearance());
    m_themeName = m_root.appearance();
    const ColorScheme& c = theme.colors;
    QColor hover = c.primary;
    // The hover colour is the primary one at 8 percent. It has to be written with HexArgb, as
    // "#14" and then the colour digits, because the plain name() drops the alpha.
    hover.setAlphaF(0.08f);
    const int radius = scaled(theme.cardRadius);
    // The arg() calls fill the lowest numbers still open, so their order must follow the
    // placeholders: two colours, the radius, three colours, then the tile's radius.
    setStyleSheet(
        QStringLiteral("QAbstractButton#venueCard { background: %1; border: 1px solid %2; "
                       "border-radius: %3px; }"
                       "QAbstractButton#venueCard:hover { background: %4; }"
                       "QAbstractButton#venueCard:focus { border: 2px solid %5; }"
                       "QLabel#venueTile { background: %6; border-radius: %7px; }")
            .arg(c.surface.name(), c.outlineVariant.name(QColor::HexArgb))
            .arg(radius)
            .arg(hover.name(QColor::HexArgb), c.primary.name(), c.secondaryContainer.name())
            .arg(scaled(10)));
    m_lock->setIcon(ownerIcon(OwnerIcon::Lock, theme.appBarForeground));
    m_add->setIcon(ownerIcon(OwnerIcon::Add, c.onPrimary));
    // Reaches the cards already placed; their pixmaps carry the old colours, which the style sheet
    // cannot change.
    for (VenueCard* card : std::as_const(m_cards)) {
        card->setColours(c.onSecondaryContainer, c.onSurfaceVariant);
    }
}
