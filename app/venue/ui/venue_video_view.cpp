/*
 * Plays a venue's clip, either a picked local file or one downloaded into a temporary folder.
 * Pressing start runs a coroutine that fetches the file if needed, builds the player and its video
 * surface, and waits until the media is ready. The player, the surface and the folder live
 * together and are dropped together by one release step, on sign-out, venue change, program exit
 * or destruction. One refresh step derives what is visible from the loading flag, the player and
 * the last error.
 */
#include "venue/ui/venue_video_view.h"

#include "core/api.h"
#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/material_icons.h"
#include "core/ui/workspace_blocks.h"
#include "venue/venue_video.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVideoWidget>

#include <QCoroTimer>

#include <chrono>

namespace {

constexpr int kVideoHeight = 230;
constexpr int kVideoMaxWidth = 480;
// With a check every 40 ms, the wait for readiness makes at most about 375 checks.
constexpr auto kReadyLimit = std::chrono::seconds(15);
constexpr auto kReadyPoll = std::chrono::milliseconds(40);

QString failedText() {
    return QStringLiteral("Video ochilmadi.");
}

} // namespace

VenueVideo::VenueVideo(OwnerMobile& root, const QString& venuePath,
                       std::optional<QString> pickedFile, QWidget* parent)
    : QWidget(parent), m_root(root), m_venuePath(venuePath), m_picked(std::move(pickedFile)) {
    setObjectName(QStringLiteral("venueVideo"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("videoBusy"));
    // An empty range makes the bar show endless activity instead of a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(4);
    column->addWidget(m_busy);

    m_ready = new QWidget(this);
    auto* readyColumn = new QVBoxLayout(m_ready);
    readyColumn->setContentsMargins(0, 0, 0, 0);
    auto* controls = new QHBoxLayout();
    m_toggle = new QToolButton(m_ready);
    m_toggle->setObjectName(QStringLiteral("videoToggle"));
    m_toggle->setAutoRaise(true);
    controls->addWidget(m_toggle);
    m_seek = new QSlider(Qt::Horizontal, m_ready);
    m_seek->setObjectName(QStringLiteral("videoSeek"));
    m_seek->setRange(0, 0);
    controls->addWidget(m_seek, 1);
    readyColumn->addLayout(controls);
    column->addWidget(m_ready);

    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("videoStart"));
    m_start->setProperty("variant", QStringLiteral("tonal"));
    m_start->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    column->addWidget(m_start);

    // The returned task is dropped, yet the coroutine runs on; it catches its own failures and
    // guards itself against the widget's end.
    connect(m_start, &QPushButton::clicked, this, [this] { play(); });
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        if (!m_player) {
            return;
        }
        if (m_player->playbackState() == QMediaPlayer::PlayingState) {
            m_player->pause();
        } else {
            m_player->play();
        }
    });
    // Only moves made by the user seek. Listening to valueChanged would also catch the setValue
    // calls that follow playback and send each position back to the player.
    connect(m_seek, &QSlider::sliderMoved, this, [this](int position) {
        if (m_player) {
            m_player->setPosition(position);
        }
    });
    // Covers keyboard, wheel and page steps. When this signal comes, sliderPosition already holds
    // the new place while value does not yet.
    connect(m_seek, &QSlider::actionTriggered, this, [this] {
        if (m_player) {
            m_player->setPosition(m_seek->sliderPosition());
        }
    });

    // The downloaded clip goes with the session, the venue and the program.
    connect(&root, &OwnerMobile::signedOut, this, &VenueVideo::release);
    connect(&root, &OwnerMobile::venueChanged, this, &VenueVideo::release);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &VenueVideo::release);
    connect(&root, &OwnerMobile::changed, this, &VenueVideo::refresh);
    refresh();
}

VenueVideo::~VenueVideo() {
    // Also the mark by which refresh() knows to stop, because release() ends by calling it.
    m_busy = nullptr; // no screen update while going
    release();
}

QString VenueVideo::folder() const {
    return m_folder ? m_folder->path() : QString();
}

// Becoming active again does not resume a paused clip; the user presses play. The flag also
// decides whether a clip that finishes loading starts by itself.
void VenueVideo::setActive(bool active) {
    m_active = active;
    if (!active && m_player && m_player->playbackState() == QMediaPlayer::PlayingState) {
        m_player->pause();
    }
}

void VenueVideo::release() {
    if (m_player) {
        // The member is cleared before the player is stopped, so nothing called from here on can
        // reach a player that is being taken down. The video output is detached before the surface
        // is deleted, and the source is emptied before the folder goes, since some platforms
        // refuse to delete an open file.
        QMediaPlayer* player = std::exchange(m_player, nullptr);
        player->disconnect(this); // its last state changes reach no one
        player->stop();
        player->setVideoOutput(nullptr);
        player->setSource(QUrl());
        delete player;
    }
    if (m_video) {
        delete m_video.data();
    }
    // QTemporaryDir deletes the folder with its content; a failure is ignored.
    m_folder.reset();
    refresh();
}

QCoro::Task<QString> VenueVideo::download() {
    QPointer<VenueVideo> self(this);
    // Created on the first download and reused by later ones; as a child of this widget it goes
    // with it.
    if (!m_network) {
        m_network = api::createServiceNetwork(this);
    }
    ClipRequest request;
    request.url =
        api::requestUrl(api::serviceBaseAddress(), m_venuePath + QStringLiteral("/clip.mp4"));
    request.token = m_root.token();
    request.scope = m_root.apiScope();
    QPointer<QObject> owner(this);
    auto fetch = downloadVenueClip(m_network, std::move(request), owner);
    std::shared_ptr<QTemporaryDir> folder = co_await fetch;
    // The widget may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self) {
        throw VideoFailure("the player is gone"); // `folder` goes with this frame
    }
    // Keeping the folder in the member keeps the file on disk while the player reads it; the
    // returned path is valid until release().
    m_folder = std::move(folder);
    co_return m_folder->filePath(QLatin1String(kVideoFileName));
}

QCoro::Task<> VenueVideo::play() {
    // A second press while a clip is loading is ignored, so two runs never build players side by
    // side.
    if (m_loading) {
        co_return;
    }
    QPointer<VenueVideo> self(this);
    // Drops the player, surface and folder of an earlier run, so that a new start begins from
    // nothing.
    release();
    m_loading = true;
    m_error.clear();
    refresh();
    bool failed = false;
    try {
        QString file;
        // A picked file is played in place; no folder is made, so release() leaves that file
        // alone.
        if (m_picked) {
            file = *m_picked;
        } else {
            auto fetch = download();
            file = co_await fetch;
        }
        if (!self) {
            co_return;
        }
        m_player = new QMediaPlayer(this);
        auto* video = new QVideoWidget(m_ready);
        video->setObjectName(QStringLiteral("videoSurface"));
        video->setFixedHeight(kVideoHeight);
        video->setMaximumWidth(kVideoMaxWidth);
        static_cast<QVBoxLayout*>(m_ready->layout())->insertWidget(0, video);
        m_video = video;
        m_player->setVideoOutput(video);
        QMediaPlayer* player = m_player;
        // Slider values are milliseconds; an int holds about 24 days of them.
        connect(player, &QMediaPlayer::durationChanged, this,
                [this](qint64 duration) { m_seek->setRange(0, int(duration)); });
        connect(player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
            // While the user drags the handle, playback must not pull it back.
            if (!m_seek->isSliderDown()) {
                m_seek->setValue(int(position));
            }
        });
        connect(player, &QMediaPlayer::playbackStateChanged, this, &VenueVideo::followPlayback);
        player->setSource(QUrl::fromLocalFile(file));

        const auto deadline = std::chrono::steady_clock::now() + kReadyLimit;
        while (true) {
            if (!self || m_player != player) {
                co_return; // released meanwhile
            }
            const auto status = player->mediaStatus();
            if (player->error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia) {
                throw VideoFailure("the clip cannot be played");
            }
            // Buffered and ended count as ready too, as the media may have passed the loaded state
            // between two checks.
            if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
                status == QMediaPlayer::EndOfMedia) {
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                throw VideoFailure("the clip was not ready in time");
            }
            co_await QCoro::sleepFor(kReadyPoll);
        }
        const QSize size = player->metaData().value(QMediaMetaData::Resolution).toSize();
        // The width follows the clip's shape at height 230: 1920 × 1080 gives 1920 * 230 / 1080 =
        // 408, 1080 × 1920 gives 129, and 2400 × 1000 would give 552 and is held to 480. Without a
        // known resolution only the maximum width applies.
        if (size.isValid() && size.height() > 0) {
            video->setFixedWidth(
                std::min(kVideoMaxWidth, size.width() * kVideoHeight / size.height()));
        }
        m_seek->setRange(0, int(player->duration()));
        if (m_active) {
            player->play();
        }
    } catch (...) {
        // Only a local flag is set here, because the exception may come from download() after the
        // widget is gone. Members are used again only after the check below.
        failed = true;
    }
    if (!self) {
        co_return;
    }
    if (failed) {
        // release() leaves m_error alone, so the message stays on the start button until the next
        // play() clears it.
        release();
        m_error = failedText();
    }
    m_loading = false;
    refresh();
}

void VenueVideo::followPlayback() {
    refresh();
}

// Exactly one of three parts is shown: the busy bar while loading, the controls once a player is
// ready, otherwise the start button. A player that exists but is still loading does not count as
// ready. Texts and icons are set anew on each call, so a change reported by the root reaches them
// as well.
void VenueVideo::refresh() {
    if (!m_busy) {
        return; // going away
    }
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    m_busy->setVisible(m_loading);
    const bool ready = m_player != nullptr && !m_loading;
    m_ready->setVisible(ready);
    const bool playing = m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
    const QString tip =
        m_root.t(playing ? QStringLiteral("Pauza") : QStringLiteral("Videoni ko‘rish"));
    m_toggle->setToolTip(tip);
    m_toggle->setAccessibleName(tip);
    m_toggle->setIcon(material_icons::icon(
        playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"), theme.colors.primary));
    m_seek->setAccessibleName(m_root.t(QStringLiteral("Video o‘rni")));
    m_start->setVisible(!ready && !m_loading);
    QString text = m_root.t(QStringLiteral("Videoni ko‘rish"));
    // The error is stored untranslated and translated here, on a second line of the button.
    if (!m_error.isEmpty()) {
        text += QLatin1Char('\n') + m_root.t(m_error);
    }
    m_start->setText(text);
    m_start->setAccessibleName(text);
    m_start->setIcon(material_icons::icon(QStringLiteral("play_circle"), theme.colors.primary));
}
