// A throw-away key and self-signed certificate for the direct-link listener. The peer
// that connects pins the certificate's digest, which it learns from the search server.
#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace p2p {

struct Identity {
    QSslKey key;
    QSslCertificate cert;
    QByteArray fingerprint;  // SHA-256 of the certificate
    bool isNull() const { return cert.isNull(); }
};

// Made once per process (generating is cheap, but there is no reason to repeat it).
const Identity& listenerIdentity();

// Makes a new EC P-256 key and a certificate for commonName, valid for `days`.
Identity makeSelfSigned(const QString& commonName, int days);

}  // namespace p2p
