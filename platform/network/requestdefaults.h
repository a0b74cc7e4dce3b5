#pragma once

#include <QByteArray>

class QLocale;

/// The "Accept-Language" a request carries when its caller set none: the locale's language
/// first, then English, then anything ("zh-CN,en,*"; "en,*" for the C locale).
QByteArray acceptLanguage(const QLocale &locale);
