#include "questioncells.h"

#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

QWidget *line(QWidget *parent, const char *name)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QLatin1String(name));
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(u"background: #e5e5e5;"_s);
    return view;
}

QLabel *plainLabel(QWidget *parent, const char *name, const QString &style)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

} // namespace

QuestionHeaderTableViewCell::QuestionHeaderTableViewCell(QWidget *parent)
    : TableViewCell(u"QuestionHeaderTableViewCell"_s, parent)
    , m_titleLabel(plainLabel(this, "titleLabel", u"font-size: 15px; color: #20c1d7; font-weight: bold;"_s))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QuestionHeaderTableViewCell { background: #f2f2f2; }"_s);
}

QuestionHeaderTableViewCell::~QuestionHeaderTableViewCell() = default;

void QuestionHeaderTableViewCell::updateTextLabel(const QString &text)
{
    m_titleLabel->setText(text);
}

void QuestionHeaderTableViewCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    m_titleLabel->setGeometry(15, 12, width() - 30, height() - 12);
}

QuestionTableViewCell::QuestionTableViewCell(QWidget *parent)
    : TableViewCell(u"QuestionTableViewCell"_s, parent)
    , m_nameLabel(plainLabel(this, "nameLabel", u"font-size: 14px; color: #333333;"_s))
    , m_lineImage(line(this, "lineImage"))
    , m_longLineImage(line(this, "longLineImage"))
    , m_moreImage(plainLabel(this, "moreImage", u"font-size: 18px; color: #bbbbbb;"_s))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QuestionTableViewCell { background: white; }"_s);
    m_moreImage->setText(u"›"_s);
    m_longLineImage->hide();
}

QuestionTableViewCell::~QuestionTableViewCell() = default;

void QuestionTableViewCell::updateTextLabel(const QString &text, bool isEnd)
{
    m_nameLabel->setText(text);
    m_longLineImage->setVisible(isEnd);
    m_lineImage->setVisible(!isEnd);
}

void QuestionTableViewCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    m_nameLabel->setGeometry(15, 0, width() - 45, height() - 1);
    m_moreImage->setGeometry(width() - 25, 0, 15, height() - 1);
    m_lineImage->setGeometry(15, height() - 1, width() - 15, 1);
    m_longLineImage->setGeometry(0, height() - 1, width(), 1);
}

#include "moc_questioncells.cpp"
