#pragma once

#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

// The stored video of a venue, fetched to a temporary file for the player.

// Temporary folders of downloaded clips start with this; each holds "clip.mp4".
inline constexpr char kVideoFolderPrefix[] = "sadorik-video-";
inline constexpr char kVideoFileName[] = "clip.mp4";
// The longest wait for the answer's head and between two pieces of its body.
inline constexpr std::chrono::milliseconds kVideoDownloadGap = std::chrono::seconds(30);

// A download or a player that could not be made ready; the player shows
// "Video ochilmadi." for it.
class VideoFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A new folder in the system's temporary folder named "sadorik-video-…". It is
// deleted with its content when the last owner lets it go.
std::shared_ptr<QTemporaryDir> newVideoFolder();

// What the download sends.
struct ClipRequest {
    QUrl url;      // base address + "/api/owner/" + venue path + "/clip.mp4"
    QString token; // "Authorization: Bearer <token>"
    QString scope; // "X-Sadorik-Owner-Type"
    std::chrono::milliseconds gap = kVideoDownloadGap;
};

// GETs the clip (redirects refused) and writes its body, piece by piece, to
// "clip.mp4" in a new temporary folder. Fails with VideoFailure on a status
// other than 200, on more than 18 MiB, when no head or no next piece arrives
// within `gap`, when the exchange breaks, and as soon as `owner` is gone; the
// folder is then deleted before the failure is raised. On success the folder
// is handed over (the clip is folder->filePath("clip.mp4")).
QCoro::Task<std::shared_ptr<QTemporaryDir>>
downloadVenueClip(QNetworkAccessManager* network, ClipRequest request, QPointer<QObject> owner);
