#include "shell/ui/shellimages.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QXmlStreamReader>

#include <algorithm>

// Both picture sets live in a static library: registered here as the app does.
static void registerPictures()
{
    ensureShellImages();
    Q_INIT_RESOURCE(guide);
    Q_INIT_RESOURCE(competitions);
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

} // namespace

// The app's drawn pictures that carry text (tab labels, guide pages) name the font of that
// text themselves. A name the font database does not know sends the text to whatever
// fallback fontconfig sorts first: another face to load at start, and Han text in shapes
// that are not the Simplified Chinese ones.
class TestShellImages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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

QTEST_MAIN(TestShellImages)
#include "tst_shellimages.moc"
