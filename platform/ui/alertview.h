#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class Window;

/// The system alert: a title, a message and a row of buttons in a box over a
/// dimmed window. The cancel button (when given) has index 0 and the others
/// follow in order. A press reports the index and closes the alert. Title and
/// message are plain text, cut to a few lines' worth (OutsideText).
class AlertView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertView)
public:
    using ClickHandler = std::function<void(AlertView *alert, int buttonIndex)>;

    AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
              const QStringList &otherButtonTitles = {}, ClickHandler onClick = {});
    ~AlertView() override;

    /// Shows the alert on @p window (the key window when null); false without a window.
    bool showOn(Window *window = nullptr);
    /// Closes the alert as if the button at @p index were pressed.
    void dismissWithClickedButtonIndex(int index);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    int numberOfButtons() const { return int(m_buttons.size()); }
    QString buttonTitle(int index) const;
    QString title() const;
    QString message() const;
    /// Aligns the labels after the title (the message) as @p alignment says.
    void setMessageAlignment(Qt::Alignment alignment);

    /// Shows a one-button alert (no handler) on the key window.
    static AlertView *showMessage(const QString &title, const QString &message, const QString &buttonTitle);

Q_SIGNALS:
    void clickedButton(int buttonIndex);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_box = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QList<QPushButton *> m_buttons;
    ClickHandler m_onClick;
    int m_tag = 0;
    bool m_done = false;
};
