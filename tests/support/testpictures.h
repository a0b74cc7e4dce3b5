#pragma once

#include <QByteArray>
#include <QString>

class TestService;

/// Hostile pictures a service can send, made once per test program.
namespace TestPictures {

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
