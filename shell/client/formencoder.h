#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

/// The form encoding of request parameters (application/x-www-form-urlencoded).
///
/// Written here rather than taken from QUrlQuery, which leaves '+' as it is: the
/// service would read it as a blank.
namespace FormEncoder {

/// One text for a form: the UTF-8 bytes with A-Z, a-z, 0-9 and "-._~" kept, a blank
/// as "+", every other byte as "%XX" (upper-case hexadecimal).
QByteArray encodeComponent(const QString &text);
/// encodeComponent() appended to @p out.
void appendComponent(QByteArray &out, const QString &text);
/// The parameters as name-value texts, sorted by name; a list becomes "name[]" pairs
/// and a nested map "name[key]" pairs. Numbers are written in decimal, bools as 1 or 0.
QList<QPair<QString, QString>> flatten(const QVariantMap &parameters);
/// The encoded form body "name=value&name=value".
QByteArray encode(const QVariantMap &parameters);

} // namespace FormEncoder
