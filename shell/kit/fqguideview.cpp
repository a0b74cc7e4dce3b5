/*
 * Builds a paged introduction at fixed coordinates and removes it once the user enters. The pages
 * and both entry buttons are children of the scroll view's content and move with it, while the
 * page indicator is a child of the guide and stays put. Each scroll step reaches
 * scrollViewDidScroll(), which either updates the indicator or calls enter(); the buttons call
 * enter() directly. The fade ends in deferred deletion, so a plain pointer to the guide must not
 * be used after that.
 */
#include "fqguideview.h"

#include "fqpagecontrol.h"

#include "platform/refresh/dragscrollview.h"
#include "platform/ui/images.h"
#include "platform/ui/shownlabel.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>

#include <cmath>

// The guide's pictures (resources/guide.qrc) live in a static library: register them once.
static int registerGuideImages()
{
    // This macro must be expanded outside any namespace, so the function stays out of the unnamed
    // one below.
    Q_INIT_RESOURCE(guide);
    return 0;
}

namespace {

// A guide picture read from its file at @p size, not through the shared image
// cache: the guide is seen once. A missing picture gives an empty page.
QPixmap readPicture(const QString &name, const QSize &size)
{
    const QString path = Images::resourcePath(name);
    if (path.isEmpty() || size.isEmpty())
        return {};
    // The ending tested is that of the resolved path, not of the name asked for. Bitmaps are
    // stretched to exactly the wanted size, without keeping their proportions.
    if (!path.endsWith(QLatin1String(".svg")))
        return QPixmap(path).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(Images::drawSvg(path, size));
}

} // namespace

FQGuideView::FQGuideView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    , m_scrollView(new DragScrollView(this, Qt::Horizontal))
    , m_pageControl(new FQPageControl(this))
{
    // The static local runs the registration on the first construction only, before any picture is
    // read below.
    [[maybe_unused]] static const int registered = registerGuideImages();
    setObjectName(QStringLiteral("guideView"));
    setGeometry(frame);

    m_scrollView->setObjectName(QStringLiteral("guideScrollView"));
    m_scrollView->setGeometry(rect());
    m_scrollView->setPagingEnabled(true);
    QWidget *content = m_scrollView->contentView();
    for (int i = 0; i < kPages; ++i) {
        auto *page = new ShownLabel(content);
        page->setObjectName(QStringLiteral("guidePage%1").arg(i));
        page->setGeometry(kPageWidth * i, 0, kPageWidth, height());
        // The geometry must be set first, because the picture is scaled to the page's size.
        page->setPixmap(readPicture(QStringLiteral("guide%1.jpg").arg(i), page->size()));
    }

    auto *enterButton = new QPushButton(content);
    enterButton->setObjectName(QStringLiteral("enterButton"));
    enterButton->setFlat(true);
    enterButton->resize(102, 33);
    // Page 3 spans 960 to 1280, so 1120 is its middle. Whole-number division puts the corner at
    // 1069, 224.
    enterButton->move(1120 - 102 / 2, 240 - 33 / 2); // centred at 1120, 240
    enterButton->setIcon(QIcon(readPicture(QStringLiteral("guide_in.png"), enterButton->size())));
    enterButton->setIconSize(enterButton->size());
    enterButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(enterButton, &QPushButton::clicked, this, &FQGuideView::enter);
    m_scrollView->setContentLength(kPageWidth * kPages);

    auto *hiddenButton = new QPushButton(content);
    hiddenButton->setObjectName(QStringLiteral("hiddenEnterButton"));
    // In content coordinates this is x 35 to 285 of the last page: a second, invisible area that
    // also enters.
    hiddenButton->setGeometry(995, 345, 250, 50);
    hiddenButton->setFlat(true);
    hiddenButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(hiddenButton, &QPushButton::clicked, this, &FQGuideView::enter);

    m_pageControl->setGeometry(30, 415, 260, 50);
    m_pageControl->setImageNormal(Images::named(QStringLiteral("page_indicator.png")));
    m_pageControl->setImageCurrent(Images::named(QStringLiteral("page_indicator_h.png")));
    m_pageControl->setNumberOfPages(kPages);
    m_pageControl->setCurrentPage(0);
    // The indicator overlaps the scroll view, so it has to lie above it to be seen and tapped.
    m_pageControl->raise();

    connect(m_scrollView, &DragScrollView::didScroll, this, &FQGuideView::scrollViewDidScroll);
    connect(m_scrollView, &DragScrollView::willBeginDragging, this, [this] { m_pageControlUsed = false; });
    connect(m_scrollView, &DragScrollView::didEndDecelerating, this, [this] { m_pageControlUsed = false; });
}

FQGuideView::~FQGuideView() = default;

void FQGuideView::enter()
{
    if (isFading())
        return;
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    m_fade = new QPropertyAnimation(effect, "opacity", this);
    m_fade->setDuration(350);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    // Deletion is deferred because the animation is a child of the guide: deleting at once would
    // destroy it in the middle of its own signal.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        hide();
        setParent(nullptr);
        deleteLater();
    });
    m_fade->start();
}

bool FQGuideView::isFading() const
{
    return m_fade && m_fade->state() == QAbstractAnimation::Running;
}

void FQGuideView::scrollViewDidScroll()
{
    const qreal offset = m_scrollView->contentOffset();
    // The last page starts at 3 × 320 = 960, and 1024 is 64 beyond that. Further scroll steps may
    // call enter() again, which ignores them while the fade runs.
    if (offset > 1024) {
        enter();
        return;
    }
    if (m_pageControlUsed)
        return;
    const qreal w = m_scrollView->width();
    // Picks the page nearest to the offset: with w = 320, offset 100 gives floor(-0.19) + 1 = 0
    // and offset 200 gives floor(0.125) + 1 = 1. Truncating instead of floor would turn the first
    // into 1. A zero width would divide by zero.
    if (w > 0)
        m_pageControl->setCurrentPage(int(std::floor((offset - w / 2) / w)) + 1);
}

#include "moc_fqguideview.cpp"
