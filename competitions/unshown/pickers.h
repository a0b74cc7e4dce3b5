#pragma once

#include "platform/ui/tableview.h"
#include "platform/ui/weakdelegate.h"
#include "platform/ui/viewcontroller.h"

#include <QJsonObject>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class SportType;

/// What the sport picker tells; nothing adopts it.
class PopoverViewDelegate
{
public:
    virtual ~PopoverViewDelegate() = default;
    virtual void didSelectedSport(const SportType &sport) { Q_UNUSED(sport) }
};

/// What the competition-type picker tells; nothing adopts it.
class RankPopoverDelegate
{
public:
    virtual ~RankPopoverDelegate() = default;
    virtual void didSelectedCompetitionType(const QJsonObject &type) = 0;
};

/// A drop-down picker: opens over a view in 0.25 s and fades out in 0.35 s. No screen
/// of the app creates one; the two below are kept with their data and behaviour.
class PickerBase : public ViewController, public TableViewDataSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerBase)
public:
    static constexpr std::chrono::milliseconds kOpenDuration{250};
    static constexpr std::chrono::milliseconds kFadeDuration{350};
    static constexpr int kRowWidth = 294;
    static constexpr int kRowHeight = 36;

    /// Opens over @p view's parent: visible, taking touches, the background picture at its open frame.
    void showPopoverFromView(QWidget *view);
    /// Stops taking touches, fades out and leaves its parent when the fade has ended.
    void popupDismiss();

    QLabel *imageView() const { return m_imageView; }
    TableView *tableView() const { return m_tableView; }
    qreal alpha() const { return m_alpha; }

    int heightForRow(const TableView *, const IndexPath &) const override { return kRowHeight; }

protected:
    PickerBase(const QRect &openFrame, QWidget *parent);
    ~PickerBase() override;

    void viewDidLoad() override;
    /// A row was chosen.
    virtual void didSelectRow(int row) = 0;

private:
    void setAlpha(qreal alpha);
    QGraphicsOpacityEffect *opacityEffect();

    QRect m_openFrame;
    QLabel *m_imageView;
    TableView *m_tableView;
    QPropertyAnimation *m_opening;
    QPropertyAnimation *m_fading;
    qreal m_alpha = 1;
};

/// The sport picker: the sport types of the global data, headings and selectable leaves.
class PopoverViewController final : public PickerBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopoverViewController)
public:
    explicit PopoverViewController(QWidget *parent = nullptr);
    ~PopoverViewController() override;

    void setDelegate(PopoverViewDelegate *delegate) { m_delegate.set(delegate); }
    IndexPath selectedIndexPath() const { return m_selectedIndexPath; }

    int numberOfRows(const TableView *tableView, int section) const override;
    TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) override;

protected:
    void didSelectRow(int row) override;

private:
    WeakDelegate<PopoverViewDelegate> m_delegate;
    IndexPath m_selectedIndexPath;
};

/// The competition-type picker: the competition types of the global data.
class RankPopoverViewController final : public PickerBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankPopoverViewController)
public:
    explicit RankPopoverViewController(QWidget *parent = nullptr);
    ~RankPopoverViewController() override;

    void setDelegate(RankPopoverDelegate *delegate) { m_delegate.set(delegate); }
    QLabel *titleLabel() const { return m_titleLabel; }

    int numberOfRows(const TableView *tableView, int section) const override;
    TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) override;

protected:
    void didSelectRow(int row) override;

private:
    WeakDelegate<RankPopoverDelegate> m_delegate;
    QLabel *m_titleLabel;
};
