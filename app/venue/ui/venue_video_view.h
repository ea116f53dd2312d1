#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class OwnerMobile;
class QLabel;
class QMediaPlayer;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QSlider;
class QTemporaryDir;
class QToolButton;
class QVideoWidget;

// The player of the media tab: the freshly picked file, or the stored clip
// downloaded to a "sadorik-video-…" folder, played inside the program. The
// folder goes with the player, with the session, with the venue and with the
// program: no downloaded clip outlives what showed it.
class VenueVideo : public QWidget {
    Q_OBJECT
public:
    // `venuePath` is "venues/<id>"; `pickedFile` a chosen file not yet sent.
    VenueVideo(OwnerMobile& root, const QString& venuePath, std::optional<QString> pickedFile,
               QWidget* parent);
    ~VenueVideo() override;

    // Whether the media tab is the current tab: leaving it pauses playback.
    void setActive(bool active);

    QCoro::Task<> play();
    // Fetches the stored clip; answers the file. Raises on failure, leaving no folder.
    QCoro::Task<QString> download();
    // Disposes the player, then deletes the downloaded clip's folder.
    void release();

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QMediaPlayer* player() const { return m_player; }
    // The folder of the downloaded clip; "" when none is held.
    QString folder() const;

private:
    void refresh();
    void followPlayback();

    OwnerMobile& m_root;
    QString m_venuePath;
    std::optional<QString> m_picked;
    bool m_active = false;
    bool m_loading = false;
    QString m_error;
    QNetworkAccessManager* m_network = nullptr;
    std::shared_ptr<QTemporaryDir> m_folder;
    QMediaPlayer* m_player = nullptr;
    QPointer<QVideoWidget> m_video;

    QProgressBar* m_busy;
    QWidget* m_ready;
    QSlider* m_seek;
    QToolButton* m_toggle;
    QPushButton* m_start;
};
