#include "foundation/db/database_error.h"
#include "rules/credit_limit.h"
#include "rules/deposit.h"
#include "rules/routing.h"
#include "support/fault_injection.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

// Reads whose failure used to become an answer: a balance of 0 ("saldo tidak cukup"), no credit,
// no route. A fault is passed on instead, and nothing is replied here.
class FaultRulesTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, status, level, kode_kelompok) VALUES "
            "('R1', 'Ani', 5000000, 1, 1, 'GOLD');");
        sql("INSERT INTO hp_reseller (kode_reseller, hp) VALUES ('R1', '0811');");
        sql("INSERT INTO configuration (kode, parsing, level) VALUES ('DepositTidakCukup', 'Saldo tidak cukup', 2);");
    }
};

TEST_F(FaultRulesTest, AnUnreadBalanceIsAFaultNotZero) {
    {
        HiddenTable gone(db, "reseller");
        EXPECT_THROW(SaldoDeposit(*ctx, "R1"), DatabaseError);
        EXPECT_THROW(ExecuteLimitSaldo(*ctx, "S10", "R1", "0811", "0812", "5", 0), DatabaseError);
    }
    {
        HiddenTable gone(db, "reseller_log");
        EXPECT_THROW(DepositKredit(*ctx, "R1"), DatabaseError);
    }
    EXPECT_EQ(count("job_quenue"), 0u); // no "saldo tidak cukup", no "error" reply
    EXPECT_EQ(SaldoDeposit(*ctx, "R1"), 5000000);
}

TEST_F(FaultRulesTest, AnUnreadRouteIsAFaultNotNoRoute) {
    HiddenTable gone(db, "parsing");
    EXPECT_THROW(SearchParsing(*ctx, "R1", "S10", "0812"), DatabaseError);
}

} // namespace
} // namespace qovrel::test
