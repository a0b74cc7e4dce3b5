#pragma once

#include "scopedenv.h"

#include <array>

/// Pins the proxy variables for a scope: http_proxy, https_proxy and no_proxy as given (an
/// empty value unsets it), every other spelling unset; all are put back afterwards.
class ProxyEnv
{
public:
    ProxyEnv(const QByteArray &http, const QByteArray &https, const QByteArray &noProxy)
        : m_vars{ScopedEnv("http_proxy", value(http)), ScopedEnv("https_proxy", value(https)),
                 ScopedEnv("no_proxy", value(noProxy)), ScopedEnv("all_proxy", std::nullopt),
                 ScopedEnv("HTTP_PROXY", std::nullopt), ScopedEnv("HTTPS_PROXY", std::nullopt),
                 ScopedEnv("NO_PROXY", std::nullopt), ScopedEnv("ALL_PROXY", std::nullopt)}
    {
    }

private:
    static std::optional<QByteArray> value(const QByteArray &v)
    {
        return v.isEmpty() ? std::nullopt : std::optional(v);
    }
    std::array<ScopedEnv, 8> m_vars;
};
