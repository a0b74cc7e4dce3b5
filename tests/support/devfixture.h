#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

/// The dev service's sample replies (devservice/fixtures) for tests and benchmarks.
namespace DevFixture {

/// The sample reply @p file as compact JSON, its times filled in as the dev service does
/// ("{{now-600}}" as the Unix second 600 s before now, "{{day}}" as today's day key) and
/// its list ("info"."list", or "info" when that is the list) replaced by @p copies copies
/// of its first row: a long reply of honest rows. Empty when the file cannot be read.
QByteArray withCopiesOfFirstRow(const QString &file, int copies);

/// The sample reply @p file as the dev service sends it, its times filled in; an empty
/// object when the file cannot be read.
QJsonObject reply(const QString &file);

} // namespace DevFixture
