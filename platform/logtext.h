#pragma once

#include <QByteArray>
#include <QStringView>

/// Names from outside (a file's name in a folder, a path the member configured) as they go
/// into a log line: a line break, another control character or a backslash in them is
/// written as an escape, so a name can never end its line and forge the next one.
namespace LogText {

/// @p text in UTF-8 with '\\', control characters and the line and paragraph separators
/// escaped ("\\n", "\\x1b", "\\u2028"); everything else as it is.
QByteArray escaped(QStringView text);

} // namespace LogText
