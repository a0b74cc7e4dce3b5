#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

/// The panel in place of a keyboard: a field's input view (a picker) under a grey
/// toolbar whose Done button ends editing. It rises at the bottom of its view when
/// its field begins editing and goes when editing ends.
class InputViewHost final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputViewHost)
public:
    explicit InputViewHost(QWidget *view);
    ~InputViewHost() override;

    /// Replaces the input view (the old one is deleted).
    void setInputView(QWidget *inputView);
    QWidget *inputView() const { return m_inputView; }
    QPushButton *doneButton() const { return m_done; }

    /// The field begins editing: the panel comes up.
    void beginEditing();
    /// Editing ends: the panel goes.
    void endEditing();
    bool isEditing() const { return isVisible(); }
    /// The panel's top edge in its view while it is up: a field edited should end above it.
    int panelTop() const;

Q_SIGNALS:
    void doneClicked();

private:
    void layoutInView();

    QWidget *m_toolbar;
    QPushButton *m_done;
    QPointer<QWidget> m_inputView;
};
