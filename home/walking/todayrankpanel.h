#pragma once

#include "platform/ui/shownlabel.h"

#include <QWidget>

class QLabel;
class QPushButton;

/// Today's rank panel of the home screen: the member's group half (tag 100) and
/// organisation half (tag 200), each with its picture, name, number of members and the
/// member's rank. Side by side up to 414 points wide; stacked on a 414-point screen.
class TodayRankPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayRankPanel)
public:
    static constexpr int kGroupTag = 100;
    static constexpr int kCompanyTag = 200;
    static constexpr int kHalfHeight = 109;

    explicit TodayRankPanel(QWidget *parent = nullptr);
    ~TodayRankPanel() override;

    /// Shows @p nums (ranked members) and @p rank on the half of @p tag, as plain text.
    void setHalfTexts(int tag, const QString &nums, const QString &rank);
    /// Lays the halves out for a screen @p screenWidth wide; @p wide stacks them.
    void layoutFor(int screenWidth, bool wide);

    /// The parts of the half of @p tag, for the layout and its tests.
    struct Half
    {
        QWidget *content = nullptr;
        QLabel *photo = nullptr;
        ShownLabel *name = nullptr;
        QLabel *peopleIcon = nullptr;
        ShownLabel *nums = nullptr;
        QLabel *cup = nullptr;
        ShownLabel *rank = nullptr;
        QPushButton *control = nullptr;
    };
    const Half &half(int tag) const { return tag == kCompanyTag ? m_company : m_group; }
    QWidget *separator() const { return m_separator; }

Q_SIGNALS:
    /// The member tapped the half of @p tag.
    void tapped(int tag);

private:
    Half makeHalf(int tag, const QString &title, const QString &picture);
    void layoutHalf(const Half &half, bool wide, int screenWidth);

    Half m_group;
    Half m_company;
    QWidget *m_separator;
};
