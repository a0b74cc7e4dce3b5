#pragma once

#include <QByteArray>
#include <QMetaType>

/// How a compressed body is wrapped: "gzip", or "deflate" as services send it, zlib-wrapped
/// or raw.
enum class Wrap { Gzip, Zlib, Raw };
Q_DECLARE_METATYPE(Wrap)

/// @p plain compressed at the best level, wrapped as @p wrap says.
QByteArray compressed(const QByteArray &plain, Wrap wrap);

/// @p count zero bytes gzip-compressed, made a piece at a time (a "bomb" of about a
/// thousandth of its size that is never whole in memory).
QByteArray gzippedZeros(qint64 count);
