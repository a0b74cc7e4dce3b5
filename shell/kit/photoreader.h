#pragma once

#include "platform/ui/imageloader.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

/// Reads the member's picture files, on a decode thread: the album's thumbnails and the
/// photo chosen. No read allocates more than the image loader lets any decode allocate
/// (ImageLoader::kMaxPixels, the process-wide allocation limit), whatever a camera made;
/// each stops at its next read once @p wanted turns false, and gives a null image then,
/// as it does for a file that is no picture, declares more than a picker takes or holds
/// more scans than it takes.
namespace PhotoReader {

/// A file declaring more pixels than this is refused before it is decoded.
constexpr qint64 kMaxPixels = 8192LL * 8192;
/// A JPEG of more scans than this is refused, as every decode refuses it
/// (ImageLoader::kMaxScans): a file's scans are counted over its bytes before it is decoded,
/// and a photo coming through a pipe has them counted as its decode reads them, which it
/// stops at the next one.
constexpr int kMaxScans = ImageLoader::kMaxScans;

/// Whether a picture of @p declared size is one a picker takes.
bool takes(const QSize &declared);

/// The size to ask a reader of a picture of @p declared pixels (in @p format) for, so
/// that it comes no larger than ImageLoader::kMaxPixels, its aspect kept: @p declared
/// itself when it is within that. A JPEG is decoded at a step of an eighth of its size
/// (the smallest step that covers the size asked) before any scaling, so it is asked
/// for the largest step that is itself within the bound.
QSize boundedSize(const QSize &declared, const QByteArray &format);

/// Whether the file at @p path is a picture a picker takes, by its header alone.
bool isPicture(const QString &path, const std::atomic_bool &wanted);

/// The photo at @p path, upright, scaled down to boundedSize().
QImage photo(const QString &path, const std::atomic_bool &wanted);

/// A square from the middle of the picture at @p path, @p side pixels or a little more,
/// decoded at a small size (a PNG is read row by row into it, never whole).
QImage thumbnail(const QString &path, int side, const std::atomic_bool &wanted);

} // namespace PhotoReader
