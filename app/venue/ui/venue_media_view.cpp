/*
 * Edits a venue's photos and its video on a working copy, m_draft, which load() fills from the
 * server and save() sends back in one PATCH. Edits change the draft first and then call refresh(),
 * which derives texts, visibility and enabled states from the draft and the m_loading and m_saving
 * flags. The photo tiles are rebuilt there when the photo list differs from the one last shown,
 * and the player is replaced when its clip changes. Photos are decoded on pool threads and cached
 * by their Base64 text, while the cache and the widgets are touched on the UI thread. Code that
 * resumes after a wait checks a QPointer first, because the editor may have been destroyed
 * meanwhile.
 */
#include "venue/ui/venue_media_view.h"

#include "catalog/catalog_records.h"
#include "catalog/ui/owner_photo_ui.h"
#include "core/api.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/platform.h"
#include "core/ui/flow_layout.h"
#include "core/ui/material_icons.h"
#include "core/ui/workspace_blocks.h"
#include "venue/ui/venue_video_view.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QFuture>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QToolButton>

namespace {

// Tile and decode sizes must share one ratio, since showPicture() scales without keeping
// proportions: 174 / 116 and 360 / 240 are both 1.5. The decoded size covers a screen ratio of 2,
// where a tile needs 348 by 232 pixels.
constexpr int kTileWidth = 174;
constexpr int kTileHeight = 116; // 3 : 2
constexpr int kDecodeWidth = 360;
constexpr int kDecodeHeight = 240;

// Plain text format keeps a file name or an error message that contains angle brackets from being
// drawn as markup.
QLabel* plainLabel(QWidget* parent, const QString& name, const QString& role = {}) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    return label;
}

// The photo decoded for a width of 360, cropped to fill 3 : 2, corners
// rounded; null when it cannot be decoded. Safe on any thread.
QImage tileImage(const QString& base64) {
    const QImage decoded = decodedPicture(base64, kDecodeWidth);
    if (decoded.isNull()) {
        return {};
    }
    // Scaling by expanding makes one side fit and lets the other overflow, and the crop then takes
    // the middle. A decoded 360 by 480 picture keeps its size and loses 120 rows at the top and at
    // the bottom; one of 360 by 180 grows to 480 by 240 and loses 60 columns on either side.
    const QImage filled = decoded.scaled(kDecodeWidth, kDecodeHeight,
                                         Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((filled.width() - kDecodeWidth) / 2, (filled.height() - kDecodeHeight) / 2,
                     kDecodeWidth, kDecodeHeight);
    // The alpha channel is needed for the rounded corners, which stay transparent outside the clip
    // path. The radius of 16 is in decoded pixels, so on a tile 174 wide it looks like about 8.
    QImage out(kDecodeWidth, kDecodeHeight, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(out.rect()), 16, 16);
    painter.setClipPath(path);
    painter.drawImage(QPoint(0, 0), filled, crop);
    painter.end();
    return out;
}

// The button shows no text, so the translated tooltip also serves as its accessible name. Strong
// focus lets a mouse click give it the focus too, which focusSpot() can then remember across a
// rebuild or a save.
QToolButton* iconButton(OwnerMobile& root, QWidget* parent, const QString& icon,
                        const QString& tooltip, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    const QString text = root.t(tooltip);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setIcon(
        material_icons::icon(icon, workspace_blocks::currentTheme(root).colors.onSurfaceVariant));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

// Builds the lasting widgets once; the tiles and the player are made later by rebuildTiles() and
// placeVideo(). Labels whose text depends on state stay empty here until refresh() fills them.
ManagementVenueMedia::ManagementVenueMedia(OwnerMobile& root, const QJsonObject& venue,
                                           QWidget* parent)
    : QWidget(parent), m_root(root), m_venue(venue) {
    setObjectName(QStringLiteral("managementVenueMedia"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_heading = plainLabel(this, QStringLiteral("mediaHeading"), QStringLiteral("titleMedium"));
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("mediaBusy"));
    m_busy->setRange(0, 0); // moves on its own while the body is built and sent
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(4);
    m_errorLine = plainLabel(this, QStringLiteral("mediaError"), QStringLiteral("error"));
    m_none = plainLabel(this, QStringLiteral("mediaNoPhotos"));
    m_tiles = new QWidget(this);
    m_tiles->setObjectName(QStringLiteral("mediaTiles"));
    // The layout installs itself on m_tiles, and rebuildTiles() casts m_tiles->layout() back to
    // FlowLayout, so no other layout type may be set here.
    new FlowLayout(m_tiles, 10, 10);

    auto* photoActions = new QWidget(this);
    auto* photoRow = new QHBoxLayout(photoActions);
    photoRow->setContentsMargins(0, 0, 0, 0);
    m_add = workspace_blocks::action(
        root, QStringLiteral("Rasm qo‘shish"), QStringLiteral("add_photo_alternate"),
        [this] {
            // The flags and the photo limit are checked again at the click, so the draft stays
            // within its rules even if the button's enabled state lags behind.
            if (!m_loading && !m_saving && m_draft.canAddPhoto()) {
                pickPhoto();
            }
        },
        false, photoActions);
    m_add->setObjectName(QStringLiteral("mediaAddPhoto"));
    photoRow->addWidget(m_add);
    m_reload = iconButton(root, photoActions, QStringLiteral("refresh"),
                          QStringLiteral("Yangilash"), QStringLiteral("mediaReload"));
    // load() has no busy check of its own, because save() calls it while m_saving is set. For this
    // button the enabled state set in refresh() holds back clicks during a load or a save.
    connect(m_reload, &QToolButton::clicked, this, [this] { load(); });
    photoRow->addWidget(m_reload);
    photoRow->addStretch();

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    auto* videoHeading =
        plainLabel(this, QStringLiteral("mediaVideoHeading"), QStringLiteral("titleMedium"));
    videoHeading->setText(root.t(QStringLiteral("Video · 1 ta, 30 soniyagacha")));
    m_videoLine = plainLabel(this, QStringLiteral("mediaVideoLine"));
    auto* videoHolder = new QWidget(this);
    m_videoSlot = new QVBoxLayout(videoHolder);
    m_videoSlot->setContentsMargins(0, 0, 0, 0);
    m_noVideo = plainLabel(this, QStringLiteral("mediaNoVideo"));
    m_noVideo->setText(root.t(QStringLiteral("Hozircha video yo‘q.")));

    auto* videoActions = new QWidget(this);
    auto* videoRow = new QHBoxLayout(videoActions);
    videoRow->setContentsMargins(0, 0, 0, 0);
    m_pickVideo = new QPushButton(videoActions);
    m_pickVideo->setObjectName(QStringLiteral("mediaPickVideo"));
    connect(m_pickVideo, &QPushButton::clicked, this, [this] {
        if (!m_loading && !m_saving) {
            pickVideo();
        }
    });
    videoRow->addWidget(m_pickVideo);
    m_dropVideo = new QPushButton(videoActions);
    m_dropVideo->setObjectName(QStringLiteral("mediaDropVideo"));
    connect(m_dropVideo, &QPushButton::clicked, this, [this] {
        if (m_loading || m_saving) {
            return;
        }
        updatePhotos([](VenueMediaDraft& d) { d.dropVideo(); });
    });
    videoRow->addWidget(m_dropVideo);
    videoRow->addStretch();

    m_save = workspace_blocks::action(
        root, QStringLiteral("Saqlash"), QStringLiteral("save"), [this] { save(); }, true, this);
    m_save->setObjectName(QStringLiteral("mediaSave"));
    // The Maximum policy keeps the button at its natural width instead of stretching it across the
    // panel.
    m_save->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    column->addWidget(workspace_blocks::panel({m_heading, m_busy, m_errorLine, m_none, m_tiles,
                                               photoActions, divider, videoHeading, m_videoLine,
                                               videoHolder, m_noVideo, videoActions, m_save},
                                              this));
    column->addStretch();

    connect(&root, &OwnerMobile::changed, this, &ManagementVenueMedia::refresh);
    // m_loading starts as true, so this first pass already shows the progress bar and disables the
    // controls before the load has begun.
    refresh();
    QPointer<ManagementVenueMedia> self(this);
    // Queued, so the first load starts from the event loop once the constructor has returned.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                self->load();
            }
        },
        Qt::QueuedConnection);
}

void ManagementVenueMedia::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Remembered as well as passed on, because a player may be made later; placeVideo() gives it
    // this value.
    m_active = true;
    if (m_video) {
        m_video->setActive(true);
    }
}

void ManagementVenueMedia::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_active = false;
    if (m_video) {
        m_video->setActive(false);
    }
}

// Reads the media record into the draft. A failure is caught here and put into m_error instead of
// being thrown, so a caller that awaits this must look at m_error. On failure the draft stays as
// it was, edits included.
QCoro::Task<> ManagementVenueMedia::load() {
    QPointer<ManagementVenueMedia> self(this);
    m_loading = true;
    m_error.clear();
    refresh();
    std::exception_ptr failure;
    QJsonObject record;
    try {
        auto request = m_root.call(venueMediaPath(m_venue));
        record = co_await request;
    } catch (...) {
        failure = std::current_exception();
    }
    // Success and failure both pass this check before any member is touched. The exception is
    // carried out of the catch block so that one check serves both.
    if (!self) {
        co_return;
    }
    if (failure) {
        m_error = mediaError(failure);
    } else {
        m_draft.load(record);
    }
    m_loading = false;
    refresh();
}

// Builds the body, sends it, rereads the media, then has the main window reload. m_saving stays
// set through all four steps, so the controls remain disabled even after the inner load() has
// cleared m_loading.
QCoro::Task<> ManagementVenueMedia::save() {
    if (m_saving || m_loading) {
        co_return;
    }
    QPointer<ManagementVenueMedia> self(this);
    // m_root is a plain reference, so the main window gets its own guard; it is checked before the
    // later steps use it.
    QPointer<OwnerMobile> root(&m_root);
    // The controls are disabled while saving; the one the user was on gets
    // the focus back when the save ends.
    const FocusSpot focused = focusSpot();
    m_saving = true;
    m_error.clear();
    refresh();
    // Where the disabling sent the focus; it goes back only from there.
    const QPointer<QWidget> movedTo = QApplication::focusWidget();
    std::exception_ptr failure;
    try {
        // The body (the whole video as Base64) is written on a worker thread
        // and handed to the request without another copy.
        auto build = buildVenueMediaSaveBody(m_draft);
        QByteArray body = co_await build;
        if (!self) {
            co_return;
        }
        auto send = m_root.callEncoded(venueMediaPath(m_venue), std::move(body),
                                       QStringLiteral("PATCH"), kVenueMediaSaveTimeout);
        co_await send;
        if (!self) {
            co_return;
        }
        // The next save is guarded by the loaded media revision, so the draft has to be reread
        // after the PATCH before editing goes on.
        auto again = load();
        co_await again;
        if (!self || !root) {
            co_return;
        }
        std::function<QCoro::Task<>()> reload = [root]() -> QCoro::Task<> {
            if (root) {
                co_await root->reload();
            }
        };
        auto run = m_root.run(reload);
        co_await run;
        if (!self || !root) {
            co_return;
        }
        // load() reports its failure through m_error and does not throw. If the PATCH went through
        // but the reread failed, the user sees that error and not the success notice.
        if (m_error.isEmpty()) {
            Q_EMIT m_root.notice(m_root.t(QStringLiteral("Media saqlandi.")));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_error = mediaError(failure);
    }
    m_saving = false;
    refresh();
    const QWidget* now = QApplication::focusWidget();
    // Focus is put back when nothing has it, when it still sits where the disabling sent it, or
    // when it is inside the editor. If the user has moved elsewhere in the meantime, it is left
    // alone.
    if (now == nullptr || now == movedTo || isAncestorOf(now)) {
        restoreFocus(focused);
    }
}

// Returns an empty spot when the focus is outside the editor. Inside a tile it records position
// and object name, not a pointer, because a rebuild destroys the button: the replace button of the
// third tile gives tile 2 and "mediaReplace". Other controls outlast a rebuild and are kept by
// pointer.
ManagementVenueMedia::FocusSpot ManagementVenueMedia::focusSpot() const {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !isAncestorOf(focus)) {
        return {};
    }
    for (qsizetype i = 0; i < m_tilePictures.size(); ++i) {
        const QLabel* picture = m_tilePictures[i];
        if (picture != nullptr && picture->parentWidget()->isAncestorOf(focus)) {
            return FocusSpot{int(i), focus->objectName(), {}};
        }
    }
    return FocusSpot{-1, {}, focus};
}

void ManagementVenueMedia::restoreFocus(const FocusSpot& spot) {
    QWidget* target = spot.widget;
    if (spot.tile >= 0) {
        // value() gives null for a position past the end. After the last of three photos is
        // removed, position 2 is gone and the tile at position 1 is used.
        const QLabel* picture = m_tilePictures.value(spot.tile);
        if (picture == nullptr) {
            // The tile is gone: the nearest one before it, else the adding button.
            picture = m_tilePictures.isEmpty() ? nullptr : m_tilePictures.last().data();
        }
        QWidget* tile = picture != nullptr ? picture->parentWidget() : nullptr;
        if (tile != nullptr) {
            target = tile->findChild<QWidget*>(spot.name);
            // The new tile may lack the named button, since the main photo has no star. If the
            // focus was on the star of the second tile and one photo is left, the first enabled
            // button of that tile takes it.
            if (target == nullptr || !target->isEnabled()) {
                for (QAbstractButton* b : tile->findChildren<QAbstractButton*>()) {
                    if (b->isEnabled()) {
                        target = b;
                        break;
                    }
                }
            }
        } else {
            target = m_add;
        }
    }
    // A control may have been hidden or disabled since the spot was taken, like the button that
    // drops the video once there is none; then the focus stays where it is.
    if (target != nullptr && target->isEnabled() && target->isVisible()) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

QCoro::Task<> ManagementVenueMedia::pickPhoto(std::optional<int> index) {
    QPointer<ManagementVenueMedia> self(this);
    std::function<void(const QString&)> deliver = [self, index](const QString& base64) {
        // The chooser may deliver after the editor is gone or while a save is running; the picture
        // is then dropped, so the draft is not changed under a save.
        if (!self || self->m_saving) {
            return;
        }
        self->updatePhotos([&](VenueMediaDraft& d) {
            // Tests whether an index was given, not its value: index 0 replaces the main photo,
            // and no index adds a new one.
            if (index) {
                d.replacePhoto(*index, base64);
            } else {
                d.addPhoto(base64);
            }
        });
    };
    auto choose = choosePhoto(m_root, this, deliver);
    co_await choose;
}

QCoro::Task<> ManagementVenueMedia::pickVideo() {
    QPointer<ManagementVenueMedia> self(this);
    QString path;
    if (m_root.platform().chooseVideo) {
        path = m_root.platform().chooseVideo(this);
    } else {
        path = QFileDialog::getOpenFileName(this, m_root.t(QStringLiteral("Video tanlash")),
                                            QString(), QStringLiteral("MP4 (*.mp4)"));
    }
    // An empty path means nothing was chosen, and both the draft and the shown error are kept. The
    // editor is checked too, because a dialog runs its own event loop, in which the editor can be
    // destroyed.
    if (path.isEmpty() || !self) {
        co_return;
    }
    try {
        const QFileInfo info(path);
        // Runs before the draft is touched, so a file it refuses by throwing leaves the earlier
        // video in place and its reason goes to m_error. Only the path and the name are stored
        // here; the file's contents are not read at this point.
        checkVenueVideo(info.fileName(), info.size());
        m_draft.pickVideo(PickedVideo{path, info.fileName()});
        m_error.clear();
    } catch (...) {
        m_error = mediaError(std::current_exception());
    }
    refresh();
}

void ManagementVenueMedia::updatePhotos(const std::function<void(VenueMediaDraft&)>& change) {
    change(m_draft);
    m_error.clear();
    refresh();
}

bool ManagementVenueMedia::tilesDecoded() const {
    for (const QString& photo : m_draft.photos) {
        // A failed decode is stored as a null image under its key, so a broken photo counts as
        // decoded too. With no photos the result is true.
        if (!m_decoded.contains(photo)) {
            return false;
        }
    }
    return true;
}

// Starts at most one decode per photo text: a photo that is cached or under way is skipped. Two
// tiles with the same photo therefore share one decode, and its continuation fills both.
void ManagementVenueMedia::decode(const QString& photo) {
    if (m_decoded.contains(photo) || m_decoding.contains(photo)) {
        return;
    }
    m_decoding.insert(photo);
    QPointer<ManagementVenueMedia> self(this);
    // QPromise can be moved but not copied; the shared pointer lets the worker's closure hold it
    // and still be copyable.
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, photo] {
        promise->addResult(tileImage(photo));
        promise->finish();
    });
    // Passing this as the context runs the continuation on the editor's thread, so m_decoded and
    // m_decoding need no lock.
    future.then(this, [self, photo](const QImage& image) {
        if (!self) {
            return;
        }
        self->m_decoding.remove(photo);
        self->m_decoded.insert(photo, image);
        // Only pictures still shown are kept.
        for (auto it = self->m_decoded.begin(); it != self->m_decoded.end();) {
            it =
                self->m_draft.photos.contains(it.key()) ? std::next(it) : self->m_decoded.erase(it);
        }
        // The tiles of that photo take their picture.
        for (qsizetype i = 0; i < self->m_shownPhotos.size(); ++i) {
            QLabel* picture = self->m_tilePictures.value(i);
            if (picture && self->m_shownPhotos[i] == photo) {
                self->showPicture(picture, photo);
            }
        }
    });
}

void ManagementVenueMedia::showPicture(QLabel* picture, const QString& photo) {
    const QImage image = m_decoded.value(photo);
    if (image.isNull()) {
        picture->setPixmap(
            material_icons::icon(QStringLiteral("broken_image"),
                                 workspace_blocks::currentTheme(m_root).colors.onSurfaceVariant)
                .pixmap(48, 48));
        picture->setProperty("broken", true);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The worker hands over a QImage because QPixmap belongs to the GUI thread. The scaling counts
    // device pixels and the ratio is set afterwards: at 1.5 the pixmap has 261 by 174 pixels and
    // is drawn at 174 by 116.
    QPixmap pixmap =
        QPixmap::fromImage(image).scaled(qRound(kTileWidth * ratio), qRound(kTileHeight * ratio),
                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    picture->setPixmap(pixmap);
}

// Makes the tile for one position. The click handlers capture that position, which stays right
// because refresh() rebuilds the tiles whenever the photo list differs. The first photo gets the
// main caption and no star; index 2 is captioned with the number 3.
QWidget* ManagementVenueMedia::tile(int index) {
    const QString& photo = m_draft.photos[index];
    auto* tile = new QWidget(m_tiles);
    tile->setObjectName(QStringLiteral("mediaTile"));
    tile->setFixedWidth(kTileWidth);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* picture = new QLabel(tile);
    picture->setObjectName(QStringLiteral("mediaTilePicture"));
    picture->setFixedSize(kTileWidth, kTileHeight);
    picture->setAlignment(Qt::AlignCenter);
    const QString caption = index == 0 ? m_root.t(QStringLiteral("Asosiy rasm"))
                                       : m_root.t(QStringLiteral("Rasm")) + QLatin1Char(' ') +
                                             QString::number(index + 1);
    picture->setAccessibleName(caption);
    // Must come before decode(): a continuation that runs at once looks for its label in
    // m_tilePictures.
    m_tilePictures.append(picture);
    if (m_decoded.contains(photo)) {
        showPicture(picture, photo);
    } else {
        decode(photo);
    }
    column->addWidget(picture);
    auto* label = plainLabel(tile, QStringLiteral("mediaTileCaption"));
    label->setText(caption);
    column->addWidget(label);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    if (index > 0) {
        auto* main =
            iconButton(m_root, tile, QStringLiteral("star"), QStringLiteral("Asosiy rasm qilish"),
                       QStringLiteral("mediaMakeMain"));
        connect(main, &QToolButton::clicked, this, [this, index] {
            if (!m_loading && !m_saving) {
                updatePhotos([index](VenueMediaDraft& d) { d.makeMain(index); });
            }
        });
        row->addWidget(main);
        m_tileButtons.append(main);
    }
    auto* replace =
        iconButton(m_root, tile, QStringLiteral("swap_horiz"),
                   QStringLiteral("Rasmni almashtirish"), QStringLiteral("mediaReplace"));
    connect(replace, &QToolButton::clicked, this, [this, index] {
        if (!m_loading && !m_saving) {
            pickPhoto(index);
        }
    });
    row->addWidget(replace);
    m_tileButtons.append(replace);
    auto* remove = iconButton(m_root, tile, QStringLiteral("delete"), QStringLiteral("O‘chirish"),
                              QStringLiteral("mediaRemove"));
    connect(remove, &QToolButton::clicked, this, [this, index] {
        if (!m_loading && !m_saving) {
            updatePhotos([index](VenueMediaDraft& d) { d.removePhoto(index); });
        }
    });
    row->addWidget(remove);
    m_tileButtons.append(remove);
    row->addStretch();
    column->addLayout(row);
    return tile;
}

// The focus is read first because focusSpot() searches m_tilePictures, which is cleared next.
// m_tileButtons holds raw pointers, so it must be emptied before the old tiles go.
void ManagementVenueMedia::rebuildTiles() {
    // The tile control the user is on keeps the focus at its place.
    const FocusSpot focused = focusSpot();
    auto* flow = static_cast<FlowLayout*>(m_tiles->layout());
    m_tileButtons.clear();
    m_tilePictures.clear();
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The rebuild may have been started by a click on a button inside this very tile, so
            // the tile is hidden now and deleted from the event loop later. takeAt() passes
            // ownership of the layout item, which is deleted separately below.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Set before the tiles are made: a picture decoded before its
    // continuation is attached is handed over at once, inside tile().
    m_shownPhotos = m_draft.photos;
    for (int i = 0; i < m_draft.photos.size(); ++i) {
        QWidget* made = tile(i);
        flow->addWidget(made);
        made->show();
    }
    if (focused.tile >= 0) {
        restoreFocus(focused);
    }
}

// Keeps one player for as long as its clip stays the same, so an ordinary refresh() does not
// interrupt playback. The key joins the picked path and the revision with a line break: a stored
// video at revision "r7" gives "\nr7", and picking a file puts its path in front. Either change
// makes a new player.
void ManagementVenueMedia::placeVideo() {
    const bool present = m_draft.videoPresent();
    const QString key = present ? (m_draft.pickedVideo ? m_draft.pickedVideo->path : QString()) +
                                      QLatin1Char('\n') + m_draft.revision.value_or(QString())
                                : QString();
    if (m_video && (key != m_videoKey || !present)) {
        // A new file or a new revision: the old player goes with its clip.
        delete m_video.data();
    }
    if (present && !m_video) {
        std::optional<QString> picked;
        if (m_draft.pickedVideo) {
            picked = m_draft.pickedVideo->path;
        }
        m_video = new VenueVideo(m_root, venuePath(m_venue), picked, this);
        m_video->setActive(m_active);
        m_videoSlot->addWidget(m_video);
        m_video->show();
        m_videoKey = key;
    }
}

void ManagementVenueMedia::refresh() {
    const bool idle = !m_loading && !m_saving;
    m_heading->setText(m_root.t(QStringLiteral("Rasmlar")) + QStringLiteral(" · ") +
                       QString::number(m_draft.photos.size()) + QStringLiteral(" / ") +
                       QString::number(kVenuePhotoLimit));
    m_busy->setVisible(m_loading || m_saving);
    m_errorLine->setText(m_root.t(m_error));
    m_errorLine->setVisible(!m_error.isEmpty());
    m_none->setText(m_root.t(QStringLiteral("Hozircha rasm yo‘q.")));
    // Hidden during a load, because an empty draft does not yet mean that the venue has no photos.
    m_none->setVisible(!m_loading && m_draft.photos.isEmpty());
    // Tiles are rebuilt before the loop below, since new buttons start out enabled and must take
    // the current idle state.
    if (m_shownPhotos != m_draft.photos) {
        rebuildTiles();
    }
    for (QAbstractButton* button : std::as_const(m_tileButtons)) {
        button->setEnabled(idle);
    }
    // Adding a photo and saving also wait for the main window to be idle; the other controls
    // depend on this editor's own state.
    m_add->setEnabled(idle && m_draft.canAddPhoto() && !m_root.busy());
    m_reload->setEnabled(idle);

    const bool present = m_draft.videoPresent();
    // A newly picked file shows its name, a stored video its length if known. With neither, the
    // line is emptied and hidden.
    if (m_draft.pickedVideo) {
        m_videoLine->setText(m_draft.pickedVideo->name);
    } else if (present && m_draft.videoSeconds) {
        m_videoLine->setText(videoSecondsText(*m_draft.videoSeconds) + QLatin1Char(' ') +
                             m_root.t(QStringLiteral("soniya")));
    } else {
        m_videoLine->clear();
    }
    m_videoLine->setVisible(present && !m_videoLine->text().isEmpty());
    placeVideo();
    m_noVideo->setVisible(!present && !m_loading);
    const QString pickText = m_root.t(present ? QStringLiteral("Videoni almashtirish")
                                              : QStringLiteral("Video qo‘shish"));
    m_pickVideo->setText(pickText);
    m_pickVideo->setEnabled(idle);
    m_dropVideo->setText(m_root.t(QStringLiteral("Videoni o‘chirish")));
    m_dropVideo->setVisible(present);
    m_dropVideo->setEnabled(idle);
    m_save->setEnabled(idle && m_draft.hasChanges() && !m_root.busy());
}

// Returns a factory in the type of the tabs' mediaEditor field, so the tabs can create the editor
// as a plain QWidget. The given parent owns it.
decltype(VenueTabParts::mediaEditor) venueMediaEditor() {
    return [](OwnerMobile& root, const QJsonObject& venue, QWidget* parent) -> QWidget* {
        return new ManagementVenueMedia(root, venue, parent);
    };
}
