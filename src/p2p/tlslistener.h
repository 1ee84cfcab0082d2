// A TCP listener that turns each accepted connection into a server-side TLS socket.
#pragma once

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

namespace p2p {

class TlsListener : public QTcpServer {
    Q_OBJECT
public:
    TlsListener(const QSslConfiguration& config, QObject* parent = nullptr)
        : QTcpServer(parent), config_(config) {}

signals:
    // The handshake has been started; the receiver owns the socket.
    void accepted(QSslSocket* socket);

protected:
    void incomingConnection(qintptr fd) override {
        auto* s = new QSslSocket;
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        s->setSslConfiguration(config_);
        emit accepted(s);
        s->startServerEncryption();
    }

private:
    QSslConfiguration config_;
};

}  // namespace p2p
