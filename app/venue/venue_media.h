#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <optional>

// The venue's public photos and short video as the "Media" tab edits them.

// Photos a venue holds at most; the first is the main photo.
inline constexpr int kVenuePhotoLimit = 16;
// The largest video the program sends or downloads (18 MiB).
inline constexpr qint64 kVenueVideoLimit = 18'874'368;
// A save carries the whole video: it may take longer than the usual request.
inline constexpr std::chrono::milliseconds kVenueMediaSaveTimeout = std::chrono::seconds(120);

// "venues/<id>/photos": the venue's media record.
QString venueMediaPath(const QJsonObject& venue);
// "venues/<id>/clip.mp4": the stored video.
QString venueClipPath(const QJsonObject& venue);

// "18 MB gacha MP4 video tanlang." (untranslated).
QString videoRuleMessage();
// A video file the program accepts: a name ending in ".mp4" in any case and
// at most 18 MiB. Raises ValidationError with videoRuleMessage() otherwise.
void checkVenueVideo(const QString& fileName, qint64 size);

// A video chosen on this computer, not yet sent.
struct PickedVideo {
    QString path;
    QString name; // the file's name, shown in the panel
    bool operator==(const PickedVideo&) const = default;
};

// The panel's working copy of the media record: what was loaded and what the
// user changed since.
struct VenueMediaDraft {
    QStringList photos; // Base64 texts in display order
    std::optional<QString> revision;
    bool hasVideo = false;
    std::optional<double> videoSeconds;
    bool photosChanged = false;
    bool removeVideo = false;
    std::optional<PickedVideo> pickedVideo;

    // Takes a loaded record: the edits are forgotten.
    void load(const QJsonObject& record);

    bool canAddPhoto() const { return photos.size() < kVenuePhotoLimit; }
    // Appends while fewer than 16 photos are held; false otherwise.
    bool addPhoto(const QString& base64);
    // Replaces the photo at `index`; false for an index outside the list.
    bool replacePhoto(int index, const QString& base64);
    bool removePhoto(int index);
    // Moves the photo at `index` to the front; the others keep their order.
    bool makeMain(int index);

    // Takes a picked file (checkVenueVideo first) and cancels a removal.
    void pickVideo(PickedVideo video);
    // Drops the picked video; a stored video is marked for removal.
    void dropVideo();
    // A video is shown: one was picked, or a stored one is kept.
    bool videoPresent() const { return pickedVideo.has_value() || (hasVideo && !removeVideo); }
    // Something to save.
    bool hasChanges() const { return photosChanged || pickedVideo.has_value() || removeVideo; }
};

// The stored length with one decimal, "12.5" (the caller adds " " + t("soniya")).
QString videoSecondsText(double seconds);

// The save body as compact JSON: "expectedMediaRevision" when a revision was
// loaded, "photos" when they changed, "video" "" for a removal or the
// standard Base64 of the picked file. The file is read in pieces and its
// Base64 written straight into the body, so the video is held once, as text
// inside the body. Raises ValidationError (videoRuleMessage()) when the file
// is over 18 MiB or is not an .mp4, ValidationError when it cannot be read.
QByteArray venueMediaSaveBody(const VenueMediaDraft& draft);

// venueMediaSaveBody on a worker thread; the draft is copied (its photos are
// shared, not duplicated).
QCoro::Task<QByteArray> buildVenueMediaSaveBody(VenueMediaDraft draft);
