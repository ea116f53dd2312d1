#pragma once

#include "venue/management_venue_tabs.h"
#include "venue/ui/management_venue_tabs_view.h"
#include "venue/ui/venue_video_view.h"
#include "venue/venue_media.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class OwnerMobile;
class QAbstractButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The "Media" tab of an editable venue: up to 16 photos (the first is the
// main one) and one short video, edited here and saved in one request that
// the loaded media revision guards; the stored video plays inside the program.
class ManagementVenueMedia : public QWidget {
    Q_OBJECT
public:
    ManagementVenueMedia(OwnerMobile& root, const QJsonObject& venue, QWidget* parent);

    QCoro::Task<> load();
    QCoro::Task<> save();
    // Adds a photo, or replaces the one at `index`, through the photo chooser.
    QCoro::Task<> pickPhoto(std::optional<int> index = std::nullopt);
    QCoro::Task<> pickVideo();
    // Applies a change of the working copy, clears the error, one screen update.
    void updatePhotos(const std::function<void(VenueMediaDraft&)>& change);

    const VenueMediaDraft& draft() const { return m_draft; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }
    bool active() const { return m_active; }
    VenueVideo* video() const { return m_video; }
    // The photos' decoded tiles: true once every tile shows its picture (or
    // its broken-image icon).
    bool tilesDecoded() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Where the keyboard focus is inside the editor: a tile's control by its
    // position and name (the tiles are built anew when the photos change), or
    // one of the editor's lasting controls.
    struct FocusSpot {
        int tile = -1;
        QString name;
        QPointer<QWidget> widget;
    };
    FocusSpot focusSpot() const;
    void restoreFocus(const FocusSpot& spot);

    void refresh();
    void rebuildTiles();
    QWidget* tile(int index);
    void showPicture(QLabel* picture, const QString& photo);
    void decode(const QString& photo);
    void placeVideo();

    OwnerMobile& m_root;
    QJsonObject m_venue;
    VenueMediaDraft m_draft;
    bool m_loading = true;
    bool m_saving = false;
    bool m_active = false;
    QString m_error;

    QLabel* m_heading;
    QProgressBar* m_busy;
    QLabel* m_errorLine;
    QLabel* m_none;
    QWidget* m_tiles;
    QStringList m_shownPhotos;
    QList<QAbstractButton*> m_tileButtons;
    QList<QPointer<QLabel>> m_tilePictures; // by position, beside m_shownPhotos
    QPushButton* m_add;
    QToolButton* m_reload;
    QLabel* m_videoLine;
    QVBoxLayout* m_videoSlot;
    QPointer<VenueVideo> m_video;
    QString m_videoKey; // the picked file and the loaded revision the player was made for
    QLabel* m_noVideo;
    QPushButton* m_pickVideo;
    QPushButton* m_dropVideo;
    QPushButton* m_save;

    // Tiles decoded for a width of 360 off the UI thread, by photo text.
    QHash<QString, QImage> m_decoded;
    QSet<QString> m_decoding;
};

// The media editor the venue's tabs hold for an editable venue.
decltype(VenueTabParts::mediaEditor) venueMediaEditor();
