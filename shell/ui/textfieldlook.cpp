#include "textfieldlook.h"

#include "platform/ui/colouremoji.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <QTextLayout>

#include <cmath>

namespace {

// A style sheet that gives a field a text colour draws its prompt in a half-transparent
// copy of that colour, each time it polishes the field; the field's prompt colour is put
// back whenever its palette or style changes.
class PlaceholderKeeper final : public QObject
{
public:
    explicit PlaceholderKeeper(QLineEdit *field)
        : QObject(field)
    {
        field->installEventFilter(this);
        keep(field);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            keep(static_cast<QLineEdit *>(watched));
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void keep(QLineEdit *field)
    {
        QPalette palette = field->palette();
        bool changed = false;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            if (palette.color(group, QPalette::PlaceholderText) != TextFieldLook::placeholderColour()) {
                palette.setColor(group, QPalette::PlaceholderText, TextFieldLook::placeholderColour());
                changed = true;
            }
        }
        if (changed)
            field->setPalette(palette);
    }
};

// How far inside its right edge a line edit ends its text (its margin and the cursor's room).
constexpr int kRightInset = 4;

class LabelAlignment final : public QObject
{
public:
    explicit LabelAlignment(QLineEdit *field)
        : QObject(field)
    {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [field] { keep(field); });
        keep(field);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange)
            keep(static_cast<QLineEdit *>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    /// The ascent and height of @p text's line as drawn in @p font.
    static std::pair<qreal, qreal> drawnLine(const QString &text, const QFont &font)
    {
        QTextLayout layout(text, font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        return line.isValid() ? std::pair(line.ascent(), line.height()) : std::pair(qreal(0), qreal(0));
    }

    static void keep(QLineEdit *field)
    {
        const QFont font = field->font();
        const QString text = field->text().isEmpty() ? field->placeholderText() : field->text();
        const auto [ascent, height] = drawnLine(text, font);
        const auto [hanAscent, hanHeight] = drawnLine(QStringLiteral("国"), font);
        // The line as drawn stands higher than the first face's ascent says by this much;
        // moving the text down as far puts it where a label centres the same line.
        const int asLabel = std::max(0, int(std::ceil(ascent)) - QFontMetrics(font).ascent());
        // A label centres a line of figures higher than a Chinese one; the field's text
        // takes the baseline of the Chinese titles beside it, whatever it holds.
        const int toTitles = text.isEmpty() ? 0 : qRound((height - hanHeight) / 2 + (hanAscent - ascent));
        const int drop = asLabel + toTitles;
        const QMargins margins(0, drop, -kRightInset, -drop);
        if (field->textMargins() != margins)
            field->setTextMargins(margins);
    }
};

} // namespace

namespace TextFieldLook {

QColor placeholderColour()
{
    return QColor(Qt::lightGray);
}

void apply(QLineEdit *field)
{
    new PlaceholderKeeper(field);
    ColourEmoji::keepInField(field);
}

void alignLikeLabels(QLineEdit *field)
{
    new LabelAlignment(field);
}

} // namespace TextFieldLook
