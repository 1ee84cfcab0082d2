/*
 * Keeps the search server's accounts as lines that map a name to a PBKDF2 hash. exists and verify
 * first call reload, which rereads the file only when its modification time or size changed.
 * setPassword rewrites the whole file through a temporary copy, while hashPassword and checkHash
 * produce and test the stored form.
 */
#include "accounts.h"

#include "p2p/frame.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace searchd {

namespace {
// Derives 32 bytes with HMAC-SHA-256. A failed derivation gives an empty array, which checkHash
// never accepts.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
    QByteArray out(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}
}  // namespace

QString AccountStore::hashPassword(const QString& password, int iterations) {
    QByteArray salt(16, Qt::Uninitialized);
    RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size()));
    const QByteArray hash = pbkdf2(password.toUtf8(), salt, iterations);
    return QString("pbkdf2-sha256:%1:%2:%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool AccountStore::checkHash(const QString& stored, const QString& password) {
    // Base64 contains no ':', so a well-formed entry splits into exactly four parts. A hash field
    // that does not decode to 32 bytes fails the size check below.
    const QStringList parts = stored.split(':');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray want = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray got = pbkdf2(password.toUtf8(), salt, iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return want.size() == 32 && got.size() == 32 && CRYPTO_memcmp(want.constData(), got.constData(), 32) == 0;
}

void AccountStore::reload() {
    const QFileInfo fi(path_);
    // Setting loadedSize_ to -1 forces a full read when the file comes back, even if it has its
    // old time.
    if (!fi.exists()) {
        hashes_.clear();
        loadedSize_ = -1;
        error_ = "accounts file not found: " + path_;
        return;
    }
    if (fi.lastModified() == loadedMtime_ && fi.size() == loadedSize_) return;
    QFile f(path_);
    // An unreadable file keeps the accounts loaded before; only the error is set.
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = "cannot read the accounts file: " + f.errorString();
        return;
    }
    QHash<QString, QString> fresh;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const int colon = line.indexOf(':');
        // Lines with no name before ':' are skipped. A name seen twice keeps its last line,
        // because insert replaces the earlier one.
        if (colon <= 0) continue;
        fresh.insert(line.left(colon).toLower(), line.mid(colon + 1));
    }
    // An unknown name is checked against a hash of the iteration count most accounts use,
    // so that it costs what a wrong password costs.
    QHash<int, int> counts;
    // A malformed count reads as 0 and is excluded below. Example: three accounts at 310000 and
    // one at 100000 give 310000.
    for (const QString& h : fresh) ++counts[h.section(':', 1, 1).toInt()];
    int iterations = kDefaultIterations, most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.key() >= 1 && it.value() > most) {
            most = it.value();
            iterations = it.key();
        }
    decoy_ = QString("pbkdf2-sha256:%1:%2:%3")
                 .arg(iterations)
                 .arg(QString::fromLatin1(QByteArray(16, '\0').toBase64()), QString::fromLatin1(QByteArray(32, '\0').toBase64()));
    hashes_ = std::move(fresh);
    loadedMtime_ = fi.lastModified();
    loadedSize_ = fi.size();
    error_.clear();
}

bool AccountStore::exists(const QString& name) {
    reload();
    return hashes_.contains(name.toLower());
}

bool AccountStore::verify(const QString& name, const QString& password) {
    reload();
    const auto it = hashes_.constFind(name.toLower());
    if (it == hashes_.constEnd()) {
        (void)checkHash(decoy_.isEmpty() ? "pbkdf2-sha256:" + QString::number(kDefaultIterations) + "::" : decoy_, password);
        return false;
    }
    return checkHash(*it, password);
}

bool AccountStore::setPassword(const QString& path, const QString& name, const QString& password, int iterations,
                               QString* error) {
    if (!p2p::validName(name)) {
        if (error) *error = "invalid user name (1 to 64 of A-Z a-z 0-9 . _ @ -)";
        return false;
    }
    if (password.isEmpty()) {
        if (error) *error = "empty password";
        return false;
    }
    QStringList lines;
    QFile in(path);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly)) {
            if (error) *error = "cannot read " + path + ": " + in.errorString();
            return false;
        }
        while (!in.atEnd()) {
            const QString line = QString::fromUtf8(in.readLine()).trimmed();
            if (line.isEmpty()) continue;
            // Every line of the same name, compared ignoring case, is dropped and the new line is
            // appended at the end. Blank lines are dropped too, and other lines are kept trimmed.
            if (line.section(':', 0, 0).compare(name, Qt::CaseInsensitive) == 0) continue;
            lines << line;
        }
        in.close();
    }
    lines << name + ":" + hashPassword(password, iterations);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = "cannot write " + path + ": " + out.errorString();
        return false;
    }
    // Permissions are set before writing. QSaveFile replaces the file only on commit, so a failed
    // write leaves the old file whole.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((lines.join('\n') + '\n').toUtf8());
    if (!out.commit()) {
        if (error) *error = "cannot write " + path + ": " + out.errorString();
        return false;
    }
    return true;
}

}  // namespace searchd
