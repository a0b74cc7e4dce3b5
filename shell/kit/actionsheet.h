#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

/// A sheet of choices rising from the bottom of a view over a dimmed background:
/// a title, one button per choice and a cancel button at the end. The handler gets
/// the index of the pressed choice, or cancelButtonIndex() for cancel.
class ActionSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionSheet)
public:
    using Handler = std::function<void(int index)>;

    ActionSheet(const QString &title, const QString &cancelTitle, const QStringList &buttonTitles,
                QWidget *view, Handler handler);
    ~ActionSheet() override;

    /// Shows a sheet over @p view; it deletes itself when a button is pressed.
    static ActionSheet *show(const QString &title, const QString &cancelTitle, const QStringList &buttonTitles,
                             QWidget *view, Handler handler);

    int cancelButtonIndex() const { return m_buttons.size() - 1; }
    QList<QPushButton *> buttons() const { return m_buttons; }
    /// Presses button @p index (what a tap on it does).
    void clickButton(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutPanel();

    Handler m_handler;
    QWidget *m_panel;
    QLabel *m_title;
    QList<QPushButton *> m_buttons;
};
