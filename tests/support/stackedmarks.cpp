/*
 * Turns ordinary sample data into texts that carry a huge pile of combining marks, then checks how
 * widgets show them. stackedFixture reads a JSON file and hands its root object to stackedTexts,
 * which walks objects and lists recursively and passes each non-ASCII string to stacked. Once a
 * screen holds such a reply, shownCutTexts looks for the same mark in its widgets, so kMark ties
 * the two halves together.
 */
#include "stackedmarks.h"

#include "platform/ui/outsidetext.h"
#include "platform/ui/shownlabel.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace StackedMarks {

QString stacked(const QString &text)
{
    // The text must not be empty, as at(0) needs a character. A character beyond the basic plane
    // takes two UTF-16 units, and both are kept: half a pair would put the marks on a broken
    // character.
    return text.left(text.at(0).isHighSurrogate() ? 2 : 1) + QString(800000, kMark);
}

QJsonValue stackedTexts(const QJsonValue &value, int listLimit)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = stackedTexts(it.value(), listLimit);
        return object;
    }
    if (value.isArray()) {
        QJsonArray list;
        const QJsonArray items = value.toArray();
        // The limit holds for nested lists too: with 3, ten lists of ten become three lists of
        // three.
        for (qsizetype i = 0; i < std::min<qsizetype>(items.size(), listLimit); ++i)
            list.append(stackedTexts(items.at(i), listLimit));
        return list;
    }
    const QString text = value.toString();
    const bool human = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x7F; });
    if (!value.isString() || !human)
        return value;
    return stacked(text);
}

QJsonObject stackedFixture(const QString &file, int listLimit)
{
    QFile fixture(QStringLiteral(KORVANE_DEV_FIXTURES "/") + file);
    if (!fixture.open(QIODevice::ReadOnly))
        return {};
    return stackedTexts(QJsonDocument::fromJson(fixture.readAll()).object(), listLimit).toObject();
}

int shownCutTexts(QWidget *screen)
{
    const QString cut = QString(OutsideText::kMaxMarksPerCharacter, kMark) + QChar(0x2026);
    const QString tooMany(OutsideText::kMaxMarksPerCharacter + 1, kMark);
    int count = 0;
    QList<QWidget *> widgets = screen->findChildren<QWidget *>();
    widgets.prepend(screen);
    for (QWidget *widget : std::as_const(widgets)) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        else if (auto *field = qobject_cast<QLineEdit *>(widget))
            text = field->text();
        else if (auto *view = qobject_cast<QTextEdit *>(widget))
            text = view->toPlainText();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            text = plain->toPlainText();
        if (!text.contains(kMark))
            continue;
        if (qobject_cast<QLabel *>(widget) && !qobject_cast<ShownLabel *>(widget)) {
            qWarning() << "a plain label shows an outside text:" << widget;
            return -1;
        }
        // A run one mark over the limit fails the text even when another run in it is cut
        // properly.
        if (!text.contains(cut) || text.contains(tooMany)) {
            qWarning() << "not shown cut:" << widget;
            return -1;
        }
        ++count;
    }
    return count;
}

} // namespace StackedMarks
