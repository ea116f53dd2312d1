/*
 * Shows one venue's rooms or dishes as a table that is edited in place. ManagementItems holds the
 * model and carries out the operations; the delegate draws the cells, opens the inputs and paints
 * the buttons, which are no widgets: painting, clicks, tooltips and the row menu all read the list
 * from buttons(). A click leaves the delegate as an item id with an action name, which
 * ManagementItemsTable::trigger maps to an operation. Model, busy and error changes come back
 * through refresh(), which brings the widgets into line with the present state.
 */
#include "catalog/ui/management_items_table.h"

#include "catalog/owner_catalog.h"
#include "catalog/ui/owner_photo_ui.h"
#include "catalog/ui/room_editor.h"
#include "core/formatting.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/image_loader.h"
#include "core/ui/management_price_edit.h"
#include "core/ui/material_icons.h"
#include "core/ui/owner_form.h"
#include "core/ui/workspace_blocks.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QFontMetrics>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolTip>

namespace {

constexpr int kButton = 32; // a painted button's square
constexpr int kIcon = 19;   // its icon
constexpr int kThumb = 30;  // the dish thumbnail
constexpr int kRowHeight = 52;
constexpr int kSpacing = 12; // between columns
constexpr int kVisibleRows = 10;

// Each width includes the gap of kSpacing that paint() and updateEditorGeometry() leave free at
// the right; a key not listed gets 100 plus the gap.
int columnWidth(const QString& key) {
    static const QHash<QString, int> widths{
        {QStringLiteral("name"), 175},  {QStringLiteral("kind"), 125},
        {QStringLiteral("unit"), 96},   {QStringLiteral("capacity"), 64},
        {QStringLiteral("price"), 120}, {QStringLiteral("unavailable"), 160},
        {QStringLiteral("photo"), 118}, {QStringLiteral("actions"), 120},
    };
    return widths.value(key, 100) + kSpacing;
}

// Null when the index belongs to another kind of model, so callers test the result before using
// it.
const ManagementItemsModel* itemsModel(const QModelIndex& index) {
    return qobject_cast<const ManagementItemsModel*>(index.model());
}

QString hintOf(const QString& key, bool rooms) {
    if (key == u"name") {
        return rooms ? QStringLiteral("Xona nomi") : QStringLiteral("Taom nomi");
    }
    if (key == u"unit") {
        return QStringLiteral("Birlik");
    }
    if (key == u"capacity") {
        return QStringLiteral("Sig‘im");
    }
    if (key == u"price") {
        return QStringLiteral("Narx (so‘m)");
    }
    return {};
}

// Fills the whole square and cuts off what sticks out evenly: 160 × 120 at side 30 scales to 40 ×
// 30 and loses 5 pixels left and right.
QImage cover(const QImage& image, int side) {
    if (image.isNull()) {
        return {};
    }
    const QImage scaled =
        image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);
}

} // namespace

// --- Delegate -------------------------------------------------------------------------

ManagementItemsDelegate::ManagementItemsDelegate(OwnerMobile& root, QObject* parent)
    : QStyledItemDelegate(parent), m_root(root) {}

// `cell` must be the rectangle the cell is painted in, or clicks and tooltips miss the drawn
// squares. A table that is not editable has no buttons. During a request they keep their places
// and are disabled instead, so nothing jumps.
QList<ItemCellButton> ManagementItemsDelegate::buttons(const QModelIndex& index,
                                                       const QRect& cell) const {
    const ManagementItemsModel* model = itemsModel(index);
    if (model == nullptr || !model->editable()) {
        return {};
    }
    const QString key = index.data(ManagementItemsModel::FieldKeyRole).toString();
    const bool fresh = index.data(ManagementItemsModel::NewRowRole).toBool();
    const bool idle = !model->busy();
    // QRect::center() rounds down for an even height, which the added 1 makes up for: in a cell of
    // 52 starting at 0 the centre is 25, the top becomes 10, and 10 pixels remain below the
    // button.
    const int top = cell.center().y() - kButton / 2 + 1;
    QList<ItemCellButton> out;
    auto place = [&](int left, const QString& action, const QString& icon, const QString& label,
                     bool enabled) {
        out.append({action, icon, m_root.t(label), enabled, QRect(left, top, kButton, kButton)});
    };
    if (key == u"actions") {
        int left = cell.left() + 4;
        // The model decides row by row whether saving is possible, so this button does not go by
        // `idle` like the others.
        place(left, QStringLiteral("save"), QStringLiteral("check"), QStringLiteral("Saqlash"),
              index.data(ManagementItemsModel::CanSaveRole).toBool());
        left += kButton;
        // A new row has no stored record that the room editor could open, so it goes without this
        // button and the next one moves up.
        if (model->rooms() && !fresh) {
            place(left, QStringLiteral("tariffs"), QStringLiteral("tune"),
                  QStringLiteral("Tariflar va rasm"), idle);
            left += kButton;
        }
        place(left, QStringLiteral("delete"), QStringLiteral("delete"),
              model->rooms() ? QStringLiteral("Xonani o‘chirish")
                             : QStringLiteral("Taomni o‘chirish"),
              idle);
    } else if (key == u"unavailable" && !fresh) {
        const bool closed = index.data(ManagementItemsModel::ClosedRole).toBool();
        // Icon and label tell what the click will do, not how things stand: a closed item shows
        // the open lock.
        place(cell.right() - kSpacing - kButton, QStringLiteral("lock"),
              closed ? QStringLiteral("lock_open") : QStringLiteral("lock"),
              closed ? QStringLiteral("Bron uchun ochish") : QStringLiteral("Vaqtincha yopish"),
              idle);
    } else if (key == u"photo") {
        // Starts right of the thumbnail that paint() draws: 4 + 30 + 4 = 38. Two buttons then end
        // at 102, within the column's 130.
        int left = cell.left() + 4 + kThumb + 4;
        place(left, QStringLiteral("choosePhoto"), QStringLiteral("add_a_photo"),
              QStringLiteral("Rasm tanlash"), idle);
        left += kButton;
        const QVariant photo = index.data(ManagementItemsModel::PhotoRole);
        // A valid PhotoRole takes precedence over the stored URL, even when its text is empty;
        // empty means there is no photo to remove. thumbnail() follows the same rule.
        const bool shown =
            photo.isValid() ? !photo.toString().isEmpty()
                            : !index.data(ManagementItemsModel::PhotoUrlRole).toString().isEmpty();
        if (shown) {
            place(left, QStringLiteral("removePhoto"), QStringLiteral("hide_image"),
                  QStringLiteral("Rasmni olib tashlash"), idle);
        }
    }
    return out;
}

// `failed` is set only when there is a picture that cannot be shown. No photo and a photo still
// loading both give a null image without it, so paint() leaves those cells blank and draws the
// broken mark just for real failures.
QImage ManagementItemsDelegate::thumbnail(const QModelIndex& index, bool* failed) const {
    *failed = false;
    const QVariant photo = index.data(ManagementItemsModel::PhotoRole);
    if (photo.isValid()) {
        const QString base64 = photo.toString();
        if (base64.isEmpty()) {
            return {};
        }
        auto found = m_decoded.constFind(base64);
        if (found == m_decoded.constEnd()) {
            // Bounds the cache: it is emptied when a further picture is due after 65, and the
            // thumbnails in use are decoded again as they are painted.
            if (m_decoded.size() > 64) {
                m_decoded.clear();
            }
            // A text that does not decode is kept as a null image as well, so it is not tried
            // again at every repaint.
            found = m_decoded.insert(base64, cover(decodedPicture(base64, 160), kThumb));
        }
        *failed = found->isNull();
        return *found;
    }
    const QString url = index.data(ManagementItemsModel::PhotoUrlRole).toString();
    if (url.isEmpty()) {
        return {};
    }
    // A picture that is not ready gives a null image for now; the loader's `loaded` signal,
    // connected in the table's constructor, repaints the viewport later.
    const ImageLoader::Result result = ImageLoader::of(m_root).image(ImageLoader::resolve(url));
    *failed = result.state == ImageLoader::State::Failed;
    return result.state == ImageLoader::State::Ready ? cover(result.image, kThumb) : QImage();
}

void ManagementItemsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Clears both states so that the style draws neither a highlight nor a focus frame around the
    // current cell.
    opt.state &= ~QStyle::State_Selected;
    opt.state &= ~QStyle::State_HasFocus;
    // Comes first, because everything that follows is painted over it.
    if (index.data(ManagementItemsModel::ClosedRole).toBool()) {
        painter->fillRect(option.rect, theme.colors.surfaceContainerHighest);
    }
    const QString key = index.data(ManagementItemsModel::FieldKeyRole).toString();
    // Takes the full rectangle, as editorEvent() and helpEvent() do. With `inner` the lock button
    // would be drawn 12 pixels left of where it reacts to the mouse.
    const QList<ItemCellButton> cellButtons = buttons(index, option.rect);
    const QRect inner = option.rect.adjusted(0, 0, -kSpacing, 0);
    if (key == u"photo") {
        bool failed = false;
        const QImage thumb = thumbnail(index, &failed);
        const QRect box(option.rect.left() + 4, option.rect.center().y() - kThumb / 2 + 1, kThumb,
                        kThumb);
        // The rounded clip path has to be undone before the buttons are drawn further down, or
        // they would be cut to the thumbnail's square.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!thumb.isNull()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(box), 5, 5);
            painter->setClipPath(path);
            painter->drawImage(box, thumb);
        } else if (failed) {
            material_icons::icon(QStringLiteral("broken_image"), theme.colors.onSurfaceVariant)
                .paint(painter, box);
        }
        painter->restore();
    } else if (key == u"unavailable") {
        opt.rect = inner.adjusted(0, 0, cellButtons.isEmpty() ? 0 : -kButton, 0);
        QStyledItemDelegate::paint(painter, opt, QModelIndex());
        painter->save();
        painter->setPen(theme.colors.onSurface);
        painter->setFont(opt.font);
        painter->drawText(opt.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          opt.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                     opt.rect.width() - 4));
        painter->restore();
    } else if (key != u"actions") {
        opt.rect = inner;
        const ManagementItemsModel* model = itemsModel(index);
        if (opt.text.isEmpty() && model != nullptr && model->editable()) {
            // An empty input shows its hint.
            opt.text = m_root.t(hintOf(key, model->rooms()));
            opt.palette.setColor(QPalette::Text, theme.colors.onSurfaceVariant);
        }
        opt.textElideMode = Qt::ElideRight;
        QStyledItemDelegate::paint(painter, opt, QModelIndex());
    }
    for (const ItemCellButton& button : cellButtons) {
        QColor color = theme.colors.primary;
        if (button.action == u"delete") {
            color = theme.colors.error;
        }
        // Overrides the colours chosen above, so a disabled delete button is no longer red but as
        // faint as the others.
        if (!button.enabled) {
            color = theme.colors.onSurface;
            color.setAlphaF(0.38f);
        }
        // (32 − 19) / 2 gives 6 whole pixels on each side, which leaves a square of 20 for the
        // icon.
        const int pad = (kButton - kIcon) / 2;
        material_icons::icon(button.icon, color)
            .paint(painter, button.rect.adjusted(pad, pad, -pad, -pad));
    }
}

QSize ManagementItemsDelegate::sizeHint(const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::clamp(size.height(), kRowHeight, 72));
    return size;
}

QWidget* ManagementItemsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex& index) const {
    const ManagementItemsModel* model = itemsModel(index);
    if (model == nullptr) {
        return nullptr;
    }
    const QString key = index.data(ManagementItemsModel::FieldKeyRole).toString();
    // createEditor is const, but the inputs opened here must make this delegate emit commitData,
    // hence the cast.
    auto* self = const_cast<ManagementItemsDelegate*>(this);
    const QString name = model->headerData(index.column(), Qt::Horizontal).toString();
    if (key == u"kind") {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("kindEditor"));
        combo->setAccessibleName(name);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The label becomes the entry's text and the kind's key its data; setEditorData and
        // setModelData go by the key, so a translated label does not reach the model.
        for (const QVariant& choice : index.data(ManagementItemsModel::KindChoicesRole).toList()) {
            const QVariantList pair = choice.toList();
            combo->addItem(pair.value(1).toString(), pair.value(0).toString());
        }
        // `activated` reports only the user's own choice, not a change made by code, so filling
        // the box commits nothing.
        connect(combo, &QComboBox::activated, self,
                [self, combo] { Q_EMIT self->commitData(combo); });
        return combo;
    }
    QLineEdit* edit = nullptr;
    if (key == u"price") {
        edit = new ManagementPriceEdit(parent);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    } else {
        edit = new QLineEdit(parent);
        if (key == u"capacity") {
            // Limits typing to four digits at most and lets the field be emptied while editing.
            // The range of the number is not checked here.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("\\d{0,4}")), edit));
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        }
    }
    edit->setObjectName(key + QStringLiteral("Editor"));
    edit->setAccessibleName(name);
    edit->setPlaceholderText(m_root.t(hintOf(key, model->rooms())));
    edit->setFrame(false);
    // Every change reaches the row's draft at once: a reload or a poll landing
    // while the user types loses nothing, and the save button follows.
    connect(edit, &QLineEdit::textChanged, self, [self, edit] { Q_EMIT self->commitData(edit); });
    return edit;
}

void ManagementItemsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    // Showing the draft is no edit: nothing is committed back.
    const QSignalBlocker quiet(editor);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int at = combo->findData(text);
        // A key that is not among the choices leaves the box as it is.
        if (at >= 0 && combo->currentIndex() != at) {
            combo->setCurrentIndex(at);
        }
        return;
    }
    // Has to be tested before QLineEdit, its base class: the branch below would otherwise take the
    // price input too and work on its shown text instead of its digits.
    if (auto* price = qobject_cast<ManagementPriceEdit*>(editor)) {
        if (price->digits() != managementPriceDigits(text)) {
            price->setDigits(text);
        }
        return;
    }
    // setText moves the caret to the end. Every keystroke is committed, and the view may then come
    // back here with the same text, so an equal text must be left untouched.
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && edit->text() != text) {
        edit->setText(text);
    }
}

// Runs at every keystroke through commitData, so it hands on half-finished input, such as an
// emptied name, just as it stands.
void ManagementItemsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                           const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentData().toString());
    } else if (auto* price = qobject_cast<ManagementPriceEdit*>(editor)) {
        model->setData(index, price->digits());
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, edit->text());
    }
}

void ManagementItemsDelegate::updateEditorGeometry(QWidget* editor,
                                                   const QStyleOptionViewItem& option,
                                                   const QModelIndex&) const {
    const QRect cell = option.rect.adjusted(0, 0, -kSpacing, 0);
    // In a row of 52 this gives min(44, 40) = 40, placed with 6 pixels free above and below.
    const int height = std::min(cell.height() - 8, 40);
    editor->setGeometry(cell.left(), cell.center().y() - height / 2 + 1, cell.width(), height);
}

bool ManagementItemsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                          const QStyleOptionViewItem& option,
                                          const QModelIndex& index) {
    const QEvent::Type type = event->type();
    // Press and double click on a button count as handled too, so the view does not take them as
    // the start of an edit; the action fires once, on release. A disabled button swallows the
    // mouse as well, but emits nothing.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        for (const ItemCellButton& button : buttons(index, option.rect)) {
            if (button.rect.contains(at)) {
                if (type == QEvent::MouseButtonRelease && button.enabled) {
                    Q_EMIT buttonClicked(index.data(ManagementItemsModel::ItemIdRole).toString(),
                                         button.action);
                }
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ManagementItemsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                        const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    // Painted buttons cannot carry tooltips of their own, so the one under the pointer is looked
    // up here; elsewhere the base class shows the cell's.
    if (event->type() == QEvent::ToolTip) {
        for (const ItemCellButton& button : buttons(index, option.rect)) {
            if (button.rect.contains(event->pos())) {
                QToolTip::showText(event->globalPos(), button.label, view);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// --- Table ---------------------------------------------------------------------------------

ManagementItemsTable::ManagementItemsTable(OwnerMobile& root, const QJsonObject& venue,
                                           const QString& collection, QWidget* parent)
    : QFrame(parent), m_root(root) {
    // The collection and the venue's id are part of the name, so tables of several venues on one
    // page can be told apart.
    setObjectName(QStringLiteral("itemsTable-") + collection + QLatin1Char('-') +
                  value(venue, QStringLiteral("id")));
    setProperty("role", QStringLiteral("card"));
    // Comes before the view, which takes its model from here, and before refresh(), which reads
    // nearly everything from it.
    m_items = new ManagementItems(root, venue, collection, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    m_venueName = new QLabel(this);
    m_venueName->setObjectName(QStringLiteral("itemsVenueName"));
    m_venueName->setProperty("role", QStringLiteral("titleMedium"));
    // Keeps markup characters in a venue's name as plain letters; a label would otherwise guess
    // whether the text is rich text.
    m_venueName->setTextFormat(Qt::PlainText);
    layout->addWidget(m_venueName);

    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("addItem"));
    m_add->setProperty("variant", QStringLiteral("tonal"));
    m_add->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(m_add);

    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("itemsBusy"));
    // An empty range makes the bar show mere activity, as a request has no measurable progress.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(4);
    layout->addWidget(m_busy);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("itemsError"));
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    layout->addWidget(m_error);

    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("itemsEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    layout->addWidget(m_empty);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("itemsView"));
    m_view->setModel(m_items->model());
    m_delegate = new ManagementItemsDelegate(root, m_view);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->setMouseTracking(true);
    m_view->verticalHeader()->hide();
    // Fixed rows of kRowHeight are what fitHeight() relies on when it multiplies the row count.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Shown at all times, so fitHeight() can add its height without asking whether the columns
    // fit.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setContentsMargins(8, 0, 8, 0);
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    layout->addWidget(m_view);

    ManagementItemsModel* model = m_items->model();
    connect(m_add, &QPushButton::clicked, this, [this] { m_items->addRow(); });
    connect(m_delegate, &ManagementItemsDelegate::buttonClicked, this,
            &ManagementItemsTable::trigger);
    // Busy, error, row and order changes all lead to the same full refresh, so no handler has to
    // work out which widgets a change concerns.
    connect(m_items, &ManagementItems::busyChanged, this, &ManagementItemsTable::refresh);
    connect(m_items, &ManagementItems::errorChanged, this, &ManagementItemsTable::refresh);
    connect(model, &ManagementItemsModel::newRowChanged, this, &ManagementItemsTable::refresh);
    connect(model, &QAbstractItemModel::modelReset, this, &ManagementItemsTable::refresh);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ManagementItemsTable::refresh);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ManagementItemsTable::refresh);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ManagementItemsTable::refresh);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (!m_items->busy()) {
            m_items->model()->sortBy(m_items->model()->columnKeys().value(section));
        }
        // Needed also when sorting was refused: the header has already moved its own sort mark on
        // the click, and this sets it back to the model's order.
        refresh();
    });
    // One click opens a cell's input, also when the cell is already the current one.
    connect(m_view, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        // This path calls edit() directly, past the view's edit triggers, so it has to check the
        // busy state itself.
        if (index.isValid() && (index.flags() & Qt::ItemIsEditable) && !m_items->busy()) {
            m_view->setCurrentIndex(index);
            m_view->edit(index);
        }
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, &ManagementItemsTable::showRowMenu);
    // With the viewport as context object the connection ends with the view, even if the loader
    // lives on.
    connect(&ImageLoader::of(root), &ImageLoader::loaded, m_view->viewport(),
            [this] { m_view->viewport()->update(); });

    OwnerMobile* rootPtr = &root;
    // Asks before an entry is deleted. The callback captures the root and not the table, so an
    // open dialog does not depend on the table. The form has nothing to store: its confirm step
    // merely returns true.
    m_items->setConfirm([rootPtr](QString title, QString name) -> QCoro::Task<bool> {
        FormOptions options;
        options.saveLabel = QStringLiteral("O‘chirish");
        FormBody body = [name](const FormRefresh&) {
            auto* label = new QLabel(name);
            label->setObjectName(QStringLiteral("deleteItemName"));
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            return QList<QWidget*>{label};
        };
        std::function<QCoro::Task<bool>()> confirm = []() -> QCoro::Task<bool> { co_return true; };
        const std::optional<bool> confirmed = co_await showForm<bool>(
            *rootPtr, title, std::move(body), std::move(confirm), std::move(options));
        // An empty result, from a form that ended without the confirm step, counts as no.
        co_return confirmed.value_or(false);
    });
    // No signal has arrived yet, so the first texts, visibilities and sizes are set by hand.
    refresh();
}

void ManagementItemsTable::setItems(const QJsonObject& venue, const QList<QJsonObject>& items) {
    m_items->setVenue(venue, items);
    m_items->refreshLook();
    // The number of venues shown beside this one is no part of the model, so its signals alone
    // would not cover a change of it.
    refresh();
}

void ManagementItemsTable::trigger(const QString& itemId, const QString& action) {
    // Repeats what the buttons already showed, because the row menu waits in its own event loop: a
    // request may have started between its opening and the choice.
    if (m_items->busy() || !m_items->editable()) {
        return;
    }
    if (action == u"save") {
        // A QCoro task starts at once and runs on when its handle is dropped. The outcome reaches
        // the table through the signals connected in the constructor; the operations below work
        // likewise.
        [[maybe_unused]] auto saving = m_items->save(itemId);
    } else if (action == u"delete") {
        [[maybe_unused]] auto removing = m_items->remove(itemId);
    } else if (action == u"lock") {
        [[maybe_unused]] auto toggling = m_items->toggleClosed(itemId);
    } else if (action == u"tariffs" && !itemId.isEmpty()) {
        // The room editor works on a stored record found by its id, which is why an empty id is
        // excluded above.
        [[maybe_unused]] auto editing = editItem(m_root, m_items->venue(), QStringLiteral("rooms"),
                                                 m_items->model()->recordOf(itemId), this);
    } else if (action == u"choosePhoto") {
        // By the time a photo is chosen the table may be gone or a request may be running. The
        // QPointer is null in the first case, and in the second the photo is dropped instead of
        // changing a row in the middle of a request.
        QPointer<ManagementItems> items(m_items);
        [[maybe_unused]] auto choosing =
            choosePhoto(m_root, this, [items, itemId](const QString& photo) {
                if (items && !items->busy()) {
                    items->change(itemId, QStringLiteral("photo"), photo);
                }
            });
    } else if (action == u"removePhoto") {
        // Empty text stands for a removed photo, matching how buttons() and thumbnail() read a
        // valid but empty PhotoRole.
        m_items->change(itemId, QStringLiteral("photo"), QString());
    }
}

void ManagementItemsTable::showRowMenu(const QPoint& at) {
    QModelIndex index = m_view->indexAt(at);
    if (!index.isValid()) {
        // A menu asked for beside the rows, or by the keyboard, falls back to the row of the
        // current cell.
        index = m_view->currentIndex();
    }
    if (!index.isValid()) {
        return;
    }
    QMenu menu(this);
    // Read before the menu opens: rows may move or vanish meanwhile, which would make the index
    // stale, while the id still names the same entry.
    const QString id = index.data(ManagementItemsModel::ItemIdRole).toString();
    ManagementItemsModel* model = m_items->model();
    // Gathers the buttons of all columns, so a row's actions can be reached even when their
    // columns are scrolled out of sight. The rectangles play no part here.
    for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex cell = model->index(index.row(), column);
        for (const ItemCellButton& button : m_delegate->buttons(cell, m_view->visualRect(cell))) {
            QAction* entry = menu.addAction(button.label);
            entry->setEnabled(button.enabled);
            entry->setData(button.action);
        }
    }
    if (menu.isEmpty()) {
        return;
    }
    if (QAction* chosen = menu.exec(m_view->viewport()->mapToGlobal(at))) {
        trigger(id, chosen->data().toString());
    }
}

// Grows with the rows up to ten; beyond that the view scrolls by itself. Three rows take 156
// pixels, ten or more 520, and the header, both frame edges, the scroll bar and 2 spare pixels
// come on top.
void ManagementItemsTable::fitHeight() {
    const int rows = std::min(m_items->model()->rowCount(), kVisibleRows);
    const int scrollBar = m_view->horizontalScrollBar()->sizeHint().height();
    m_view->setFixedHeight(m_view->horizontalHeader()->sizeHint().height() + rows * kRowHeight +
                           2 * m_view->frameWidth() + scrollBar + 2);
}

// Reads all state afresh and keeps none of its own, so it may run any number of times and in any
// order with the signals that call it.
void ManagementItemsTable::refresh() {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    ManagementItemsModel* model = m_items->model();
    const bool editable = m_items->editable();
    const bool busy = m_items->busy();
    const QJsonObject venue = m_items->venue();

    m_venueName->setText(value(venue, QStringLiteral("name")));
    // The name serves to tell tables apart, so it is hidden while there is a single venue.
    m_venueName->setVisible(m_root.venues().size() > 1);

    const QString addLabel = m_root.t(m_items->rooms() ? ::addRoomLabel(m_root.club())
                                                       : QStringLiteral("Taom qo‘shish"));
    m_add->setText(addLabel);
    m_add->setAccessibleName(addLabel);
    m_add->setIcon(material_icons::icon(QStringLiteral("add"), theme.colors.onSecondaryContainer));
    m_add->setVisible(editable);
    // Only one unsaved row can exist at a time; the button comes back once that row is saved or
    // dropped.
    m_add->setEnabled(!busy && !model->hasNewRow());

    m_busy->setVisible(busy);
    m_error->setText(m_root.t(m_items->error()));
    m_error->setVisible(!m_items->error().isEmpty());

    const bool empty = model->rowCount() == 0;
    m_empty->setText(m_root.t(QStringLiteral("Hozircha yozuv topilmadi.")));
    m_empty->setVisible(empty);
    m_view->setVisible(!empty);
    m_view->setEditTriggers(busy || !editable ? QAbstractItemView::NoEditTriggers
                                              : QAbstractItemView::AllEditTriggers);
    // An open input takes no typing while a request runs; what was typed is in
    // the draft. A text input is made read-only rather than disabled: disabled,
    // it would lose the focus and close, and the user would have to find the
    // cell and the caret again after a failed save.
    for (QWidget* editor :
         m_view->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setReadOnly(busy);
        } else {
            // A combo box has no read-only mode, so it is disabled; it has no caret or half-typed
            // text to lose.
            editor->setEnabled(!busy);
        }
    }

    QHeaderView* header = m_view->horizontalHeader();
    const QStringList& keys = model->columnKeys();
    // A column is at least as wide as its title (with the sort mark), so a
    // longer title in another language is not cut.
    const QFontMetrics titleMetrics(header->font());
    // Leaves about one text height for the sort mark and kSpacing on both sides. A title 100 wide
    // in a font 16 high needs 100 + 16 + 24 = 140, so the "capacity" column grows from 76 to 140.
    const int titleExtra = titleMetrics.height() + 2 * kSpacing;
    for (int i = 0; i < keys.size(); ++i) {
        const QString title = model->headerData(i, Qt::Horizontal).toString();
        const int width =
            std::max(columnWidth(keys[i]), titleMetrics.horizontalAdvance(title) + titleExtra);
        if (header->sectionSize(i) != width) {
            header->resizeSection(i, width);
        }
    }
    const int sorted = model->columnOf(model->sortKey());
    const Qt::SortOrder order = model->ascending() ? Qt::AscendingOrder : Qt::DescendingOrder;
    // Set only on a difference, so a refresh that changes nothing makes the header neither emit
    // nor repaint.
    if (header->sortIndicatorSection() != sorted || header->sortIndicatorOrder() != order) {
        header->setSortIndicator(sorted, order);
    }
    fitHeight();
}
