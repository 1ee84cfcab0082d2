#include "framedsocket.h"

#include "devp2p.h"

#include <QHostAddress>

namespace p2p {

namespace {
constexpr qint64 kLowWater = 256 * 1024;
// What one connection may take from the event loop before the others get their turn, and
// what it may keep decrypted but unread.
constexpr int kFramesPerTurn = 64;
constexpr qint64 kBytesPerTurn = 1024 * 1024;
constexpr qint64 kReadBuffer = 256 * 1024;
}

QString addressText(const QHostAddress& a) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    if (ok) return QHostAddress(v4).toString();
    return a.toString();
}

FramedSocket::FramedSocket(QSslSocket* socket, quint32 maxFrame, int idleTimeoutMs, QObject* parent)
    : QObject(parent), sock_(socket), dec_(maxFrame) {
    sock_->setParent(this);
    idle_.setSingleShot(true);
    idle_.setInterval(idleTimeoutMs);
    connect(&idle_, &QTimer::timeout, this, [this] { close(ErrTimeout, "idle timeout", false); });
    idle_.start();
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { close(ErrTimeout, deadlineReason_, false); });
    sock_->setReadBufferSize(kReadBuffer);
    // Small frames (offers, answers, acknowledgements of a transfer) go out at once rather
    // than waiting for the acknowledgement of the previous segment; on a relay each hop
    // would otherwise add the peer's delayed-ACK time.
    if (sock_->state() == QAbstractSocket::ConnectedState) sock_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(sock_, &QSslSocket::connected, this, [this] { sock_->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    connect(sock_, &QSslSocket::readyRead, this, &FramedSocket::onReadyRead);
    connect(sock_, &QSslSocket::encrypted, this, [this] {
        if (!closed_) emit encrypted();
    });
    // The backlog counts encrypted bytes too: it only falls when they reach the network,
    // which raises encryptedBytesWritten, not bytesWritten.
    connect(sock_, &QSslSocket::bytesWritten, this, &FramedSocket::onWritten);
    connect(sock_, &QSslSocket::encryptedBytesWritten, this, &FramedSocket::onWritten);
    connect(sock_, &QSslSocket::disconnected, this, [this] {
        // Frames that arrived together with the end are still delivered.
        readFrames(true);
        finish(ErrConnectionLost, "connection closed by the other end", false);
    });
    connect(sock_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) {
            readFrames(true);
            finish(ErrConnectionLost, "connection closed by the other end", false);
        } else {
            finish(e == QAbstractSocket::SslHandshakeFailedError ? ErrTls : ErrConnectionLost,
                   sock_->errorString(), false);
        }
    });
    connect(sock_, qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), this,
            [this](const QList<QSslError>& errors) {
                if (!pinned.isEmpty() &&
                    sock_->peerCertificate().digest(QCryptographicHash::Sha256) == pinned) {
                    sock_->ignoreSslErrors();  // a pinned certificate needs no chain or name
                    return;
                }
                QStringList texts;
                for (const auto& e : errors) texts << e.errorString();
                finish(ErrTls, "certificate refused: " + texts.join("; "), false);
            });
}

FramedSocket::~FramedSocket() = default;

void FramedSocket::onWritten() {
    if (!closed_ && backlog() < kLowWater) emit drained();
}

void FramedSocket::send(const QByteArray& encodedFrame) {
    if (closed_) return;
    sock_->write(encodedFrame);
    if (maxBacklog_ > 0 && backlog() > maxBacklog_)
        finish(ErrTimeout, QString("the other end does not read: more than %1 bytes wait to be sent").arg(maxBacklog_),
               false);
}

qint64 FramedSocket::backlog() const {
    return sock_->bytesToWrite() + sock_->encryptedBytesToWrite();
}

void FramedSocket::setPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    sock_->setReadBufferSize(paused ? 64 * 1024 : kReadBuffer);
    if (!paused) QMetaObject::invokeMethod(this, &FramedSocket::onReadyRead, Qt::QueuedConnection);
}

void FramedSocket::setDeadline(int ms, const QString& reason) {
    deadlineReason_ = reason;
    if (ms <= 0) return deadline_.stop();
    if (!closed_) deadline_.start(ms);
}

void FramedSocket::setIdleTimeout(int ms) {
    idle_.setInterval(ms);
    if (!closed_) idle_.start();
}

QString FramedSocket::peerText() const {
    return addressText(sock_->peerAddress()) + ":" + QString::number(sock_->peerPort());
}

void FramedSocket::close(int error, const QString& reason, bool graceful) {
    finish(error, reason, graceful);
}

void FramedSocket::finish(int error, const QString& reason, bool graceful) {
    if (closed_) return;
    closed_ = true;
    idle_.stop();
    deadline_.stop();
    sock_->disconnect(this);
    if (graceful && sock_->state() == QAbstractSocket::ConnectedState) {
        // The socket outlives this object until what is buffered has been flushed.
        QSslSocket* s = sock_;
        s->setParent(nullptr);
        connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
        QTimer::singleShot(5000, s, [s] {
            s->abort();
            s->deleteLater();
        });
        s->disconnectFromHost();
        if (s->state() == QAbstractSocket::UnconnectedState) s->deleteLater();
    } else {
        sock_->abort();
    }
    emit closed(error, reason);
    deleteLater();
}

void FramedSocket::onReadyRead() { readFrames(false); }

void FramedSocket::readFrames(bool toTheEnd) {
    if (closed_ || paused_ || inRead_) return;
    QPointer<FramedSocket> self(this);
    inRead_ = true;
    // A receiver may run a nested event loop; bytes that arrive meanwhile raise no second
    // readyRead, so the loop reads until the socket has nothing more, or until this turn's
    // share is used up: then the rest waits for a fresh turn from the event loop. Bytes are
    // taken from the socket only while the decoder holds little, so that a stream of tiny
    // frames cannot pile up here either.
    int frames = 0;
    qint64 bytes = 0;
    bool more = false, needBytes = false;
    do {
        if (needBytes || dec_.buffered() < kReadBuffer) {
            const QByteArray data = sock_->read(kReadBuffer);
            if (!data.isEmpty()) {
                idle_.start();
                dec_.feed(data);
                bytes += data.size();
            }
        }
        needBytes = false;
        Frame f;
        while (self && !closed_ && !paused_) {
            if (!toTheEnd && frames >= kFramesPerTurn) {
                more = true;
                break;
            }
            const auto r = dec_.next(f);
            if (r == FrameDecoder::Result::NeedMore) {
                needBytes = true;
                break;
            }
            if (r == FrameDecoder::Result::Oversized) {
                finish(ErrFrameTooLarge, QString("frame larger than %1 bytes").arg(dec_.maxFrame()), false);
                break;
            }
            if (r == FrameDecoder::Result::Empty) {
                finish(ErrProtocol, "empty frame", false);
                break;
            }
            ++frames;
            emit frameReceived(f.type, f.body);
        }
        if (!toTheEnd && bytes >= kBytesPerTurn && sock_->bytesAvailable() > 0) more = true;
    } while (self && !closed_ && !paused_ && !more && (sock_->bytesAvailable() > 0 || (toTheEnd && !needBytes)));
    if (!self) return;
    inRead_ = false;
    if (more && !closed_ && !paused_ && !resumeQueued_) {
        resumeQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            resumeQueued_ = false;
            onReadyRead();
        });
    }
}

}  // namespace p2p
