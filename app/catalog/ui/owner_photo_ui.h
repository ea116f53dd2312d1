#pragma once

#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class OwnerMobile;

// Lets the user pick a picture file (the platform's chooser, image types),
// refuses one over 24 MiB, re-encodes it and hands its Base64 JPEG text to
// `deliver` while `caller` is still open. A failure shows a short notice and
// calls nothing. Used by the item tables, the room editor and the venue media.
QCoro::Task<> choosePhoto(OwnerMobile& root, QWidget* caller,
                          std::function<void(const QString& base64)> deliver);

// A photo preview of a Base64 picture: scaled to fit (decoded for a width of
// 310), 104 high, corners rounded by 8; a broken-image icon when it cannot be
// decoded.
QWidget* picture(OwnerMobile& root, const QString& base64, QWidget* parent = nullptr);

// A picture decoded from Base64 at most `width` wide (null when it cannot be).
QImage decodedPicture(const QString& base64, int width);
