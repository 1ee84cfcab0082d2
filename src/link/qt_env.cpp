/*
 * Qt versions of the foundation's environment interfaces. Settings are read and written through a
 * fresh QSettings object on every call. The event pump runs pending events and then sleeps one
 * millisecond. The UDP monitor sends each text as one datagram to a local address, and when that
 * address stops being available it looks the address up again and reopens its socket.
 */
#include "link/qt_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkInterface>
#include <QSettings>
#include <QThread>

namespace qovrel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

std::string QtSettingsStore::get(const std::string& application, const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "qovrel", q(application));
    s.beginGroup(q(section));
    const QVariant v = s.value(q(key));
    // A key that was never saved returns the fallback; a stored value is converted to a string.
    if (!v.isValid()) return fallback;
    return v.toString().toStdString();
}

void QtSettingsStore::save(const std::string& application, const std::string& section, const std::string& key,
                           const std::string& value) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "qovrel", q(application));
    s.beginGroup(q(section));
    s.setValue(q(key), q(value));
    s.endGroup();
    // sync writes the file before its permissions are narrowed.
    s.sync();
    // The link password is among these values: the files are the user's alone.
    QFile::setPermissions(s.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void QtEventPump::yield() {
    // Events are processed for at most 10 milliseconds per call.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Nothing may be pending; a short pause keeps a waiting loop from spinning a core.
    QThread::msleep(1);
}

QtMonitor::QtMonitor(quint16 port, std::function<void(const std::string&, const std::string&)> report)
    : report_(std::move(report)), host_(localAddress()), port_(port) {}

QHostAddress QtMonitor::localAddress() {
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)) continue;
        for (const QNetworkAddressEntry& e : nic.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) return e.ip();
    }
    return QHostAddress(QHostAddress::LocalHost);
}

void QtMonitor::BukaMonitor() {
    try {
        // The old socket is deleted first, so a reopen never leaves two sockets.
        close();
        socket_ = new QUdpSocket();
    } catch (const std::exception&) {
        if (report_) report_("Error", "Kesalahan Dalam Proses Memori");
    }
}

void QtMonitor::close() {
    delete socket_;
    socket_ = nullptr;
}

void QtMonitor::KirimData(const std::string& text) {
    // Nothing is sent until BukaMonitor has opened a socket.
    if (!socket_) return;
    const QByteArray data = QByteArray::fromStdString(text);
    if (socket_->writeDatagram(data, host_, port_) >= 0) return;
    const auto error = socket_->error();
    if (report_) report_("Error : ", socket_->errorString().toStdString());
    // On a lost address, for example after the interface changed, the address is looked up again
    // and the socket reopened; the failed datagram is not sent again.
    if (error == QAbstractSocket::SocketAddressNotAvailableError) {
        host_ = localAddress();
        BukaMonitor();
    }
}

} // namespace qovrel
