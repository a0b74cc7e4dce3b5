#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// The community's replies made from the feed's fixtures.
namespace FeedFixtures {

/// The detail of post @p fid: @p detail (the detail fixture) with its post ("info"."list")
/// taken from the feed page among @p feedPages that holds that post, over the fixture's
/// own fields. A post no page holds answers as a deleted post does: an empty list.
QByteArray postDetail(const QByteArray &detail, const QList<QByteArray> &feedPages, const QString &fid);

} // namespace FeedFixtures
