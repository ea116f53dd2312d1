#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <QCoroTask>

#include <stdexcept>

// Every photo the program uploads is re-encoded here: a JPEG of at most 1280
// pixels on its long side and at most 330 000 bytes.

inline constexpr int kPhotoLongSide = 1280;
inline constexpr qsizetype kPhotoMaxBytes = 330'000;
// Files larger than this are refused before they are read (24 MiB).
inline constexpr qint64 kPhotoFileLimit = 25'165'824;

// The codec could not read the bytes as a picture; `what()` is the codec's
// own text (the chooser shows "Rasm ochilmadi. JPG yoki PNG faylni tanlang.").
class PhotoCodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The size a picture of `source` size is decoded at: the long side brought
// down to 1280 (never up), each side rounded, at least 1.
QSize photoTargetSize(const QSize& source);

// The size search on straight RGBA pixels: qualities 85, 75, 65, 55, 45 at up
// to three sizes (each ¾ of the one before, nearest-neighbour); the first
// JPEG of at most 330 000 bytes. Raises ValidationError "Rasm hajmini
// kamaytirib qayta tanlang." when none fits. `maxBytes` exists for tests.
QByteArray encode(const uchar* rgba, int width, int height, qsizetype maxBytes = kPhotoMaxBytes);

// Decodes the file's bytes at the target size (the codec scales while
// decoding and applies the EXIF orientation) and runs the size search. Runs
// on the calling thread; raises PhotoCodecError or ValidationError.
QByteArray encodeOwnerPhotoNow(const QByteArray& bytes, QSize* decodedSize = nullptr);

// encodeOwnerPhotoNow on a worker thread.
QCoro::Task<QByteArray> encodeOwnerPhoto(QByteArray bytes);

// Reads a chosen file (refused over 24 MiB before it is read) and re-encodes
// it. Raises ValidationError or PhotoCodecError.
QCoro::Task<QByteArray> photoFromFile(QString path);

// The message a photo failure shows (untranslated): a validation message as
// it is, otherwise "Rasm ochilmadi. JPG yoki PNG faylni tanlang.".
QString photoFailureMessage(std::exception_ptr failure);
