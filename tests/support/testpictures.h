#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

class TestService;

/// Hostile pictures a service can send, made once per test program, and huge photos.
namespace TestPictures {

/// A PNG of @p size pixels in one colour (RGB, 8 bits a channel), as a camera folder's
/// huge photo is to a decoder: every row must be inflated and read. Small on disk (an
/// 8000 x 8000 one is about 190 KB) and made in milliseconds, never drawn whole: rows
/// after the first only repeat it ("up" filter), and their compressed form is made once.
QByteArray flatPng(const QSize &size, const QColor &colour);

/// A baseline JPEG of @p size pixels in one colour, as a camera writes one (YCbCr, the
/// colour planes at half the size each way): every block is there for a decoder to read.
/// Made in milliseconds without drawing it, and small (a 48 MP one is about 560 KB): each
/// block holds its colour alone, and every block after the first repeats the one before.
QByteArray flatJpeg(const QSize &size, const QColor &colour);

/// A progressive JPEG of @p size pixels in one colour, as an encoder writes one by
/// default: about ten scans. Drawn and encoded, so keep it small.
QByteArray progressiveJpeg(const QSize &size, const QColor &colour);
/// @p image written as a progressive JPEG of @p quality.
QByteArray progressiveJpeg(const QImage &image, int quality = 95);

/// @p progressive with its first scan repeated until it has @p scans scans, as a hostile
/// file is made by hand (any number of scans is valid); the picture it shows is the same.
/// Empty when @p progressive has more scans already.
QByteArray withScans(const QByteArray &progressive, int scans);

/// @p jpeg with an Exif orientation of @p orientation, as a phone held upright marks its
/// photo (6: turned a quarter clockwise to be seen).
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation);

/// A PNG of 4096 x 4096 pixels, the most the image loader takes: small on the wire
/// (one colour), 64 MiB once decoded at full size.
const QByteArray &largePng();
/// An SVG that declares 4000 x 4000 and is costly to draw: thousands of blurred shapes.
const QByteArray &costlySvg();

/// Serves largePng() at "/big.png" and costlySvg() at "/costly.svg" on @p service.
void serve(TestService &service);
inline const QString kLargePngPath = QStringLiteral("/big.png");
inline const QString kCostlySvgPath = QStringLiteral("/costly.svg");

} // namespace TestPictures
