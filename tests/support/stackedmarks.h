#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class QWidget;

/// Sample replies whose human texts are one letter carrying 800,000 combining marks (a
/// login reply once stacked a member's name so, and the Me tab froze for seconds), and
/// the check that a screen shows each such text cut.
namespace StackedMarks {

/// The mark that is stacked.
inline constexpr QChar kMark(0x0301);

/// @p text as its first character carrying 800,000 marks.
QString stacked(const QString &text);

/// @p value with each human text (one that is not plain ASCII) stacked; lists keep their
/// first @p listLimit records, the rows in sight: each such text is 1.6 MB, and the client
/// takes no reply over 16 MB.
QJsonValue stackedTexts(const QJsonValue &value, int listLimit);

/// The dev service's sample reply @p file (devservice/fixtures) with its human texts
/// stacked; empty when it cannot be read.
QJsonObject stackedFixture(const QString &file, int listLimit = 3);

/// The labels, buttons, fields and text views among @p screen and its children that show a stacked text; -1
/// (with a warning naming it) when one shows it uncut, or a label that shows it is not a
/// ShownLabel. Cut means no letter keeps more than its few marks, and the cut ends in "…".
int shownCutTexts(QWidget *screen);

} // namespace StackedMarks
