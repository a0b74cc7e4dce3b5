#include "messageroutes.h"

#include "shell/ui/fqbaseviewcontroller.h"

#include <QLabel>
#include <QVBoxLayout>

ViewController *MessageRoutes::postDetail(int fid, MessageViewController *opener)
{
    Q_UNUSED(opener)
    // Until the post detail screen exists: a page that names the post.
    auto *page = new FQBaseViewController;
    page->setObjectName(QStringLiteral("TopicDetailViewController"));
    page->setProperty("fid", fid);
    page->setHidesBottomBarWhenPushed(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, FQBaseViewController::kStatusStripHeight, 0, 0);
    auto *title = new QLabel(QStringLiteral("动态详情 %1").arg(fid), page);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    return page;
}
