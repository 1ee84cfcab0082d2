// A TLS socket carrying frames: decodes what arrives, enforces the frame limit, an idle
// timeout, an optional hard deadline and a bound on what waits to be sent, and reports its
// end once. Reading takes turns: a connection that has more to give after a bounded number
// of frames lets the event loop serve the others before it goes on. The owner never deletes it directly: after
// closed() it schedules its own deletion.
#pragma once

#include "frame.h"

#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

namespace p2p {

class FramedSocket : public QObject {
    Q_OBJECT
public:
    // Takes ownership of socket.
    FramedSocket(QSslSocket* socket, quint32 maxFrame, int idleTimeoutMs, QObject* parent = nullptr);
    ~FramedSocket() override;

    QSslSocket* socket() const { return sock_; }
    bool isOpen() const { return !closed_; }
    void send(const QByteArray& encodedFrame);
    qint64 backlog() const;  // bytes accepted but not yet written to the network
    // Stops reading (the peer is then slowed by TCP) until resumed.
    void setPaused(bool paused);
    void setIdleTimeout(int ms);
    // Closes the connection (ErrTimeout) when ms have passed, whatever arrives meanwhile;
    // 0 cancels it.
    void setDeadline(int ms, const QString& reason);
    void setMaxFrame(quint32 bytes) { dec_.setMaxFrame(bytes); }
    // More than this many bytes waiting to be sent closes the connection (ErrTimeout: the
    // other end does not read). 0: no bound.
    void setMaxBacklog(qint64 bytes) { maxBacklog_ = bytes; }
    // Ends the connection: pending output is flushed first when graceful is true.
    // Raises closed(error, reason) unless already closed.
    void close(int error, const QString& reason, bool graceful = true);

    QString peerText() const;  // "address:port" of the other end
    QVariant tag;              // owner's bookkeeping
    QByteArray pinned;         // SHA-256 of the one certificate accepted without verification

signals:
    void frameReceived(quint8 type, const QByteArray& body);
    void encrypted();
    void drained();            // backlog fell under the low-water mark
    void closed(int error, const QString& reason);

private:
    void onReadyRead();
    void readFrames(bool toTheEnd);
    void onWritten();
    void finish(int error, const QString& reason, bool graceful);

    QSslSocket* sock_;
    FrameDecoder dec_;
    QTimer idle_, deadline_;
    QString deadlineReason_;
    qint64 maxBacklog_ = 0;
    bool resumeQueued_ = false;
    bool closed_ = false;
    bool paused_ = false;
    bool inRead_ = false;
};

// Address text without the IPv4-mapped prefix.
QString addressText(const QHostAddress& a);

}  // namespace p2p
