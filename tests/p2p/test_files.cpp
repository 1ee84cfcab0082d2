/*
 * Tests file transfer between two linked peers: alice sends, and bob receives into an inbox folder
 * inside the fixture's temporary directory. Each linkWith call builds a fresh pair, so a case can
 * change bob's settings, and send() waits for FileDone and returns the sender's error code. The
 * cases cover a whole file with progress and remote paths reduced to their base name. They also
 * cover when an existing file may be replaced, refusals by the receiver, and names taken while a
 * transfer runs.
 */
#include "support.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace p2p;
using namespace p2ptest;

namespace {
QByteArray randomBytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
    // The fixed seed 42 gives the same bytes on every run.
    QRandomGenerator gen(42);
    for (auto& c : b) c = char(gen.bounded(256));
    return b;
}
QString writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    // The path is returned so a call can make the file and name it at once.
    return path;
}
QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing file reads as empty, so checks compare contents only.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class FileTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        inbox_ = tmp_.filePath("inbox");
        QDir().mkpath(inbox_);
    }
    void linkWith(const std::function<void(Settings&)>& bobSettings) {
        // Bob is made first and given the inbox, each peer names the other as its peer, and alice
        // searches and links. Each call replaces both peers held before.
        bob_ = peer("bob", "alice", [&](Settings& s) {
            s.fileFolder = inbox_;
            if (bobSettings) bobSettings(s);
        });
        alice_ = peer("alice", "bob");
        link(*alice_, *bob_);
    }
    // Sends and waits for the end on both sides; returns the sender's error.
    int send(const QString& local, const QString& remote, bool overwrite, int* receiverError = nullptr) {
        // The spies exist before SendFile so a fast end is not missed, and FileDone's second
        // argument is the error code. Every transfer here uses id 101.
        QSignalSpy sent(alice_.get(), &devP2P::FileDone), got(bob_.get(), &devP2P::FileDone);
        EXPECT_EQ(alice_->SendFile(101, local, remote, overwrite), 0);
        EXPECT_TRUE(waitCount(sent));
        if (receiverError) {
            EXPECT_TRUE(waitCount(got));
            *receiverError = got.value(0).value(1).toInt();
        }
        return sent.value(0).value(1).toInt();
    }
    QString inbox_;
    std::unique_ptr<devP2P> alice_, bob_;
};

TEST_F(FileTest, FileArrivesWholeWithProgressOnBothSides) {
    linkWith({});
    const QByteArray data = randomBytes(700 * 1024);
    const QString local = writeFile(tmp_.filePath("report.bin"), data);
    QSignalSpy sendStart(alice_.get(), &devP2P::FileSend), recvStart(bob_.get(), &devP2P::FileReceive);
    QSignalSpy sendProgress(alice_.get(), &devP2P::FileProgress), recvProgress(bob_.get(), &devP2P::FileProgress);
    int receiverError = -1;
    // Only the base name of the Windows path is kept inside the inbox.
    ASSERT_EQ(send(local, "C:\\report.bin", false, &receiverError), 0);
    EXPECT_EQ(receiverError, 0);
    EXPECT_EQ(readFile(QDir(inbox_).filePath("report.bin")), data);

    ASSERT_EQ(sendStart.count(), 1);
    EXPECT_EQ(sendStart[0][1].toString(), local);
    // FileSend and FileReceive carry the path in [1] and the size in [3], and FileReceive carries
    // the id in [0].
    EXPECT_EQ(sendStart[0][3].toUInt(), quint32(data.size()));
    ASSERT_EQ(recvStart.count(), 1);
    EXPECT_EQ(recvStart[0][0].toInt(), 101);
    EXPECT_EQ(recvStart[0][1].toString(), QDir(inbox_).filePath("report.bin"));
    EXPECT_EQ(recvStart[0][3].toUInt(), quint32(data.size()));
    // For 700 KiB the receiver reports progress at least twice, and the last position equals the
    // size on both sides.
    ASSERT_GE(recvProgress.count(), 2);
    EXPECT_EQ(recvProgress.last()[2].toUInt(), quint32(data.size()));  // position reaches the size
    EXPECT_EQ(sendProgress.last()[2].toUInt(), quint32(data.size()));
    // The text channel keeps working during and after a transfer.
    QSignalSpy text(bob_.get(), &devP2P::TextReceived);
    ASSERT_EQ(alice_->SendText(1, "after file", true), 0);
    ASSERT_TRUE(waitCount(text));
}

TEST_F(FileTest, HostileRemotePathsLandUnderTheFolderByBaseNameOnly) {
    linkWith({});
    const QString local = writeFile(tmp_.filePath("x"), "payload");
    struct Case {
        QString remote, stored;
    } cases[] = {
        {"C:\\Windows\\System32\\evil.dll", "evil.dll"},
        {"../../outside.txt", "outside.txt"},
        {"/etc/cron.d/job", "job"},
        {"..\\..\\..\\back.txt", "back.txt"},
        {"D:relative.txt", "relative.txt"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(send(local, c.remote, false), 0) << c.remote.toStdString();
        // Drive letters, both kinds of separator and ".." parts are all dropped.
        EXPECT_EQ(readFile(QDir(inbox_).filePath(c.stored)), "payload") << c.remote.toStdString();
    }
    // Nothing lands outside the inbox, and each case made exactly one file.
    EXPECT_FALSE(QFile::exists(tmp_.filePath("outside.txt")));
    EXPECT_EQ(QDir(inbox_).entryList(QDir::Files).size(), int(std::size(cases)));
    // Names with no base name are refused by SendFile itself with ErrInvalidArgument.
    for (const QString& bad : {QString(".."), QString("C:\\"), QString("dir/")})
        EXPECT_EQ(alice_->SendFile(102, local, bad, false), ErrInvalidArgument) << bad.toStdString();
}

TEST_F(FileTest, ExistingFilesAreKeptUnlessSenderAndSettingsBothAllow) {
    struct Case {
        const char* name;
        bool allowOverwrite, senderAsks;
        int error;
        QByteArray after;
    } cases[] = {
        {"sender does not ask", true, false, ErrFileExists, "old"},
        {"settings do not allow", false, true, ErrFileExists, "old"},
        {"both agree", true, true, ErrNone, "new"},
    };
    for (const auto& c : cases) {
        // Each case makes a new linked pair with its overwrite setting, and both peers are stopped
        // at its end.
        linkWith([&](Settings& s) { s.allowOverwrite = c.allowOverwrite; });
        writeFile(QDir(inbox_).filePath("same.txt"), "old");
        const QString local = writeFile(tmp_.filePath("same.txt"), "new");
        EXPECT_EQ(send(local, "same.txt", c.senderAsks), c.error) << c.name;
        // A refusal leaves "old" in place, and only when both agree does "new" replace it.
        EXPECT_EQ(readFile(QDir(inbox_).filePath("same.txt")), c.after) << c.name;
        alice_->Stop();
        bob_->Stop();
    }
}

TEST_F(FileTest, RefusalsReachTheSender) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> bob;
        int error;
    } cases[] = {
        {"no folder configured", [](Settings& s) { s.fileFolder.clear(); }, ErrFileRefused},
        {"over the size limit", [](Settings& s) { s.maxFileBytes = 10; }, ErrFileTooLarge},
    };
    for (const auto& c : cases) {
        linkWith(c.bob);
        // "more than ten bytes" is 19 bytes, over maxFileBytes = 10.
        const QString local = writeFile(tmp_.filePath("big.txt"), "more than ten bytes");
        EXPECT_EQ(send(local, "big.txt", false), c.error) << c.name;
        // A refused file never appears in the inbox.
        EXPECT_FALSE(QFile::exists(QDir(inbox_).filePath("big.txt"))) << c.name;
        alice_->Stop();
        bob_->Stop();
    }
    linkWith({});
    // A missing local file fails inside SendFile with ErrFileOpen.
    EXPECT_EQ(alice_->SendFile(101, tmp_.filePath("missing"), "m", false), ErrFileOpen);
}

TEST_F(FileTest, ANameTakenWhileATransferRunsIsNeverOverwritten) {
    linkWith({});
    const QByteArray data = randomBytes(300 * 1024);
    const QString a = writeFile(tmp_.filePath("a.bin"), data), b = writeFile(tmp_.filePath("b.bin"), "second");
    const QString target = QDir(inbox_).filePath("same.bin");

    // A second offer of a name whose transfer is still running.
    QSignalSpy sent(alice_.get(), &devP2P::FileDone);
    ASSERT_EQ(alice_->SendFile(101, a, "same.bin", false), 0);
    // Both offers go out at once, so the second arrives while the first still runs.
    ASSERT_EQ(alice_->SendFile(102, b, "same.bin", false), 0);
    ASSERT_TRUE(waitCount(sent, 2));
    QMap<int, int> ends;
    // The results are keyed by transfer id, since the order of the two FileDone emissions is not
    // fixed.
    for (const auto& e : sent) ends[e[0].toInt()] = e[1].toInt();
    EXPECT_EQ(ends.value(101), ErrNone);
    EXPECT_EQ(ends.value(102), ErrFileExists);
    EXPECT_EQ(readFile(target), data);

    // A file made locally under the name while the data is on its way is kept.
    QFile::remove(target);
    // The file appears on bob's side as soon as the transfer starts there.
    QObject::connect(bob_.get(), &devP2P::FileReceive, bob_.get(), [&] { writeFile(target, "made here"); });
    int receiverError = -1;
    EXPECT_EQ(send(a, "same.bin", false, &receiverError), ErrFileExists);
    // Both ends report ErrFileExists, and the local file keeps its contents.
    EXPECT_EQ(receiverError, ErrFileExists);
    EXPECT_EQ(readFile(target), "made here");
    EXPECT_EQ(QDir(inbox_).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary file left
}
