#pragma once

#include <QSslCertificate>
#include <QSslKey>

/// A self-signed certificate for @p hostName, valid from a day ago for two days, made anew
/// (no key is kept in the source tree): a loopback TLS service shows it, and a client told
/// to trust it checks the name as it would a real one.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;

    static TestCertificate make(const QString &hostName);
};
