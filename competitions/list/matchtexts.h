#pragma once

#include <QString>

class MatchInfo;

/// The texts and pictures a competition's kind and way stand for, and its dates.
namespace MatchTexts {

/// "yyyy/MM/dd" (the card) or "yyyy.MM.dd" (the page and the popup) of Unix seconds in the device's zone.
QString slashDate(qint64 seconds);
QString dotDate(qint64 seconds);
/// "%@-%@" of the dotted start and end dates.
QString dotPeriod(qint64 start, qint64 end);

/// The kind icon of a card; empty for kind 0 and for any kind or way outside the table.
QString kindIconName(int kind, int way);
/// The kind name ("个人达标赛", ...); empty outside the table.
QString kindName(int kind, int way);
/// The winning rule of kinds 2 and 3; empty for any other kind or way.
QString ruleText(int kind, int way);

} // namespace MatchTexts
