#pragma once

#include "foundation/env/console.h"
#include "foundation/env/event_pump.h"
#include "foundation/env/monitor.h"
#include "foundation/env/settings_store.h"

#include <QHostAddress>
#include <QString>
#include <QUdpSocket>

#include <functional>

namespace qovrel {

// The per-user settings store on Qt's settings in the platform's native format: organisation
// "qovrel", the store's application as the application, the section as the group.
// XDG_CONFIG_HOME moves the files.
class QtSettingsStore final : public SettingsStore {
public:
    std::string get(const std::string& application, const std::string& section, const std::string& key,
                    const std::string& fallback) const override;
    void save(const std::string& application, const std::string& section, const std::string& key,
              const std::string& value) override;
};

// Hands control to Qt's event loop for a moment, so timers and link events run while a
// routine waits.
class QtEventPump final : public EventPump {
public:
    void yield() override;
};

// Monitor datagrams: one UDP datagram per record, to this computer's own address.
class QtMonitor final : public Monitor {
public:
    // `report` writes a console line (label, text) when a datagram cannot be sent.
    QtMonitor(quint16 port, std::function<void(const std::string&, const std::string&)> report);

    void KirimData(const std::string& text) override;
    // (Re)opens the socket towards the local address and the monitor port.
    void BukaMonitor();
    void close();

    // This computer's own address: the first IPv4 address of an interface that is up and not
    // the loopback, else the loopback.
    static QHostAddress localAddress();
    QHostAddress remoteHost() const { return host_; }
    quint16 remotePort() const { return port_; }

private:
    std::function<void(const std::string&, const std::string&)> report_;
    QHostAddress host_;
    quint16 port_;
    QUdpSocket* socket_ = nullptr;
};

} // namespace qovrel
