#include "testpictures.h"

#include "testservice.h"

#include <QBuffer>
#include <QImage>

namespace TestPictures {

const QByteArray &largePng()
{
    static const QByteArray data = [] {
        QImage image(4096, 4096, QImage::Format_RGB32);
        image.fill(QColor(0x20, 0xc1, 0xd7));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    return data;
}

const QByteArray &costlySvg()
{
    static const QByteArray data = [] {
        QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="4000" viewBox="0 0 4000 4000">)"
                         R"(<defs><filter id="b"><feGaussianBlur stdDeviation="40"/></filter></defs>)";
        for (int i = 0; i < 4000; ++i)
            svg += QStringLiteral(R"svg(<circle cx="%1" cy="%2" r="900" fill="#%3" fill-opacity="0.5" filter="url(#b)"/>)svg")
                       .arg(i * 37 % 4000)
                       .arg(i * 53 % 4000)
                       .arg(i * 2654435761u % 0xffffff, 6, 16, QLatin1Char('0'))
                       .toUtf8();
        return svg + "</svg>";
    }();
    return data;
}

void serve(TestService &service)
{
    service.setPathReply(kLargePngPath, TestService::Reply::text(largePng(), "image/png"));
    service.setPathReply(kCostlySvgPath, TestService::Reply::text(costlySvg(), "image/svg+xml"));
}

} // namespace TestPictures
