/*
 * Feeds names to LogText::escaped and compares the result byte for byte, so that a name printed in
 * a log stays on one line. Readable text comes out as its own UTF-8, while control characters,
 * separators and backslashes come out as visible escapes.
 */
#include "platform/logtext.h"
#include "support/testmain.h"

#include <QTest>

class TestLogText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesKeepToOneLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("a plain name") << QStringLiteral("feed.json") << QByteArray("feed.json");
        QTest::newRow("Han characters and an emoji, whole")
            << QStringLiteral("步数 \U0001F6B6.json") << QStringLiteral("步数 \U0001F6B6.json").toUtf8();
        QTest::newRow("a line break and a return") << QStringLiteral("a\nb\rc") << QByteArray("a\\nb\\rc");
        QTest::newRow("a terminal's escape and DEL") << QStringLiteral("a\x1b[2K\x7f") << QByteArray("a\\x1b[2K\\x7f");
        QTest::newRow("a C1 line break") << QStringLiteral("a\u0085b") << QByteArray("a\\x85b");
        QTest::newRow("the line and paragraph separators") << QStringLiteral("a\u2028b\u2029") << QByteArray("a\\u2028b\\u2029");
        // Else "a\\nb" in a name would read as the escape of a line break.
        QTest::newRow("a backslash") << QStringLiteral("a\\nb") << QByteArray("a\\\\nb");
    }
    void namesKeepToOneLine()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, logged);
        QCOMPARE(LogText::escaped(name), logged);
    }
};

KORVANE_TEST_APPLESS_MAIN(TestLogText)
#include "tst_logtext.moc"
