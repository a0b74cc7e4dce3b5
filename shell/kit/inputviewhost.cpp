/*
 * Places a toolbar and an input widget as one panel along the bottom edge of the parent view.
 * Geometry is worked out from the parent's size when the input view is replaced and when editing
 * begins. The Done button just emits doneClicked(); the panel stays up until endEditing() is
 * called.
 */
#include "inputviewhost.h"

#include <QPushButton>

namespace {
constexpr int kToolbarHeight = 44;
constexpr int kInputHeight = 216;
} // namespace

InputViewHost::InputViewHost(QWidget *view)
    : QWidget(view)
    , m_toolbar(new QWidget(this))
    , m_done(new QPushButton(QStringLiteral("完成"), m_toolbar))
{
    setObjectName(QStringLiteral("inputViewHost"));
    setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the white background from spreading to child widgets.
    setStyleSheet(QStringLiteral("#inputViewHost { background: white; }"));
    m_toolbar->setObjectName(QStringLiteral("inputToolbar"));
    m_toolbar->setAttribute(Qt::WA_StyledBackground);
    m_toolbar->setStyleSheet(QStringLiteral("#inputToolbar { background-color: rgb(248, 248, 248); }"));
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setFlat(true);
    // Without focus of its own, the button does not take it from the field being edited when
    // clicked.
    m_done->setFocusPolicy(Qt::NoFocus);
    m_done->setStyleSheet(QStringLiteral("color: #007aff; font-size: 17px; font-weight: bold;"));
    connect(m_done, &QPushButton::clicked, this, &InputViewHost::doneClicked);
    hide();
}

InputViewHost::~InputViewHost() = default;

void InputViewHost::setInputView(QWidget *inputView)
{
    // Passing the current widget again must stop here, or the delete below would destroy the
    // widget being installed.
    if (m_inputView == inputView)
        return;
    delete m_inputView.data();
    m_inputView = inputView;
    if (inputView) {
        inputView->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        inputView->show();
    }
    layoutInView();
}

void InputViewHost::beginEditing()
{
    layoutInView();
    show();
    raise();
}

void InputViewHost::endEditing()
{
    hide();
}

int InputViewHost::panelTop() const
{
    const QWidget *view = parentWidget();
    // The panel is 44 + 216 = 260 high, so in a view 568 high its top is at 308.
    return view ? view->height() - kToolbarHeight - kInputHeight : 0;
}

void InputViewHost::layoutInView()
{
    QWidget *view = parentWidget();
    if (!view)
        return;
    const int w = view->width();
    setGeometry(0, panelTop(), w, kToolbarHeight + kInputHeight);
    m_toolbar->setGeometry(0, 0, w, kToolbarHeight);
    m_done->setGeometry(w - 70, 0, 70, kToolbarHeight);
    if (m_inputView)
        m_inputView->setGeometry(0, kToolbarHeight, w, kInputHeight);
}
