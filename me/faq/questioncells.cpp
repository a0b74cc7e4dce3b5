/*
 * Builds the two kinds of row the FAQ table shows: a grey title row, and a white question row with
 * a chevron and a separator. The constructors make the child widgets with their names, colours and
 * fonts; updateTextLabel() changes just what differs from row to row, so a reused cell needs that
 * one call. Positions are worked out in resizeEvent() from the cell's own size.
 */
#include "questioncells.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

// Palettes and fonts, not style sheets: a style sheet per cell is polished again for
// every cell made, and a long FAQ brings a screenful of them at once.
void fill(QWidget *view, const QColor &colour)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, colour);
    view->setPalette(palette);
    // A child widget does not paint its palette's Window colour by itself; without this the cell
    // grounds and the separators would not show.
    view->setAutoFillBackground(true);
}

QWidget *line(QWidget *parent, const char *name)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QLatin1String(name));
    fill(view, QColor(0xe5, 0xe5, 0xe5));
    return view;
}

ShownLabel *plainLabel(QWidget *parent, const char *name, int pixelSize, const QColor &colour, bool bold = false)
{
    auto *label = new ShownLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

QuestionHeaderTableViewCell::QuestionHeaderTableViewCell(QWidget *parent)
    : TableViewCell(u"QuestionHeaderTableViewCell"_s, parent)
    , m_titleLabel(plainLabel(this, "titleLabel", 15, QColor(0x20, 0xc1, 0xd7), true))
{
    fill(this, QColor(0xf2, 0xf2, 0xf2));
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
    , m_nameLabel(plainLabel(this, "nameLabel", 14, QColor(0x33, 0x33, 0x33)))
    , m_lineImage(line(this, "lineImage"))
    , m_longLineImage(line(this, "longLineImage"))
    , m_moreImage(plainLabel(this, "moreImage", 18, QColor(0xbb, 0xbb, 0xbb)))
{
    fill(this, Qt::white);
    m_moreImage->setText(u"›"_s);
    m_longLineImage->hide();
}

QuestionTableViewCell::~QuestionTableViewCell() = default;

void QuestionTableViewCell::updateTextLabel(const QString &text, bool isEnd)
{
    m_nameLabel->setText(text);
    // Both lines are set on every call, because a reused cell may have been the last row of a
    // section before and an inner row now.
    m_longLineImage->setVisible(isEnd);
    m_lineImage->setVisible(!isEnd);
}

void QuestionTableViewCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    // At a width of 375 the question spans x 15 to 345 and the chevron 350 to 365, so long text
    // stops short of it. The bottom pixel row is left to the separator.
    m_nameLabel->setGeometry(15, 0, width() - 45, height() - 1);
    m_moreImage->setGeometry(width() - 25, 0, 15, height() - 1);
    m_lineImage->setGeometry(15, height() - 1, width() - 15, 1);
    m_longLineImage->setGeometry(0, height() - 1, width(), 1);
}

#include "moc_questioncells.cpp"
