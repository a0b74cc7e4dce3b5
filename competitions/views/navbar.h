#pragma once

#include "platform/ui/shownlabel.h"

#include <QWidget>

class QPushButton;

/// The coloured bar at the top of the ranking screens: a back button, the title and an
/// optional button on the right. It lays its children out for its own width.
class NavBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavBar)
public:
    static constexpr int kHeight = 44;

    /// @p rightName and @p rightText make the button on the right (none when empty).
    explicit NavBar(QWidget *parent, const QString &rightName = {}, const QString &rightText = {});
    ~NavBar() override;

    QPushButton *backButton() const { return m_back; }
    ShownLabel *titleLabel() const { return m_title; }
    QPushButton *rightButton() const { return m_right; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_back;
    ShownLabel *m_title;
    QPushButton *m_right = nullptr;
};
