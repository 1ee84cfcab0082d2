#include "framedsocket.h"

#include "devp2p.h"

#include <QHostAddress>

namespace p2p {

namespace {
constexpr qint64 kLowWater = 256 * 1024;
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
    connect(sock_, &QSslSocket::readyRead, this, &FramedSocket::onReadyRead);
    connect(sock_, &QSslSocket::encrypted, this, [this] {
        if (!closed_) emit encrypted();
    });
    connect(sock_, &QSslSocket::bytesWritten, this, [this] {
        if (!closed_ && backlog() < kLowWater) emit drained();
    });
    connect(sock_, &QSslSocket::disconnected, this, [this] {
        // Frames that arrived together with the end are still delivered.
        onReadyRead();
        finish(ErrConnectionLost, "connection closed by the other end", false);
    });
    connect(sock_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) {
            onReadyRead();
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

void FramedSocket::send(const QByteArray& encodedFrame) {
    if (closed_) return;
    sock_->write(encodedFrame);
}

qint64 FramedSocket::backlog() const {
    return sock_->bytesToWrite() + sock_->encryptedBytesToWrite();
}

void FramedSocket::setPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    sock_->setReadBufferSize(paused ? 64 * 1024 : 0);
    if (!paused) QMetaObject::invokeMethod(this, &FramedSocket::onReadyRead, Qt::QueuedConnection);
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

void FramedSocket::onReadyRead() {
    if (closed_ || paused_ || inRead_) return;
    QPointer<FramedSocket> self(this);
    inRead_ = true;
    // A receiver may run a nested event loop; bytes that arrive meanwhile raise no second
    // readyRead, so the loop reads until the socket has nothing more.
    do {
        const QByteArray data = sock_->readAll();
        if (!data.isEmpty()) {
            idle_.start();
            dec_.feed(data);
        }
        Frame f;
        while (self && !closed_ && !paused_) {
            const auto r = dec_.next(f);
            if (r == FrameDecoder::Result::NeedMore) break;
            if (r == FrameDecoder::Result::Oversized) {
                finish(ErrFrameTooLarge, QString("frame larger than %1 bytes").arg(dec_.maxFrame()), false);
                break;
            }
            if (r == FrameDecoder::Result::Empty) {
                finish(ErrProtocol, "empty frame", false);
                break;
            }
            emit frameReceived(f.type, f.body);
        }
    } while (self && !closed_ && !paused_ && sock_->bytesAvailable() > 0);
    if (self) inRead_ = false;
}

}  // namespace p2p
