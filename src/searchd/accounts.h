// The accounts of the search server: one line per user, "name:pbkdf2-sha256:ITERATIONS:SALT:HASH"
// (salt and hash in base64). Passwords are never stored; the file is read again when it changes.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace searchd {

inline constexpr int kDefaultIterations = 310000;

class AccountStore {
public:
    explicit AccountStore(QString path) : path_(std::move(path)) {}
    bool exists(const QString& name);
    bool verify(const QString& name, const QString& password);
    const QString& path() const { return path_; }
    QString lastError() const { return error_; }

    // Adds the account or changes its password; writes the file atomically, readable by
    // its owner only. False (with *error) on failure.
    static bool setPassword(const QString& path, const QString& name, const QString& password,
                            int iterations, QString* error);
    // "pbkdf2-sha256:ITERATIONS:SALT:HASH" for a fresh random salt.
    static QString hashPassword(const QString& password, int iterations);
    static bool checkHash(const QString& stored, const QString& password);

private:
    void reload();
    QString path_;
    QString error_;
    QDateTime loadedMtime_;
    qint64 loadedSize_ = -1;
    QHash<QString, QString> hashes_;  // lower-case name -> stored hash
    QString decoy_;                   // checked for names without an account
};

}  // namespace searchd
