/*
 * Checks the lease that lets one running copy at a time drive a terminal number. take() returns
 * nothing when the lease is won and the holder's host and pid when it is refused, renew() tells
 * whether the lease is still held, and release() frees it. The second copy works through other.ctx
 * on the same database.
 */
#include "rules/terminal_lease.h"

#include "other_terminal.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <unistd.h>

namespace qovrel::test {
namespace {

class TerminalLeaseTest : public DbTest {
protected:
    OtherTerminal other{home};
};

TEST_F(TerminalLeaseTest, SecondCopyIsRefusedUntilTheFirstLetsGo) {
    TerminalLease first(*ctx, 7, "host-a", 4242);
    TerminalLease second(other.ctx, 7, "host-b", 77);
    // An empty result means the lease was won.
    EXPECT_FALSE(first.take());
    const auto holder = second.take();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->host, "host-a");
    EXPECT_EQ(holder->pid, 4242);
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(first.renew());
    // Leases are kept per terminal number.
    EXPECT_FALSE(TerminalLease(other.ctx, 8, "host-b", 77).take()) << "another terminal number is free";

    first.release();
    EXPECT_FALSE(second.take());
    EXPECT_TRUE(second.held());
    EXPECT_FALSE(first.renew()) << "the first copy learns that it lost the terminal";
}

TEST_F(TerminalLeaseTest, LeaseThatRanOutOrWhoseProcessIsGoneIsTakenOver) {
    struct Case {
        const char* host;
        std::int64_t pid;
        bool ranOut;
        bool takenOver;
        const char* why;
    };
    const std::int64_t gone = 0x7ffffff0; // beyond any process number
    const Case cases[] = {
        {"host-a", gone, false, false, "a process of another host cannot be checked: wait for the lease"},
        {"host-a", gone, true, true, "a lease that ran out"},
        {"host-b", gone, false, true, "a process of this host that is gone"},
        {"host-b", static_cast<std::int64_t>(::getpid()), false, false, "a live process of this host"},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM terminal_lease;");
        // The host-b copy below decides: it can check a holder process of host-b but not one of
        // host-a.
        TerminalLease holder(*ctx, 7, c.host, c.pid);
        ASSERT_FALSE(holder.take()) << c.why;
        // Moving expires into the past makes the lease run out whatever its holder.
        if (c.ranOut) sql("UPDATE terminal_lease SET expires = NOW() - INTERVAL 1 SECOND;");
        TerminalLease next(other.ctx, 7, "host-b", 99);
        // take() is empty when the lease is won, so !take() says whether it was taken over; the
        // row must then name host-b and pid 99.
        EXPECT_EQ(!next.take(), c.takenOver) << c.why;
        EXPECT_EQ(count("terminal_lease", "host = 'host-b' AND pid = 99"), c.takenOver ? 1u : 0u) << c.why;
    }
}

// Two copies started at the same moment: exactly one holds the terminal, every round.
TEST_F(TerminalLeaseTest, RacingCopiesEndWithOneHolder) {
    constexpr int kRounds = 20;
    // The barrier lets both threads go together before each take, so every round is a real race.
    std::barrier start(2);
    int held[2] = {0, 0};
    auto copy = [&](Context& c, int i) {
        for (int round = 0; round < kRounds; ++round) {
            // A new terminal number each round keeps the rounds apart.
            TerminalLease lease(c, 100 + round, "host-" + std::to_string(i), 1000 + i);
            start.arrive_and_wait();
            // Each thread writes only its own counter, which is read after join.
            if (!lease.take()) ++held[i];
        }
    };
    std::thread a(copy, std::ref(*ctx), 0);
    std::thread b(copy, std::ref(other.ctx), 1);
    a.join();
    b.join();
    EXPECT_EQ(held[0] + held[1], kRounds);
    // The check runs after every lease object is gone, so it expects one row per round to remain.
    EXPECT_EQ(count("terminal_lease"), static_cast<std::size_t>(kRounds));
}

} // namespace
} // namespace qovrel::test
