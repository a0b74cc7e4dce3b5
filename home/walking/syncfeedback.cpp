#include "syncfeedback.h"

#include "platform/timer.h"
#include "walkingimages.h"

#include "platform/ui/images.h"
#include "platform/ui/shownlabel.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

using namespace std::chrono_literals;

namespace {
constexpr int kIconSize = 20;
constexpr int kEndingSize = 20;
} // namespace

FrameAnimationView::FrameAnimationView(QWidget *parent)
    : QLabel(parent)
    , m_tick(new Timer(this))
{
    setScaledContents(true);
    connect(m_tick, &Timer::timeout, this, [this] { showFrame(m_frame + 1); });
    hide();
}

FrameAnimationView::~FrameAnimationView() = default;

void FrameAnimationView::setAnimationImages(const QString &pattern, int count, std::chrono::milliseconds cycle)
{
    m_pattern = pattern;
    m_count = std::max(count, 0);
    m_frames.clear();
    m_cycle = cycle;
    m_frame = 0;
    // Drawn when first needed: most of these never play, and none is in the first frame.
    if (isVisible())
        showFrame(0);
}

void FrameAnimationView::startAnimating()
{
    if (m_count == 0 || isAnimating())
        return;
    if (pixmap().isNull())
        showFrame(m_frame);
    m_tick->start(std::max<std::chrono::milliseconds>(1ms, m_cycle / m_count), true);
}

void FrameAnimationView::stopAnimating()
{
    m_tick->stop();
    showFrame(0);
}

bool FrameAnimationView::isAnimating() const
{
    return m_tick->isValid();
}

void FrameAnimationView::showFrame(int index)
{
    if (m_count == 0)
        return;
    if (m_frames.isEmpty()) {
        for (int i = 0; i < m_count; ++i)
            m_frames << Images::named(m_pattern.arg(i));
    }
    m_frame = index % m_count;
    setPixmap(m_frames.at(m_frame));
}

void FrameAnimationView::showEvent(QShowEvent *event)
{
    if (pixmap().isNull())
        showFrame(m_frame);
    QLabel::showEvent(event);
}

FadingPictureView::FadingPictureView(QWidget *parent)
    : QLabel(parent)
    , m_hide(new Timer(this))
{
    setScaledContents(true);
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    m_fade = new QPropertyAnimation(effect, "opacity", this);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setDuration(int(kFadeDuration.count()));
    connect(m_hide, &Timer::timeout, this, [this] { hide(); });
    hide();
}

FadingPictureView::~FadingPictureView() = default;

void FadingPictureView::fade()
{
    show();
    raise();
    m_fade->stop();
    m_fade->start();
    // Hidden by the clock, so that the picture goes when its time is up even where no frame is painted.
    m_hide->start(kFadeDuration, false);
}

void FadingPictureView::cancel()
{
    m_fade->stop();
    m_hide->stop();
    hide();
}

bool FadingPictureView::isFading() const
{
    return m_hide->isValid();
}

qreal FadingPictureView::opacity() const
{
    return static_cast<QGraphicsOpacityEffect *>(graphicsEffect())->opacity();
}

SyncFeedback::SyncFeedback(QWidget *area, QLabel *caption, QObject *parent)
    : QObject(parent)
    , m_caption(caption)
    , m_animation(new FrameAnimationView(area))
    , m_xiaoMi(new FrameAnimationView(area))
    , m_misfit(new FrameAnimationView(area))
    , m_waiting(new FrameAnimationView(area))
    , m_success(new FadingPictureView(area))
    , m_failed(new FadingPictureView(area))
    , m_noChange(new FadingPictureView(area))
    , m_stepTypeIcon(new ShownLabel(area))
{
    loadWalkingImages();
    m_animation->setObjectName(QStringLiteral("animationImageView"));
    m_xiaoMi->setObjectName(QStringLiteral("xiaoMiAnimationImageView"));
    m_misfit->setObjectName(QStringLiteral("misfitAnimationImageView"));
    m_waiting->setObjectName(QStringLiteral("waitingImageView"));
    m_success->setObjectName(QStringLiteral("successImageView"));
    m_failed->setObjectName(QStringLiteral("failedImageView"));
    m_noChange->setObjectName(QStringLiteral("noChangeImageView"));
    m_stepTypeIcon->setObjectName(QStringLiteral("stepTypeIconImageView"));
    m_stepTypeIcon->setScaledContents(true);
    m_stepTypeIcon->hide();

    // Prepared in this order once, each hidden until it starts.
    m_animation->setAnimationImages(QStringLiteral("updata_%1"), 7, 1s);
    m_xiaoMi->setAnimationImages(QStringLiteral("xiaoMiUpdate_%1"), 10, 2s);
    m_misfit->setAnimationImages(QStringLiteral("misfitUpdate_%1"), 9, 2s);
    m_waiting->setAnimationImages(QStringLiteral("updateWaiting_%1"), 6, 1s);
    setResultImages(true);
}

SyncFeedback::~SyncFeedback() = default;

void SyncFeedback::layoutFor(int areaWidth, int areaHeight)
{
    // Beside the caption over today's count, on its right.
    const int right = areaWidth / 2 + 52;
    const int top = areaHeight - 125;
    m_waiting->setGeometry(right, top + 18, kIconSize, kIconSize);
    m_stepTypeIcon->setGeometry(areaWidth / 2 - kIconSize / 2, top + 18, kIconSize, kIconSize);
    for (QLabel *band : std::initializer_list<QLabel *>{static_cast<QLabel *>(m_xiaoMi), static_cast<QLabel *>(m_misfit)})
        band->setGeometry(areaWidth / 2 - kIconSize / 2, top + 18, kIconSize, kIconSize);
    m_animation->setGeometry(right, top + 18, kIconSize, kIconSize);
    for (QLabel *ending : std::initializer_list<QLabel *>{static_cast<QLabel *>(m_success), static_cast<QLabel *>(m_failed),
                           static_cast<QLabel *>(m_noChange)})
        ending->setGeometry(right + kIconSize + 4, top + 18, kEndingSize, kEndingSize);
}

void SyncFeedback::startEquipmentUpdate()
{
    m_isEquipment = true;
    m_animation->show();
    m_animation->startAnimating();
}

void SyncFeedback::equipmentSuccess()
{
    endEquipment(m_success);
}

void SyncFeedback::equipmentFailed()
{
    endEquipment(m_failed);
}

void SyncFeedback::equipmentNoChange()
{
    endEquipment(m_noChange);
}

void SyncFeedback::setResultImages(bool present)
{
    const std::pair<FadingPictureView *, const char *> endings[] = {
        {m_success, "updata_success"}, {m_failed, "updata_failed"}, {m_noChange, "dataNoChange_icon"}};
    for (const auto &[view, image] : endings) {
        if (present) {
            view->setPixmap(Images::named(QString::fromLatin1(image)));
        } else {
            view->cancel();
            view->clear();
        }
    }
}

void SyncFeedback::showStepSourceMarks(int deviceType, bool noticeShown)
{
    if (deviceType == 7 || deviceType == 10) {
        setBandIcon(deviceType == 7 ? Band::XiaoMi : Band::Misfit);
        m_stepTypeIcon->setVisible(!noticeShown);
        m_caption->hide();
    } else {
        m_stepTypeIcon->hide();
        m_caption->setVisible(!noticeShown);
    }
}

void SyncFeedback::showTodayCaption(bool cloudMember)
{
    m_caption->setVisible(!cloudMember);
    m_stepTypeIcon->setVisible(cloudMember);
}

void SyncFeedback::setBandIcon(Band band)
{
    m_stepTypeIcon->setPixmap(
        Images::named(band == Band::XiaoMi ? QStringLiteral("walkXiaoMi_icon") : QStringLiteral("walkMisfit_icon")));
}

void SyncFeedback::endEquipment(FadingPictureView *ending)
{
    // Without a running sync there is nothing to end: a late "done" after an unbinding shows nothing.
    if (!m_isEquipment)
        return;
    m_animation->stopAnimating();
    m_animation->hide();
    ending->fade();
    m_isEquipment = false;
}

void SyncFeedback::startCloudUpdate(Band band)
{
    FrameAnimationView *view = bandView(band);
    view->show();
    m_noChange->hide();
    m_stepTypeIcon->hide();
    view->startAnimating();
    m_caption->hide();
    m_waiting->show();
    m_waiting->startAnimating();
}

void SyncFeedback::stopCloudUpdate(Band band, FadingPictureView *ending)
{
    FrameAnimationView *view = bandView(band);
    view->stopAnimating();
    view->hide();
    m_waiting->stopAnimating();
    m_waiting->hide();
    m_caption->hide();
    setBandIcon(band);
    m_stepTypeIcon->show();
    ending->fade();
}

#include "moc_syncfeedback.cpp"
