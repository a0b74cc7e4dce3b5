// Build tool: draws each of the app's SVG pictures once, at its own size and one pixel per
// point, into a file of raw pixels that the app loads in place of drawing the SVG at run time.
//
//   korvane_bakeimages OUTDIR PICTURE.svg...
//
// Writes OUTDIR/<name>.argb for each picture: the width and the height (32 bits each, in
// the machine's order), then the pixels exactly as the app's own drawing leaves them
// (premultiplied ARGB, 32 bits each, row after row), so that loading one gives the same
// pixmap, bit for bit, as drawing the SVG would. Raw rather than an image format: reading
// one is a copy, where the image reader would first look through every format plugin.
// The resource compiler compresses them. Exits non-zero when a picture cannot be read or
// a file cannot be written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: korvane_bakeimages OUTDIR PICTURE.svg...\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "korvane_bakeimages: cannot create %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString &path = args.at(i);
        QSvgRenderer renderer(path);
        const QSize size = renderer.defaultSize();
        if (!renderer.isValid() || size.isEmpty()) {
            std::fprintf(stderr, "korvane_bakeimages: cannot draw %s\n", qPrintable(path));
            return 1;
        }
        // As Images::named draws it: a transparent pixmap of the raster engine, whose
        // format is premultiplied ARGB.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        const QString target = out.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".argb"));
        QFile file(target);
        const quint32 header[2] = {quint32(size.width()), quint32(size.height())};
        const qsizetype rowBytes = qsizetype(size.width()) * 4;
        bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(reinterpret_cast<const char *>(header), sizeof header) == qint64(sizeof header);
        for (int y = 0; written && y < size.height(); ++y)
            written = file.write(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes) == rowBytes;
        if (!written || !file.flush()) {
            std::fprintf(stderr, "korvane_bakeimages: cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
