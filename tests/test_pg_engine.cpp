// What only a database server can show: the server's clock and day, row locks
// held by another session, and Oracle's statement-level rollback inside an
// open PostgreSQL transaction. Runs when the tests run on PostgreSQL; the
// EveryEngine cases, which PostgreSQL's transactions and look-ups sent
// ahead make hard, run on every engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "DbTestSupport.h"
#include "JobTestSupport.h"
#include "db/DbDb.h"
#include "db/Dbstd.h"
#include "db/Statement.h"
#include "db/engine/EarlyAnswers.h"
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
TEST(EveryEngine, FailedStatementInAnOpenTransactionUndoesOnlyItself) {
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
  // A savepoint name set a second time stands for the later savepoint: the
  // rollback to it after a failed write keeps the work done before it.
  zeldb::EngineConnection& conn = zeldb::CurrentSession()->Main();
  ASSERT_EQ(conn.Savepoint("Pnr_TestIns_Sp"), 0);
  k.pnr = "00000003";
  EXPECT_EQ(zeldb::Stmt_WriteNoSavepoint(insert, &k), 0);
  ASSERT_EQ(conn.Savepoint("Pnr_TestIns_Sp"), 0);
  EXPECT_EQ(zeldb::Stmt_WriteNoSavepoint(insert, &k), ora::kUniqueViolated);
  EXPECT_EQ(conn.RollbackToSavepoint("Pnr_TestIns_Sp"), 0);
  dbCommit();
  EXPECT_EQ(db.Value("select count(*) from Mvs300Pnr"), "3");
  // A savepoint committed before any statement guards nothing after the
  // commit: the next transaction's first write, failing, undoes only itself.
  ASSERT_EQ(conn.Savepoint("Pnr_TestIns_Sp"), 0);
  dbCommit();
  EXPECT_EQ(zeldb::Stmt_WriteNoSavepoint(insert, &k), ora::kUniqueViolated);
  k.pnr = "00000004";
  EXPECT_EQ(zeldb::Stmt_WriteNoSavepoint(insert, &k), 0);
  dbCommit();
  EXPECT_EQ(db.Value("select count(*) from Mvs300Pnr"), "4");
}

// A write committed at once: its row is stored when the write reports 0,
// and a commit that fails (here a unique key the server checks only at the
// commit) is the write's status, with nothing stored, whether the commit
// travelled with the write or followed it.
TEST(PgEngine, WriteCommittedAtOnceReportsItsCommit) {
  ZEL_POSTGRES_ONLY();
  TestDatabase db;
  db.Exec("create table Zel_Deferred (k varchar(8) check (k <> 'BAD'), "
          "constraint Zel_Deferred_U unique (k) deferrable initially deferred)");
  db.Connect();
  struct Key {
    FixedText<9> k;
  };
  const zeldb::StatementDef insert{"Def_TestIns", zeldb::StmtKind::Insert, "insert into Zel_Deferred (k) values (:b0)",
                                   {}, {ZEL_HV_TEXT(Key, k)}, "Def_TestIns_Sp", sizeof(Key)};
  Key key{};
  key.k = "00000001";
  EXPECT_EQ(zeldb::Stmt_Write(insert, &key), 0);
  EXPECT_EQ(db.Value("select count(*) from Zel_Deferred"), "1");
  // A write that fails at once leaves nothing behind, and the session goes on.
  key.k = "BAD";
  EXPECT_NE(zeldb::Stmt_Write(insert, &key), 0);
  key.k = "00000001";
  EXPECT_EQ(zeldb::Stmt_Write(insert, &key), ora::kUniqueViolated);
  EXPECT_EQ(db.Value("select count(*) from Zel_Deferred"), "1");
  // The session goes on, and work pending before a write is committed with it.
  key.k = "00000002";
  EXPECT_EQ(zeldb::Stmt_WriteNoSavepoint(insert, &key), 0);
  key.k = "00000003";
  EXPECT_EQ(zeldb::Stmt_Write(insert, &key), 0);
  EXPECT_EQ(db.Value("select count(*) from Zel_Deferred"), "3");
  // A failed commit of such a write takes the pending work with it.
  key.k = "00000004";
  EXPECT_EQ(zeldb::Stmt_WriteNoSavepoint(insert, &key), 0);
  key.k = "00000001";
  EXPECT_EQ(zeldb::Stmt_Write(insert, &key), ora::kUniqueViolated);
  dbCommit();
  EXPECT_EQ(db.Value("select string_agg(k, ',' order by k) from Zel_Deferred"), "00000001,00000002,00000003");
  key.k = "00000005";
  EXPECT_EQ(zeldb::Stmt_Write(insert, &key), 0);
  EXPECT_EQ(db.Value("select count(*) from Zel_Deferred"), "4");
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

// Look-ups sent ahead. Every suite runs on each server engine with them on
// and off (scripts/test); these cases pin what only a walk with answers in
// flight shows, on PostgreSQL's own engine and through ODBC alike. Each runs
// with the setting forced, whatever the environment says.
class Ahead : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zeltest::OnPostgres()) GTEST_SKIP() << "needs the PostgreSQL test server";
  }
  void TearDown() override { zeldb::Engine_SetAheadForTest(-1); }
  static zeldb::EarlyAnswers* Answers() { return zeldb::CurrentSession()->Main().Ahead(); }
  static zeldb::EarlyAnswers::Counters Counts() { return Answers() ? Answers()->Counts() : zeldb::EarlyAnswers::Counters{}; }
  static void Settle() {
    if (Answers()) Answers()->Settle();
  }
};

std::string PnrOf(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08d", i);
  return buf;
}

// What a full check left and said over persons of every kind, failing
// look-ups among them: the same with early answers as without.
TEST_F(Ahead, FullCheckStoresAndReportsTheSameWithAndWithoutEarlyAnswers) {
  constexpr int kPersons = 40;
  struct Outcome {
    std::vector<std::string> rows, lines, entries;
    zeldb::EarlyAnswers::Counters counts;
  };
  auto run = [](int ahead) {
    zeldb::Engine_SetAheadForTest(ahead);
    zeltest::JobBench b;
    for (int i = 1; i <= kPersons; ++i) {
      const std::string pnr = PnrOf(i), badge = std::string("7").append(pnr, 1);
      const int kind = i % 8;
      b.Person(pnr, kind == 1 ? "Neu, Name" : "Adler, Jonas");
      b.Employment(pnr, "{-1000}", kind == 2 ? "{-2}" : "");
      // Two employments covering today: the employment look-up fails (-1422).
      if (kind == 3) b.Employment(pnr, "{-500}");
      b.CostCentre(pnr, kind == 4 ? "KST2" : "KST1");
      b.Assignment(badge + "|{-30}|" + (kind == 5 ? "{-3}" : "") + "|" + pnr + "|ERF1");
      b.Row(pnr, badge + "|{-30}||ERF1||1||KST1|Adler, Jonas|Lindenweg 4|Ravensbrook");
    }
    // A badge assignment whose last day no day text can tell: the person's
    // assignment look-up fails on that row (-1861).
    b.db.Exec("update Mvs301Asw set AswGbi='infinity' where AswPnr='" + PnrOf(14) + "'");
    b.Calendar();
    FullCheckJob(b.run);
    Outcome o;
    for (int i = 1; i <= kPersons; ++i) o.rows.push_back(b.StoredRow(PnrOf(i)));
    o.lines = b.JobLines();
    o.entries = b.Entries();
    o.counts = Counts();
    return o;
  };
  const Outcome off = run(0);
  const Outcome on = run(1);
  EXPECT_EQ(on.rows, off.rows);
  EXPECT_EQ(on.lines, off.lines);
  EXPECT_EQ(on.entries, off.entries);
  EXPECT_EQ(off.counts.sent, 0u);
  EXPECT_GT(on.counts.served, 4u * (kPersons - 8)) << "the look-ups of the later rows come from early answers";
  // The failed look-ups are reported as without early answers, row by row.
  const std::vector<std::string> failures = {
      "Bsv_PnrReadk|Bsv_PnrReadk fehlgeschlagen, PNR: 00000003|-1422",
      "Asw_Pnr_Read|Asw_Pnr_Read fehlgeschlagen, PNR: 00000014|-1861",
      "Bsv_PnrReadk|Bsv_PnrReadk fehlgeschlagen, PNR: 00000011|-1422",
  };
  for (const std::string& f : failures)
    EXPECT_NE(std::find(on.entries.begin(), on.entries.end(), f), on.entries.end()) << f;
}

// The job's own write of a person's name, not committed by the write.
struct Person {
  FixedText<9> pnr;
};
const zeldb::StatementDef kRenamePending{"Pnr_TestUpd", zeldb::StmtKind::Update,
                                         "update Mvs300Pnr set PnrNam='Pending' where PnrNum=:b0", {},
                                         {ZEL_HV_TEXT(Person, pnr)}, "Pnr_TestUpd_Sp", sizeof(Person)};

// A walk over the download table by hand, with the look-ups of each row, so
// that the test decides what happens between the sending and the use.
struct Walk {
  explicit Walk(zeltest::TestDatabase& db, int persons) {
    for (int i = 1; i <= persons; ++i) {
      db.Exec("insert into Mvs300Pnr values ('" + PnrOf(i) + "','Name " + std::to_string(i) + "','S','O')");
      db.Exec("insert into Mvs510Prv (PrvPnr,PrvNam,PrvSta,PrvPzm) values ('" + PnrOf(i) + "','Row " +
              std::to_string(i) + "',1,1)");
    }
    EXPECT_EQ(Prv_PnrRange_Open("00000000", "99999999"), 0);
  }
  // The next row and its two look-ups: the person's name (a table the job
  // never writes) and the row itself read by its key (the job's own table).
  std::string Next() {
    rec = PrvRecord{};
    const int32_t fetched = Prv_PKeyRead(rec);
    if (fetched != 0) return "fetch " + std::to_string(fetched);
    FixedText<51> name{}, street{}, place{};
    const int32_t person = Pnr_PKeyReadk(rec.PrvPnr.c_str(), name, street, place);
    PrvRecord own{};
    own.PrvPnr = rec.PrvPnr;
    const int32_t row = Prv_PKeyReadk(own);
    return rec.PrvPnr.str() + " " + std::to_string(person) + ":" + name.str() + " " + std::to_string(row) + ":" +
           own.PrvNam.str();
  }
  PrvRecord rec{};
};

// A master row changed by another program after its look-up was sent and
// before the job reached it: the early answer is served, as if the job had
// reached that row a little earlier; without early sending the change shows.
TEST_F(Ahead, MasterRowChangedAfterItsLookupWasSentGivesTheEarlierAnswer) {
  for (const int ahead : {1, 0}) {
    zeldb::Engine_SetAheadForTest(ahead);
    TestDatabase db;
    Walk walk(db, 12);
    EXPECT_EQ(walk.Next(), "00000001 0:Name 1 0:Row 1");
    EXPECT_EQ(walk.Next(), "00000002 0:Name 2 0:Row 2");
    Settle();  // the answers of the rows ahead are in
    db.Exec("update Mvs300Pnr set PnrNam='Changed' where PnrNum='00000006'");
    for (int i = 3; i <= 5; ++i) walk.Next();
    EXPECT_EQ(walk.Next(), ahead ? "00000006 0:Name 6 0:Row 6" : "00000006 0:Changed 0:Row 6") << ahead;
  }
}

// Nothing the job wrote is read from an early answer: a row the job stored
// after the look-ups of the rows ahead were sent, and a change still pending
// in the job's own transaction, are read as the job's own statement reads
// them; the other look-ups are still served.
TEST_F(Ahead, NoEarlyAnswerAfterTheJobWroteItsTable) {
  zeldb::Engine_SetAheadForTest(1);
  TestDatabase db;
  Walk walk(db, 12);
  walk.Next();
  walk.Next();
  Settle();
  PrvRecord changed = zeltest::RowOf("00000005", "||||||||Stored 5");
  changed.PrvSta = changed.PrvPzm = 1;
  ASSERT_EQ(Prv_PKeyUpd(changed), 0);
  const uint64_t served = Counts().served;
  walk.Next();
  walk.Next();
  EXPECT_EQ(Counts().served, served + 2) << "the person look-ups are still served, the row look-ups not";
  EXPECT_EQ(walk.Next(), "00000005 0:Name 5 0:Stored 5");
  EXPECT_GE(Counts().stale, 3u);
  // Pending in the job's own transaction: its own reads see it.
  Person p{};
  p.pnr = "00000008";
  ASSERT_EQ(zeldb::Stmt_WriteNoSavepoint(kRenamePending, &p), 0);
  walk.Next();
  walk.Next();
  EXPECT_EQ(walk.Next(), "00000008 0:Pending 0:Row 8");
  dbCommit();
  EXPECT_EQ(walk.Next(), "00000009 0:Name 9 0:Row 9");
}

// A look-up of a table while the job's own write to it is pending reads that
// write. On PostgreSQL with look-ups sent ahead, the look-ups of the later
// rows are sent while the write is pending and see the table without it:
// none may be served until the commit, and after it none sent before it.
// Every other engine simply reads its own write.
TEST(EveryEngine, ALookupOfATableWithTheJobsOwnWritePendingReadsThatWrite) {
  TestDatabase db;
  Walk walk(db, 200);
  walk.Next();
  walk.Next();
  // The transaction's first write (PostgreSQL sends its begin with it), to a
  // row beyond those read ahead so far: its look-up is sent later.
  Person p{};
  p.pnr = "00000150";
  ASSERT_EQ(zeldb::Stmt_WriteNoSavepoint(kRenamePending, &p), 0);
  for (int i = 3; i < 150; ++i) walk.Next();
  EXPECT_EQ(walk.Next(), "00000150 0:Pending 0:Row 150");
  dbCommit();
  EXPECT_EQ(walk.Next(), "00000151 0:Name 151 0:Row 151");
}

// A cursor closed early while the look-ups of its rows ahead are in flight:
// the session goes on, its early answers are never served (a person renamed
// by another program after the close reads as renamed), and the next walk
// over the same rows gets every answer right, served or not.
TEST_F(Ahead, CursorClosedWithLookupsInFlight) {
  zeldb::Engine_SetAheadForTest(1);
  TestDatabase db;
  std::vector<std::string> expected;
  for (int i = 1; i <= 300; ++i)
    expected.push_back(PnrOf(i) + " 0:Name " + std::to_string(i) + " 0:Row " + std::to_string(i));
  expected[4] = "00000005 0:Renamed 0:Row 5";
  Walk walk(db, 300);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(walk.Next(), expected[static_cast<size_t>(i)]);
  EXPECT_GT(Counts().sent, 0u);
  EXPECT_EQ(Prv_PnrRange_Close(), 0);
  Settle();
  db.Exec("update Mvs300Pnr set PnrNam='Renamed' where PnrNum='00000005'");
  FixedText<51> name{}, street{}, place{};
  EXPECT_EQ(Pnr_PKeyReadk("00000005", name, street, place), 0);
  EXPECT_EQ(name.str(), "Renamed");
  EXPECT_EQ(Pnr_PKeyReadk("00000299", name, street, place), 0);
  EXPECT_EQ(name.str(), "Name 299");
  EXPECT_EQ(Prv_PnrRange_Open("00000000", "99999999"), 0);
  std::vector<std::string> walked;
  for (std::string row = walk.Next(); row.rfind("fetch", 0) != 0; row = walk.Next()) walked.push_back(row);
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(walk.Next(), "fetch 1403");
  EXPECT_EQ(Prv_PnrRange_Close(), 0);
}

// The connection of the look-ups lost in the middle of a walk: its failure
// is never an answer; what it had not answered runs as the job's own
// statement, and every row reads right to the walk's end.
TEST_F(Ahead, LostConnectionOfTheLookupsLeavesTheJobsOwnStatements) {
  zeldb::Engine_SetAheadForTest(1);
  TestDatabase db;
  Walk walk(db, 300);
  walk.Next();
  walk.Next();  // the look-ups of the rows ahead are out
  const std::vector<int> sessions = Answers() ? Answers()->ServerSessions() : std::vector<int>{};
  ASSERT_FALSE(sessions.empty());
  for (const int session : sessions) {
    const std::string pid = std::to_string(session);
    db.Exec("select pg_terminate_backend(" + pid + ")");
    while (db.Value("select count(*) from pg_stat_activity where pid=" + pid) != "0")
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (int i = 3; i <= 300; ++i)
    ASSERT_EQ(walk.Next(), PnrOf(i) + " 0:Name " + std::to_string(i) + " 0:Row " + std::to_string(i));
  EXPECT_EQ(walk.Next(), "fetch 1403");
  // Early sending ended for the run: nothing went out after the loss.
  EXPECT_FALSE(Answers()->Working());
  const uint64_t sent = Counts().sent;
  EXPECT_EQ(Prv_PnrRange_Close(), 0);
  EXPECT_EQ(Prv_PnrRange_Open("00000000", "99999999"), 0);
  for (int i = 1; i <= 3; ++i) walk.Next();
  EXPECT_EQ(Counts().sent, sent);
}

// A read without values (a count, the clock) does not follow the row: it is
// never sent ahead, so it reads what another program committed after the
// look-ups of the rows ahead went out.
TEST_F(Ahead, ReadWithoutValuesIsAlwaysTheJobsOwn) {
  zeldb::Engine_SetAheadForTest(1);
  TestDatabase db;
  struct Count {
    int32_t n;
  };
  const zeldb::StatementDef persons{"Pnr_TestCount", zeldb::StmtKind::SelectInto,
                                    "select count(*) into :b0 from Mvs300Pnr", {ZEL_HV_INT(Count, n)}, {}, nullptr,
                                    sizeof(Count)};
  Count c{};
  Walk walk(db, 12);
  walk.Next();
  EXPECT_EQ(zeldb::Stmt_SelectInto(persons, &c), 0);
  walk.Next();
  Settle();
  db.Exec("insert into Mvs300Pnr values ('00000013','Name 13','S','O')");
  walk.Next();
  EXPECT_EQ(zeldb::Stmt_SelectInto(persons, &c), 0);
  EXPECT_EQ(c.n, 13);
}

// Values that run together into the same bytes (the first ending, the
// second beginning with a byte a key might use between them) are another
// look-up's: the early answer of the row's values is not theirs.
TEST_F(Ahead, ValuesThatRunTogetherAreAnotherLookup) {
  zeldb::Engine_SetAheadForTest(1);
  TestDatabase db;
  struct Match {
    int32_t n;
    FixedText<51> nam, str;
  };
  const zeldb::StatementDef matches{
      "Pnr_TestMatch", zeldb::StmtKind::SelectInto,
      "select count(*) into :b0 from Mvs300Pnr where PnrNam=:b1 and PnrStr=:b2", {ZEL_HV_INT(Match, n)},
      {ZEL_HV_TEXT(Match, nam), ZEL_HV_TEXT(Match, str)}, nullptr, sizeof(Match)};
  auto count = [&](const std::string& nam, const std::string& str) {
    Match m{};
    m.nam = nam.c_str();
    m.str = str.c_str();
    EXPECT_EQ(zeldb::Stmt_SelectInto(matches, &m), 0);
    return m.n;
  };
  Walk walk(db, 12);
  db.Exec("update Mvs510Prv set PrvStr='St ' || PrvPnr");
  db.Exec("update Mvs510Prv set PrvNam='a' || chr(30), PrvStr='b' where PrvPnr='00000003'");
  db.Exec("update Mvs300Pnr set PnrNam='a' || chr(30), PnrStr='b' where PnrNum='00000003'");
  ASSERT_EQ(Prv_PnrRange_Open("00000000", "99999999"), 0);  // the rows as changed
  for (int i = 1; i <= 3; ++i) {
    walk.Next();
    if (i < 3) count(walk.rec.PrvNam.str(), walk.rec.PrvStr.str());
  }
  ASSERT_EQ(walk.rec.PrvNam.str(), "a\x1e");
  EXPECT_EQ(count("a", "\x1e" "b"), 0);
  EXPECT_EQ(count(walk.rec.PrvNam.str(), walk.rec.PrvStr.str()), 1);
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
