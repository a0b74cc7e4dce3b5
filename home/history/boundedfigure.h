#pragma once

#include <QtGlobal>

#include <optional>

class ReplyValue;

/// A figure of a reply read as a whole number from 0 to @p max: a JSON integer, a whole
/// JSON number, or a text of decimal digits alone ("12", never "-5", "1e3", " 7" or "12:00").
/// Anything else, and anything past @p max, is none.
std::optional<qint64> boundedFigure(const ReplyValue &value, qint64 max);
