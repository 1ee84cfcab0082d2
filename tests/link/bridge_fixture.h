/*
 * Gives each bridge test a scratch database holding terminal 5 and a SALDO keyword, plus a local
 * UDP socket whose port becomes the bridge's monitor port. makeBridge builds the Bridge from a
 * CommandLine that is already split into name, label, index and password, with hasParts set.
 */
#pragma once

#include "link/bridge.h"
#include "support/test_db.h"

#include <QUdpSocket>

#include <memory>

namespace qovrel::test {

// A bridge for terminal 5 (index 1, label "Test") in this process, on the scratch database.
class BridgeTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO terminal (terminal, modul, status, kode_kelompok, hide) VALUES (5, 'Qovrel', 1, '', 0);\n"
            "INSERT INTO configuration (kode, parsing, level) VALUES ('CekDeposit', 'SALDO.<pin>', 1);");
        // Port 0 lets the system pick a free port, which makeBridge reads back with localPort.
        ASSERT_TRUE(monitorSocket.bind(QHostAddress::LocalHost, 0));
    }
    void TearDown() override {
        // Runs the close sequence while the bridge still exists; reset then destroys it.
        if (bridge) bridge->closeSequence(nullptr);
        bridge.reset();
    }
    Bridge& makeBridge() {
        CommandLine cl;
        cl.hasParts = true;
        cl.terminalName = "Terminal #5";
        cl.label = "Test";
        cl.terminalIndex = 1;
        cl.password = ScratchDatabase::instance().server().password;
        BridgeOptions o;
        o.home = home.string();
        o.monitorPort = monitorSocket.localPort();
        bridge = std::make_unique<Bridge>(cl, o);
        return *bridge;
    }

    QUdpSocket monitorSocket;
    std::unique_ptr<Bridge> bridge;
};

} // namespace qovrel::test
