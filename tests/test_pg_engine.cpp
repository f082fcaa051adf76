// What only a database server can show: the server's clock and day, row locks
// held by another session, and Oracle's statement-level rollback inside an
// open PostgreSQL transaction. Runs when the tests run on PostgreSQL.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DbTestSupport.h"
#include "JobTestSupport.h"
#include "db/DbDb.h"
#include "db/Dbstd.h"
#include "db/Statement.h"
#include "db/engine/postgres/PgConnInfo.h"
#include "db/engine/postgres/PgEngine.h"
#include "jobs/FullCheckJob.h"
#include "util/OraStatus.h"

namespace {

using zeltest::DbClient;
using zeltest::TestDatabase;

#define ZEL_POSTGRES_ONLY() \
  if (!zeltest::OnPostgres()) GTEST_SKIP() << "needs the PostgreSQL test server"

TEST(PgEngine, TodayIsTheServersDay) {
  ZEL_POSTGRES_ONLY();
  TestDatabase db;
  // A time zone whose day differs from this machine's for most of the day:
  // "today" must follow the server's session, not the client's clock.
  db.Exec("ALTER DATABASE " + db.Value("select current_database()") + " SET timezone TO 'Pacific/Kiritimati'");
  db.Connect();
  const std::string serverDay = db.Value("select to_char(timezone('Pacific/Kiritimati', now()), 'YYYY-MM-DD')");
  db.Exec("insert into Mvs329Ztg values ('00000001','" + serverDay + " 00:00:00','SERVER')");
  FixedText<11> kst{};
  EXPECT_EQ(Ztg_PnrReadk("00000001", kst), 0);
  EXPECT_EQ(kst.str(), "SERVER");
}

// The server's sysdate is cut to the whole second, never rounded up: from
// 23:59:59.5 on, a rounded clock would already make trunc(sysdate) the next
// day. Shown at that very instant, put in place of the server's clock, and
// on readings of the live clock, half of which a rounded one would miss.
TEST(PgEngine, SysdateIsCutToTheSecondNotRounded) {
  ZEL_POSTGRES_ONLY();
  TestDatabase db;
  const zeldb::SqlFlavor& pg = zeldb::Pg_Flavor();
  const std::string clock = "LOCALTIMESTAMP";
  const std::string rendered = "select to_char(" + pg.Sysdate() + ",'YYYYMMDDHH24MISS') || ' ' || to_char(" +
                               pg.Today() + ",'YYYYMMDDHH24MISS')";
  std::string atMidnight = rendered;
  for (size_t at = atMidnight.find(clock); at != std::string::npos; at = atMidnight.find(clock, at + 1))
    atMidnight.replace(at, clock.size(), "TIMESTAMP '2026-12-31 23:59:59.6'");
  ASSERT_NE(atMidnight, rendered) << "sysdate is read from the server's clock";
  EXPECT_EQ(db.Value(atMidnight), "20261231235959 20261231000000");
  // The seconds and the day of the clock the statement read, without its
  // fraction; the readings span one and a half seconds, so that a good part
  // of them fall into the later half of a second.
  const std::string cut =
      "to_char(LOCALTIMESTAMP,'YYYYMMDDHH24MISS') || ' ' || to_char(LOCALTIMESTAMP,'YYYYMMDD') || '000000'";
  for (int reading = 0; reading < 40; ++reading) {
    EXPECT_EQ(db.Value("select (" + rendered.substr(7) + ") = (" + cut + ")"), "t") << "reading " << reading;
    std::this_thread::sleep_for(std::chrono::milliseconds(37));
  }
}

// Oracle's statement-level rollback inside an open transaction, on every
// engine (PostgreSQL would otherwise abort the whole transaction).
TEST(PgEngine, FailedStatementInAnOpenTransactionUndoesOnlyItself) {
  TestDatabase db;
  struct Key {
    FixedText<9> pnr;
  };
  const zeldb::StatementDef insert{"Pnr_TestIns", zeldb::StmtKind::Insert,
                                   "insert into Mvs300Pnr (PnrNum) values (:b0)", {}, {ZEL_HV_TEXT(Key, pnr)},
                                   "Pnr_TestIns_Sp", sizeof(Key)};
  Key k{};
  k.pnr = "00000001";
  EXPECT_EQ(zeldb::Stmt_WriteNoSavepoint(insert, &k), 0);
  EXPECT_EQ(zeldb::Stmt_WriteNoSavepoint(insert, &k), ora::kUniqueViolated);
  k.pnr = "00000002";
  EXPECT_EQ(zeldb::Stmt_WriteNoSavepoint(insert, &k), 0);
  EXPECT_EQ(db.Value("select count(*) from Mvs300Pnr"), "0");  // still pending
  // A write in the savepoint pattern that fails rolls back to its savepoint
  // only: the work pending before it stays pending.
  k.pnr = "00000001";
  EXPECT_EQ(zeldb::Stmt_Write(insert, &k), ora::kUniqueViolated);
  EXPECT_EQ(db.Value("select count(*) from Mvs300Pnr"), "0");
  dbCommit();
  EXPECT_EQ(db.Value("select count(*) from Mvs300Pnr"), "2");
}

TEST(PgEngine, ARowLockedByAnotherSessionFailsTheStoreWithoutHanging) {
  ZEL_POSTGRES_ONLY();
  zeldb::Pg_SetLockTimeoutForTest("300ms");
  zeltest::JobBench bench;
  bench.db.Exec("insert into Mvs300Pnr values ('00000001','Neu, Name','S','O')");
  bench.Row("00000001", "|||||1||||");
  DbClient locker(bench.db.Target());
  locker.Exec("BEGIN");
  locker.Exec("select * from Mvs510Prv where PrvPnr='00000001' for update");
  FullCheckJob(bench.run);
  EXPECT_EQ(bench.Entries(), (std::vector<std::string>{"Prv_PKeyUpd|Update des PRV-Satzes fehlgeschlagen|-54"}));
  locker.Exec("ROLLBACK");
  // The session goes on: the next run stores the row.
  FullCheckJob(bench.run);
  EXPECT_EQ(bench.db.Value("select PrvNam from Mvs510Prv"), "Neu, Name");
  zeldb::Pg_SetLockTimeoutForTest(nullptr);
}

// Messages name the database by its connection string; a password in it
// must never reach a terminal or a log. Needs no server.
TEST(PgConnInfo, ShownConnectStringLeavesOutEveryPassword) {
  const struct {
    const char* conninfo;
    const char* shown;
  } cases[] = {
      {"host=/tmp/zpg dbname=zel", "host=/tmp/zpg dbname=zel"},
      {"host=db password=s3cret dbname=zel", "host=db dbname=zel"},
      {"password = 'a b\\' c' host=db", "host=db"},
      {"host=db password=", "host=db"},
      {"postgresql://db.local:5432/zel", "postgresql://db.local:5432/zel"},
      {"postgresql://zel:s3cret@db.local/zel", "postgresql://zel@db.local/zel"},
      {"postgres://zel:s3cret@db/zel?sslmode=require&password=x", "postgres://zel@db/zel?sslmode=require"},
      {"postgresql:///zel?password=x&host=/tmp/zpg", "postgresql:///zel?host=/tmp/zpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zeldb::Pg_ShownConnectString(c.conninfo), c.shown) << c.conninfo;
  }
}

}  // namespace
