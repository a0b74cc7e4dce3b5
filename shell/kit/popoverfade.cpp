#include "popoverfade.h"

#include "platform/timer.h"

#include <QPushButton>

using namespace std::chrono_literals;

namespace PopoverFade {

QPushButton *makeBackground(QWidget *view, std::function<void()> onTouch)
{
    auto *background = new QPushButton(view);
    background->setObjectName(QStringLiteral("backgroundButton"));
    background->setFlat(true);
    background->setFocusPolicy(Qt::NoFocus);
    background->setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(0, 0, 0, 128); border: none; }"));
    QObject::connect(background, &QPushButton::pressed, background, std::move(onTouch));
    return background;
}

void show(QWidget *view, QPushButton *background, const QRect &area, QWidget *content)
{
    if (background->parentWidget() != view)
        background->setParent(view);
    if (content->parentWidget() != view)
        content->setParent(view);
    background->setGeometry(area);
    background->show();
    background->raise();
    content->show();
    content->raise();
}

void fadeOut(QWidget *content, QPointer<QPushButton> background, quint64 *generation)
{
    const quint64 mine = ++*generation;
    QPointer<QWidget> target(content);
    Timer::singleShot(350ms, content, [target, background, generation, mine] {
        if (!target || *generation != mine)
            return; // a new showing interrupted the fade
        target->hide();
        if (background)
            background->hide();
    });
}

} // namespace PopoverFade
