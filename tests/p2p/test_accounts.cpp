/*
 * Checks the account file behind the search server. setPassword must add or replace one line per
 * account, and verify must match names regardless of case and notice later changes to the file.
 * Bad names, empty passwords and malformed stored hashes must be refused.
 */
#include "searchd/accounts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using searchd::AccountStore;

TEST(Accounts, SetVerifyAndChangePassword) {
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    QString err;
    ASSERT_TRUE(AccountStore::setPassword(path, "alice", "first pass", 1000, &err)) << err.toStdString();
    ASSERT_TRUE(AccountStore::setPassword(path, "bob", "bobs", 1000, &err));
    AccountStore store(path);
    EXPECT_TRUE(store.verify("alice", "first pass"));
    EXPECT_TRUE(store.verify("ALICE", "first pass"));  // names are case-insensitive
    EXPECT_FALSE(store.verify("alice", "First pass"));
    EXPECT_FALSE(store.verify("alice", ""));
    EXPECT_FALSE(store.verify("nobody", "first pass"));

    // Written under a differently cased name, the entry replaces alice's instead of adding one.
    ASSERT_TRUE(AccountStore::setPassword(path, "Alice", "second", 1000, &err));
    EXPECT_FALSE(store.verify("alice", "first pass"));  // the store notices the changed file
    EXPECT_TRUE(store.verify("alice", "second"));
    EXPECT_TRUE(store.verify("bob", "bobs"));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_EQ(text.count('\n'), 2);  // one line per account, no duplicate
    // Only a hash is stored, never the password itself.
    EXPECT_FALSE(text.contains("second"));
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST(Accounts, RefusesBadInputAndBadStoredHashes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    QString err;
    // Colons are refused in names, and stored hashes use colons between their fields.
    EXPECT_FALSE(AccountStore::setPassword(path, "bad:name", "x", 1000, &err));
    EXPECT_FALSE(AccountStore::setPassword(path, "ok", "", 1000, &err));
    const QString good = AccountStore::hashPassword("pw", 1000);
    EXPECT_TRUE(AccountStore::checkHash(good, "pw"));
    EXPECT_NE(good, AccountStore::hashPassword("pw", 1000));  // salted
    // An unknown scheme, a count of 0, a well-formed hash that does not match, and an empty string
    // must all fail.
    for (const QString& bad : {QString("plain:pw"), QString("pbkdf2-sha256:0:AA==:AA=="),
                              QString("pbkdf2-sha256:1000:AA==:AA=="), QString("")})
        EXPECT_FALSE(AccountStore::checkHash(bad, "pw")) << bad.toStdString();
}
