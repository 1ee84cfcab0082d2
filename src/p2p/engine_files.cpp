// File transfers over the link: offers, data, the end of a transfer on both sides.
#include "engine.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace p2p {

namespace {

quint32 hi32(qint64 v) { return quint32(quint64(v) >> 32); }
quint32 lo32(qint64 v) { return quint32(quint64(v) & 0xffffffffu); }

// The name a received file is stored under: the last component of the sender's path,
// whichever separator it used; nothing that could leave the folder.
QString safeFileName(const QString& remote) {
    QString name = remote;
    const int cut = std::max({name.lastIndexOf('/'), name.lastIndexOf('\\'), name.lastIndexOf(':')});
    name = name.mid(cut + 1).trimmed();
    if (name.isEmpty() || name == "." || name == ".." || name.size() > 255) return {};
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return {};
    return name;
}

// 0 when path may receive a file: it does not exist, or it is a plain file that may be
// replaced. Otherwise the error number.
int replaceableTarget(const QString& path, bool replace) {
    const QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink()) return ErrNone;
    return replace && fi.isFile() && !fi.isSymLink() ? ErrNone : ErrFileExists;
}

// Gives the finished temporary file its name. Without replace the name is taken only if
// nothing holds it at that very moment (no check-then-rename race): renameat2 with
// RENAME_NOREPLACE, or a hard link where the file system lacks it.
int commitFile(QTemporaryFile& tmp, const QString& path, bool replace) {
    if (!tmp.flush()) return ErrFileWrite;
    if (::fsync(tmp.handle()) != 0) return ErrFileWrite;
    if (const int e = replaceableTarget(path, replace)) return e;
    const QByteArray from = QFile::encodeName(tmp.fileName()), to = QFile::encodeName(path);
    if (replace) {
        if (::rename(from.constData(), to.constData()) != 0) return ErrFileWrite;
    } else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return ErrFileExists;
        if (errno != EINVAL && errno != ENOSYS) return ErrFileWrite;
        if (::link(from.constData(), to.constData()) != 0) return errno == EEXIST ? ErrFileExists : ErrFileWrite;
        ::unlink(from.constData());
    }
    tmp.setAutoRemove(false);
    return ErrNone;
}

}  // namespace

// ---- files ----------------------------------------------------------------------------------
int Engine::sendFile(int id, const QString& local, const QString& remote, bool overwrite) {
    if (!link_) return fail(ErrNotLinked);
    if (outFiles_.contains(id)) return fail(ErrBusy);
    const QString name = safeFileName(remote.isEmpty() ? QFileInfo(local).fileName() : remote);
    if (name.isEmpty()) return fail(ErrInvalidArgument, "remote file name");
    auto* f = new QFile(local, this);
    if (!QFileInfo(local).isFile() || !f->open(QIODevice::ReadOnly)) {
        delete f;
        return fail(ErrFileOpen, local);
    }
    OutFile o;
    o.file = f;
    o.path = local;
    o.size = f->size();
    outFiles_.insert(id, o);
    link_->send(encodeJson(Msg::FileOffer, {{"file", id}, {"name", name}, {"size", double(o.size)}, {"overwrite", overwrite}}));
    QTimer::singleShot(0, this, [this, id, local, size = o.size] {
        if (outFiles_.contains(id)) emit q_->FileSend(id, local, hi32(size), lo32(size));
    });
    return ErrNone;
}

void Engine::onFileAccept(const QJsonObject& o) {
    auto it = outFiles_.find(o.value("file").toInt(-1));
    if (it == outFiles_.end() || it->accepted) return protocolFault(ErrProtocol, "unexpected file acceptance");
    it->accepted = true;
    pumpFiles();
}

void Engine::pumpFiles() {
    QPointer<Engine> self(this);
    for (const int id : outFiles_.keys()) {
        while (self && link_ && link_->backlog() < kLinkHighWater) {
            auto it = outFiles_.find(id);
            if (it == outFiles_.end() || !it->accepted || it->ended) break;
            if (it->sent >= it->size) {
                it->ended = true;
                link_->send(encodeJson(Msg::FileEnd, {{"file", id}, {"code", 0}}));
                break;
            }
            const QByteArray chunk = it->file->read(std::min<qint64>(kChunkBytes, it->size - it->sent));
            if (chunk.isEmpty()) {
                it->ended = true;
                link_->send(encodeJson(Msg::FileEnd, {{"file", id}, {"code", ErrFileOpen}}));
                finishOut(id, ErrFileOpen);
                break;
            }
            link_->send(encodeBinary(Msg::FileData, quint32(id), chunk));
            it->sent += chunk.size();
            const qint64 sent = it->sent, size = it->size;
            emit q_->FileProgress(id, hi32(sent), lo32(sent), hi32(size), lo32(size));
        }
    }
}

void Engine::finishOut(int id, int code) {
    auto it = outFiles_.find(id);
    if (it == outFiles_.end()) return;
    it->file->deleteLater();
    outFiles_.erase(it);
    if (code) fail(code);
    emit q_->FileDone(id, code);
}

void Engine::onFileDoneMsg(const QJsonObject& o) { finishOut(o.value("file").toInt(-1), o.value("code").toInt(ErrProtocol)); }

void Engine::onFileOffer(const QJsonObject& o) {
    const int id = o.value("file").toInt(-1);
    const qint64 size = sizeField(o);  // decodeMessage has checked it: a whole number, not negative
    const QString name = safeFileName(o.value("name").toString());
    const bool overwrite = o.value("overwrite").toBool();
    auto refuse = [&](int code, const QString& why) {
        fail(code, why);
        link_->send(encodeJson(Msg::FileDoneMsg, {{"file", id}, {"code", code}}));
    };
    if (inFiles_.contains(id)) return protocolFault(ErrProtocol, "file offered twice");
    if (name.isEmpty()) return refuse(ErrFileRefused, "bad file name");
    if (st_.fileFolder.isEmpty()) return refuse(ErrFileRefused, "no folder for received files");
    if (inFiles_.size() >= kMaxIncomingFiles) return refuse(ErrBusy, "too many transfers");
    if (size > st_.maxFileBytes) return refuse(ErrFileTooLarge, name);
    const QString path = QDir(st_.fileFolder).filePath(name);
    const bool replace = overwrite && st_.allowOverwrite;
    for (const InFile& other : std::as_const(inFiles_))
        if (other.path == path) return refuse(ErrFileExists, name);  // a transfer to that name is running
    if (const int e = replaceableTarget(path, replace)) return refuse(e, name);
    // The data goes to a file of its own in the same folder; the name is only taken when
    // the whole file has arrived, and checked again then (commitFile).
    auto* f = new QTemporaryFile(QDir(st_.fileFolder).filePath(".qovrel-XXXXXX.part"), this);
    if (!f->open()) {
        delete f;
        return refuse(ErrFileWrite, name);
    }
    inFiles_.insert(id, {f, path, size, 0, replace});
    link_->send(encodeJson(Msg::FileAccept, {{"file", id}}));
    emit q_->FileReceive(id, path, hi32(size), lo32(size));
}

void Engine::endIn(int id, int code, bool tellPeer) {
    auto it = inFiles_.find(id);
    if (it == inFiles_.end()) return;
    InFile in = *it;
    inFiles_.erase(it);
    if (code == ErrNone) code = commitFile(*in.file, in.path, in.replace);
    in.file->deleteLater();  // removes the temporary file unless it became the target
    if (code) fail(code, in.path);
    if (tellPeer && link_) link_->send(encodeJson(Msg::FileDoneMsg, {{"file", id}, {"code", code}}));
    emit q_->FileDone(id, code);
}

void Engine::onFileData(const QByteArray& body) {
    quint32 id = 0;
    QByteArray data;
    if (!splitBinary(body, id, data)) return protocolFault(ErrProtocol, "short file frame");
    auto it = inFiles_.find(int(id));
    if (it == inFiles_.end()) return;  // a transfer this side already ended
    if (it->got + data.size() > it->size) return endIn(int(id), ErrProtocol, true);
    if (it->file->write(data) != data.size()) return endIn(int(id), ErrFileWrite, true);
    it->got += data.size();
    emit q_->FileProgress(int(id), hi32(it->got), lo32(it->got), hi32(it->size), lo32(it->size));
}

void Engine::onFileEnd(const QJsonObject& o) {
    const int id = o.value("file").toInt(-1);
    auto it = inFiles_.find(id);
    if (it == inFiles_.end()) return;
    int code = o.value("code").toInt(ErrProtocol);
    if (code == ErrNone && it->got != it->size) code = ErrProtocol;
    endIn(id, code, true);
}

void Engine::endTransfers(int error) {
    for (const int id : outFiles_.keys()) finishOut(id, error);
    for (const int id : inFiles_.keys()) endIn(id, error, false);
}


}  // namespace p2p
