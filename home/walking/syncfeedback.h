#pragma once

#include <QLabel>
#include <QObject>

#include <chrono>

class QPropertyAnimation;
class Timer;

/// A picture that plays a list of frames in a loop until stopped, a cycle lasting a given time.
class FrameAnimationView final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrameAnimationView)
public:
    explicit FrameAnimationView(QWidget *parent = nullptr);
    ~FrameAnimationView() override;

    /// The frames "<pattern with %d>" for 0 to @p count − 1, one cycle in @p cycle.
    void setAnimationImages(const QString &pattern, int count, std::chrono::milliseconds cycle);
    int frameCount() const { return m_count; }
    std::chrono::milliseconds cycle() const { return m_cycle; }
    int currentFrame() const { return m_frame; }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFrame(int index);

    QString m_pattern;
    int m_count = 0;
    QList<QPixmap> m_frames; // drawn on first use
    std::chrono::milliseconds m_cycle{0};
    int m_frame = 0;
    Timer *m_tick;
};

/// A picture that, when faded, shows at full opacity, fades out over kFadeDuration and is
/// hidden when that time has passed on the clock.
class FadingPictureView final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FadingPictureView)
public:
    static constexpr std::chrono::milliseconds kFadeDuration{4000};

    explicit FadingPictureView(QWidget *parent = nullptr);
    ~FadingPictureView() override;

    void fade();
    /// Ends a fade at once: hidden.
    void cancel();
    bool isFading() const;
    qreal opacity() const;

private:
    QPropertyAnimation *m_fade;
    Timer *m_hide;
};

/// How the last synchronisation of the step source went, next to today's count: an own
/// band's frame animation while it hands its data over, a cloud band's animation with a
/// waiting animation while the service pulls its data, and a success, failure or
/// no-change picture that fades out at the end. The step sync decides when; this shows it.
class SyncFeedback final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncFeedback)
public:
    enum class Band { XiaoMi, Misfit };

    /// Builds the views inside @p area; @p caption is the text beside today's count.
    SyncFeedback(QWidget *area, QLabel *caption, QObject *parent = nullptr);
    ~SyncFeedback() override;

    /// Places the views for a dial area @p areaHeight high and @p areaWidth wide.
    void layoutFor(int areaWidth, int areaHeight);

    /// An own band's sync begins: its animation runs until equipmentSuccess() or equipmentFailed().
    void startEquipmentUpdate();
    bool isEquipment() const { return m_isEquipment; }
    void setIsEquipment(bool running) { m_isEquipment = running; }
    void equipmentSuccess();
    void equipmentFailed();
    /// The band's connection ended without new records: the no-change picture.
    void equipmentNoChange();

    /// Puts the three ending pictures in place, or removes them (a fade under way ends).
    void setResultImages(bool present);
    /// The marks of the member's step source @p deviceType beside today's count: a cloud
    /// band's icon (7 Xiaomi, 10 Misfit), else the caption; either only while the
    /// repeated-source notice is not shown.
    void showStepSourceMarks(int deviceType, bool noticeShown);
    /// A band's data arrived: the caption for a phone or band member, the icon for a cloud member.
    void showTodayCaption(bool cloudMember);

    void startXiaoMiUpdate() { startCloudUpdate(Band::XiaoMi); }
    void startMisfitUpdate() { startCloudUpdate(Band::Misfit); }
    void stopXiaoMiUpdateSuccess(bool success) { stopCloudUpdate(Band::XiaoMi, success ? m_success : m_failed); }
    void stopMisfitUpdateSuccess(bool success) { stopCloudUpdate(Band::Misfit, success ? m_success : m_failed); }
    void stopXiaoMiNoChange() { stopCloudUpdate(Band::XiaoMi, m_noChange); }
    void stopMisfitNoChange() { stopCloudUpdate(Band::Misfit, m_noChange); }

    FrameAnimationView *animationImageView() const { return m_animation; }
    FrameAnimationView *xiaoMiAnimationImageView() const { return m_xiaoMi; }
    FrameAnimationView *misfitAnimationImageView() const { return m_misfit; }
    FrameAnimationView *waitingImageView() const { return m_waiting; }
    FadingPictureView *successImageView() const { return m_success; }
    FadingPictureView *failedImageView() const { return m_failed; }
    FadingPictureView *noChangeImageView() const { return m_noChange; }
    QLabel *stepTypeIconImageView() const { return m_stepTypeIcon; }

private:
    void startCloudUpdate(Band band);
    void stopCloudUpdate(Band band, FadingPictureView *ending);
    void endEquipment(FadingPictureView *ending);
    void setBandIcon(Band band);
    FrameAnimationView *bandView(Band band) const { return band == Band::XiaoMi ? m_xiaoMi : m_misfit; }

    QLabel *m_caption;
    FrameAnimationView *m_animation;
    FrameAnimationView *m_xiaoMi;
    FrameAnimationView *m_misfit;
    FrameAnimationView *m_waiting;
    FadingPictureView *m_success;
    FadingPictureView *m_failed;
    FadingPictureView *m_noChange;
    QLabel *m_stepTypeIcon;
    bool m_isEquipment = false;
};
