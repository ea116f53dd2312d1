#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class DemoHttpServer;
class Router;
struct ServiceContext;

// A venue's public photos (up to 16, the first the main one) and its one
// short MP4 video, saved together under a revision; the video is served to
// the venue's editors at "venues/<id>/clip.mp4", and to anyone at the
// dashboard's "videoUrl" ("/media/video/<revision>.mp4").
void registerVenueMediaRoutes(Router& router, DemoHttpServer& server, ServiceContext& ctx);

// The largest video kept (18 MiB).
inline constexpr qsizetype kStoredVideoLimit = 18'874'368;

// The length in seconds that an MP4's movie header ("moov"/"mvhd") states;
// none when the bytes are not an MP4 ("ftyp" first) or have no readable header.
std::optional<double> mp4Seconds(const QByteArray& mp4);

// Gives the venue a video (the seed's generated clip).
void seedVenueVideo(ServiceContext& ctx, const QString& venueId, const QByteArray& mp4);
