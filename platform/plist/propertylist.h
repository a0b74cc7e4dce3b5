#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

/// The XML property list form, written and read by our own small codec.
///
/// Values: arrays (QVariantList), dictionaries (QVariantMap), texts, integers,
/// reals and booleans. Anything else is refused: toXml() gives an empty result
/// and fromXml() reads a document with an unknown element, a malformed value or
/// nesting deeper than a sane limit as absent.
namespace PropertyList {

QByteArray toXml(const QVariant &value);
std::optional<QVariant> fromXml(const QByteArray &xml);

} // namespace PropertyList
