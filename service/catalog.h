#pragma once

#include <QByteArray>
#include <QString>

class DemoHttpServer;
class Router;
struct ServiceContext;

// Rooms (places) and menu dishes of a venue: create, change, close, delete,
// and their photos, kept as JPEG bytes and served under "/media/".
void registerCatalogRoutes(Router& router, DemoHttpServer& server, ServiceContext& ctx);

// Stores a JPEG as a photo and answers its address ("/media/<id>.jpg").
QString storePhoto(ServiceContext& ctx, const QByteArray& jpeg);

// The JPEG bytes of a photo sent as standard Base64; refuses (400) text that is
// not Base64, bytes that do not decode as JPEG and a JPEG over 1 MiB.
QByteArray storedPhotoBytes(const QString& base64);

// A stored photo larger than this (decoded) is refused.
inline constexpr qsizetype kStoredPhotoLimit = 1024 * 1024;
