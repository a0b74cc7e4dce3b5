/*
 * Moves and stretches child widgets when their parent changes size. setMask() stores the flags as
 * a property on the child and gives the parent a single Follower, which filters its resize events.
 * Each resize is turned into a width and height difference from the last size seen, and follow()
 * shares that out along each axis.
 */
#include "autoresizing.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace Autoresizing {

namespace {

const char *const kMaskProperty = "autoresizingMask";
const QString kFollowerName = QStringLiteral("autoresizingFollower");

/// One axis: the new start and length of a view whose parent grew by @p delta.
std::pair<int, int> follow(int start, int length, int delta, bool leading, bool flexible, bool trailing)
{
    const int parts = int(leading) + int(flexible) + int(trailing);
    if (parts == 0 || delta == 0)
        return {start, length};
    const int share = delta / parts;
    // With all three parts flexible, a start of 10, a length of 100 and a delta of 10 give a share
    // of 3: the start becomes 13 and the length 100 + 10 - 6 = 104. A shrinking parent cannot push
    // the length below 0.
    if (flexible) // the length takes what rounding leaves over
        return {start + (leading ? share : 0), std::max(0, length + delta - share * (parts - 1))};
    // With both margins flexible the leading one takes the rounding: a delta of 5 gives a share of
    // 2 and moves the start by 3. Alone, it takes the whole delta.
    return {start + (leading ? delta - (trailing ? share : 0) : 0), length};
}

/// Watches one parent and moves its masked children when its size changes.
class Follower final : public QObject
{
public:
    Follower(QWidget *parent, QSize laidOutFor)
        : QObject(parent)
        , m_parent(parent)
        , m_size(laidOutFor)
    {
        setObjectName(kFollowerName);
        parent->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_parent && event->type() == QEvent::Resize)
            relayout();
        return false;
    }

private:
    void relayout()
    {
        const QSize size = m_parent->size();
        const int dx = size.width() - m_size.width();
        const int dy = size.height() - m_size.height();
        // Stored before the children move, so the next resize is measured from this size.
        m_size = size;
        if (dx == 0 && dy == 0)
            return;
        for (QObject *child : m_parent->children()) {
            auto *view = qobject_cast<QWidget *>(child);
            if (!view || view->isWindow())
                continue;
            const QVariant mask = view->property(kMaskProperty);
            if (!mask.isValid())
                continue;
            const Flags flags = Flags::fromInt(mask.toInt());
            const QRect r = view->geometry();
            const auto [x, w] = follow(r.x(), r.width(), dx, flags & FlexibleLeftMargin, flags & FlexibleWidth,
                                       flags & FlexibleRightMargin);
            const auto [y, h] = follow(r.y(), r.height(), dy, flags & FlexibleTopMargin, flags & FlexibleHeight,
                                       flags & FlexibleBottomMargin);
            view->setGeometry(x, y, w, h);
        }
    }

    QWidget *m_parent;
    QSize m_size;
};

} // namespace

void setMask(QWidget *view, Flags flags)
{
    QWidget *parent = view ? view->parentWidget() : nullptr;
    if (!parent)
        return;
    view->setProperty(kMaskProperty, flags.toInt());
    // One follower serves all the children; a second would apply every difference twice. A later
    // call for the same view only replaces its flags.
    if (parent->findChild<QObject *>(kFollowerName, Qt::FindDirectChildrenOnly))
        return;
    // A parent not yet given a size is taken to be laid out for kDesignSize, so its first resize
    // moves the children by the difference from that.
    new Follower(parent, parent->testAttribute(Qt::WA_Resized) ? parent->size() : kDesignSize);
}

} // namespace Autoresizing
