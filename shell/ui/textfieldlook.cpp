#include "textfieldlook.h"

#include <QEvent>
#include <QLineEdit>
#include <QPalette>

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

} // namespace

namespace TextFieldLook {

QColor placeholderColour()
{
    return QColor(Qt::lightGray);
}

void apply(QLineEdit *field)
{
    new PlaceholderKeeper(field);
}

} // namespace TextFieldLook
