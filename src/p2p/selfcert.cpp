/*
 * Generates an EC P-256 key and a version 3 certificate signed by that same key, with one common
 * name as both subject and issuer. It exports both as PEM through memory BIOs into Qt's key and
 * certificate types and adds a SHA-256 fingerprint. Each checked step that fails returns the
 * Identity still null.
 */
#include "selfcert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <memory>

namespace p2p {

namespace {
// Turns a free function such as EVP_PKEY_free into a deleter type that unique_ptr calls on
// destruction.
template <auto Fn>
struct Deleter {
    template <class T>
    void operator()(T* p) const { Fn(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;

QByteArray bioBytes(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The bytes are copied out before the BIO is freed.
    return QByteArray(data, int(n));
}
}  // namespace

Identity makeSelfSigned(const QString& commonName, int days) {
    Identity id;
    PKeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) return id;
    X509Ptr x(X509_new());
    if (!x) return id;
    X509_set_version(x.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 16-byte serial positive without an extra leading zero byte in
    // its encoding.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
    // For listenerIdentity's 3650 days this is 315,360,000 seconds after now.
    X509_gmtime_adj(X509_getm_notAfter(x.get()), long(days) * 86400);
    X509_set_pubkey(x.get(), key.get());
    X509_NAME* name = X509_get_subject_name(x.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(x.get(), name);
    if (X509_sign(x.get(), key.get(), EVP_sha256()) <= 0) return id;

    BioPtr kb(BIO_new(BIO_s_mem()));
    BioPtr cb(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_PrivateKey(kb.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)) return id;
    if (!PEM_write_bio_X509(cb.get(), x.get())) return id;
    id.key = QSslKey(bioBytes(kb.get()), QSsl::Ec, QSsl::Pem);
    id.cert = QSslCertificate(bioBytes(cb.get()), QSsl::Pem);
    id.fingerprint = id.cert.digest(QCryptographicHash::Sha256);
    return id;
}

const Identity& listenerIdentity() {
    // Built on the first call; C++ runs that initialization once, even with concurrent callers.
    static const Identity id = makeSelfSigned("qovrel-peer", 3650);
    return id;
}

}  // namespace p2p
