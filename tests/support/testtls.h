#pragma once

#include "testcertificate.h"

#include <QSslCertificate>
#include <QSslKey>

/// A key and a self-signed certificate for 127.0.0.1, made once per process, for services
/// on loopback that speak TLS; trust() makes this process's clients accept it.
class TestTls final
{
public:
    static const TestTls &instance();

    QSslCertificate certificate() const { return m_made.certificate; }
    QSslKey key() const { return m_made.key; }
    /// Adds the certificate to the default TLS configuration's authorities.
    void trust() const;

private:
    TestTls();

    TestCertificate m_made;
};
