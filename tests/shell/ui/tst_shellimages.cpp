#include "shell/ui/shellimages.h"

#include "platform/ui/appfont.h"
#include "platform/ui/images.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QPixmapCache>
#include <QRawFont>
#include <QSvgRenderer>
#include <QTest>
#include <QTextLayout>
#include <QXmlStreamReader>

#include <algorithm>

// The picture sets live in a static library: registered here as the app does.
static void registerPictures()
{
    ensureShellImages();
    Q_INIT_RESOURCE(guide);
    Q_INIT_RESOURCE(competitions);
    Q_INIT_RESOURCE(walking);
}

namespace {

struct PictureText {
    QString picture;
    QString family;
    QString text;
};

/// Every piece of text in the app's drawn pictures, with the font family it names.
QList<PictureText> textsInPictures()
{
    registerPictures();
    QList<PictureText> texts;
    QDirIterator pictures(QStringLiteral(":/images"), {QStringLiteral("*.svg")});
    while (pictures.hasNext()) {
        QFile file(pictures.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader svg(&file);
        while (!svg.atEnd()) {
            if (svg.readNext() != QXmlStreamReader::StartElement || svg.name() != QLatin1String("text"))
                continue;
            const QString family = svg.attributes().value(QLatin1String("font-family")).toString();
            texts.append({pictures.fileName(), family, svg.readElementText(QXmlStreamReader::IncludeChildElements)});
        }
    }
    return texts;
}

/// @p path drawn from its SVG as the app would draw it without the build's drawing.
QImage drawnHere(const QString &path, const QSize &size = {})
{
    QSvgRenderer renderer(path);
    QImage image(size.isValid() ? size : renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QStringList pictureNames()
{
    registerPictures();
    QStringList names;
    QDirIterator pictures(QStringLiteral(":/images"), {QStringLiteral("*.svg")});
    while (pictures.hasNext()) {
        pictures.next();
        names << pictures.fileName();
    }
    return names;
}

} // namespace

// The app's drawn pictures that carry text (tab labels, guide pages) name the font of that
// text themselves. A name the font database does not know sends the text to whatever
// fallback fontconfig sorts first: another face to load at start, and Han text in shapes
// that are not the Simplified Chinese ones.
class TestShellImages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // As the app starts: the pictures with text must come out as they would there.
        AppFont::apply();
    }

    // The build draws every picture once; the app loads that drawing in place of the SVG.
    // It must be the very pixmap the SVG would give, text and antialiased edges included.
    void aPictureIsTheBuildsDrawingOfItsSvg_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = pictureNames();
        QVERIFY(names.size() > 100);
        for (const QString &name : names)
            QTest::addRow("%s", qPrintable(name)) << name;
    }

    void aPictureIsTheBuildsDrawingOfItsSvg()
    {
        QFETCH(QString, name);
        const QString drawing = QStringLiteral(":/drawn/") + name.chopped(4) + QStringLiteral(".argb");
        QVERIFY2(QFile::exists(drawing), qPrintable(drawing));
        QPixmapCache::clear();
        const QImage loaded = Images::named(name).toImage();
        QCOMPARE(loaded.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(loaded, drawnHere(QStringLiteral(":/images/") + name));
    }

    // A small drawing is read where it lies in the binary. Painting on the pixmap must copy it
    // first: writing there would crash, and every later pixmap of it would show the paint.
    void paintingOnAPictureLeavesItsDrawingAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("an icon, stored as drawn") << QStringLiteral("burn_icon.svg");
        QTest::newRow("a guide page, stored compressed") << QStringLiteral("guide0.svg");
    }

    void paintingOnAPictureLeavesItsDrawingAlone()
    {
        QFETCH(QString, name);
        registerPictures();
        QPixmapCache::clear();
        QPixmap painted = Images::named(name);
        QVERIFY(!painted.isNull());
        {
            QPainter painter(&painted);
            painter.fillRect(painted.rect(), Qt::red);
        }
        QCOMPARE(painted.toImage().pixel(0, 0), qRgb(255, 0, 0));
        QPixmapCache::clear();
        QCOMPARE(Images::named(name).toImage(), drawnHere(QStringLiteral(":/images/") + name));
    }

    void aPictureAskedForAtAnotherSizeIsDrawnAtThatSize()
    {
        registerPictures();
        QPixmapCache::clear();
        // The tab image is 60 by 48 points.
        const QImage small = Images::named(QStringLiteral("tab_0.png"), QSize(30, 24)).toImage();
        QCOMPARE(small.size(), QSize(30, 24));
        QCOMPARE(small, drawnHere(QStringLiteral(":/images/tab_0.svg"), QSize(30, 24)));
    }

    void theTabLabelsAreFound()
    {
        // The pictures are found by listing: an empty list would pass the test below.
        const QList<PictureText> texts = textsInPictures();
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](const PictureText &t) {
            return t.picture == QLatin1String("tab_0.svg") && t.text == QStringLiteral("健走");
        }));
    }

    void textInPicturesTakesTheAppsChineseFont_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("text");
        for (const PictureText &t : textsInPictures())
            QTest::addRow("%s %s", qPrintable(t.picture), qPrintable(t.text)) << t.family << t.text;
    }

    void textInPicturesTakesTheAppsChineseFont()
    {
        QFETCH(QString, family);
        QFETCH(QString, text);
        QVERIFY2(QFontDatabase::families().contains(family), qPrintable(family));
        QFont font;
        font.setFamilies({family});
        font.setPixelSize(11);
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun &run : runs)
            QCOMPARE(run.rawFont().familyName(), QStringLiteral("Noto Sans CJK SC"));
    }
};

KORVANE_TEST_MAIN(TestShellImages)
#include "tst_shellimages.moc"
