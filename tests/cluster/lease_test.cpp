// Two copies of one terminal started at the same moment on two nodes of the cluster: the lease
// is a row both write, so exactly one of them holds the terminal, every round.
#include "rules/terminal_lease.h"

#include "cluster_env.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

namespace qovrel::test {
namespace {

class ClusterLeaseTest : public DbTest {};

TEST_F(ClusterLeaseTest, CopiesOnTwoNodesEndWithOneHolder) {
    constexpr int kRounds = 12;
    OtherTerminal first(home, 1, nodeConnection(1)), second(home, 1, nodeConnection(2));
    std::barrier start(2);
    int held[2] = {0, 0};
    auto copy = [&](Context& c, int i) {
        for (int round = 0; round < kRounds; ++round) {
            TerminalLease lease(c, 200 + round, "host-" + std::to_string(i), 1000 + i);
            start.arrive_and_wait();
            if (!lease.take()) ++held[i];
        }
    };
    std::thread a(copy, std::ref(first.ctx), 0);
    std::thread b(copy, std::ref(second.ctx), 1);
    a.join();
    b.join();
    EXPECT_EQ(held[0] + held[1], kRounds);
    causalReads(db, true);
    EXPECT_EQ(count("terminal_lease"), static_cast<std::size_t>(kRounds));
}

} // namespace
} // namespace qovrel::test
