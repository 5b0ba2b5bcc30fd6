#include "shared/phone_database.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "host/real_file_system.h"
#include "support/fake_file_system.h"
#include "support/phone_records.h"
#include "support/result_testing.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using shared::PhoneDatabase;
using shared::PhoneDatabaseMode;
using shared::PhoneWrite;
using testing_support::Ok;
using testing_support::PhoneRecord;

const std::string kFree = PhoneRecord("000-000-0000");

class PhoneDatabaseTest : public testing::Test {
 protected:
  void WriteDatabase(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string DatabaseBytes() {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  PhoneDatabase Opened(PhoneDatabaseMode mode = PhoneDatabaseMode::kEditor) {
    PhoneDatabase db(files_);
    if (db.Open(mode, path_) != host::kDosOk) throw std::runtime_error("open " + path_);
    return db;
  }

  host::RealFileSystem files_;
  testing_support::ScratchDirectory scratch_;
  const std::string dir_ = scratch_.Path().string();
  const std::string path_ = dir_ + "/PHONE.DAT";
};

TEST_F(PhoneDatabaseTest, EditorCreatesAMissingFileHoldingOneFreeSlot) {
  PhoneDatabase db(files_);
  ASSERT_EQ(db.Open(PhoneDatabaseMode::kEditor, path_), host::kDosOk);
  EXPECT_EQ(DatabaseBytes(), kFree);
  EXPECT_EQ(Ok(db.RecordCount()), 1);
  EXPECT_EQ(Ok(db.RecordText(0)), "000-000-0000");
  EXPECT_EQ(Ok(db.FindPhoneNumber("000-000-0000")), 0);
}

TEST_F(PhoneDatabaseTest, DefaultNameInTheCurrentDirectoryMatchedIgnoringCase) {
  const fs::path old = fs::current_path();
  fs::current_path(dir_);
  {
    PhoneDatabase db(files_);
    ASSERT_EQ(db.Open(PhoneDatabaseMode::kEditor), host::kDosOk);
    ASSERT_EQ(db.Close(), host::kDosOk);
    EXPECT_TRUE(fs::exists(dir_ + "/PHONE.DAT"));
    fs::rename(dir_ + "/PHONE.DAT", dir_ + "/phone.dat");
    ASSERT_EQ(db.Open(PhoneDatabaseMode::kDoor), host::kDosOk);
    EXPECT_EQ(Ok(db.RecordCount()), 1);
  }
  fs::current_path(old);
  EXPECT_FALSE(fs::exists(dir_ + "/PHONE.DAT"));  // not created a second time
}

TEST_F(PhoneDatabaseTest, DoorNeverCreatesTheFile) {
  PhoneDatabase db(files_);
  EXPECT_EQ(db.Open(PhoneDatabaseMode::kDoor, path_), host::kDosFileNotFound);
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(PhoneDatabaseTest, AnExistingFileThatCannotBeOpenedIsNeverRecreated) {
  fs::create_directory(path_);  // stands where the file should be
  for (PhoneDatabaseMode mode : {PhoneDatabaseMode::kDoor, PhoneDatabaseMode::kEditor}) {
    PhoneDatabase db(files_);
    EXPECT_EQ(db.Open(mode, path_), host::kDosAccessDenied);
    EXPECT_TRUE(fs::is_directory(path_));
  }
  PhoneDatabase db(files_);
  EXPECT_EQ(db.Open(PhoneDatabaseMode::kEditor, dir_ + "/none/PHONE.DAT"), host::kDosPathNotFound);
  EXPECT_FALSE(fs::exists(dir_ + "/none"));
}

TEST_F(PhoneDatabaseTest, StoreFillsTheLowestFreeSlotThenAppends) {
  WriteDatabase(PhoneRecord("111-111-1111") + kFree + PhoneRecord("222-222-2222") + kFree);
  PhoneDatabase db = Opened();
  EXPECT_EQ(Ok(db.StorePhoneNumber("333-333-3333")), PhoneWrite::kWritten);
  EXPECT_EQ(Ok(db.RecordCount()), 4);
  EXPECT_EQ(Ok(db.FindPhoneNumber("333-333-3333")), 1);
  EXPECT_EQ(Ok(db.FindPhoneNumber("000-000-0000")), 3);
  EXPECT_EQ(Ok(db.StorePhoneNumber("444-444-4444")), PhoneWrite::kWritten);
  EXPECT_EQ(Ok(db.StorePhoneNumber("555-555-5555")), PhoneWrite::kWritten);
  EXPECT_EQ(Ok(db.RecordCount()), 5);
  // A number the file holds already is not stored again.
  EXPECT_EQ(Ok(db.StorePhoneNumber("222-222-2222")), PhoneWrite::kAlreadyThere);
  EXPECT_EQ(DatabaseBytes(), PhoneRecord("111-111-1111") + PhoneRecord("333-333-3333") + PhoneRecord("222-222-2222") +
                                 PhoneRecord("444-444-4444") + PhoneRecord("555-555-5555"));
}

TEST_F(PhoneDatabaseTest, ClearMakesAFreeSlotAndKeepsTheCount) {
  WriteDatabase(PhoneRecord("111-111-1111", 'x') + PhoneRecord("222-222-2222") + PhoneRecord("111-111-1111"));
  PhoneDatabase db = Opened();
  EXPECT_TRUE(Ok(db.ClearPhoneNumber("111-111-1111")));  // the first that holds it
  EXPECT_EQ(Ok(db.RecordCount()), 3);
  EXPECT_EQ(Ok(db.FindPhoneNumber("111-111-1111")), 2);
  EXPECT_EQ(Ok(db.FindPhoneNumber("000-000-0000")), 0);
  // A number the file does not hold changes nothing.
  EXPECT_FALSE(Ok(db.ClearPhoneNumber("333-333-3333")));
  EXPECT_EQ(DatabaseBytes(), kFree + PhoneRecord("222-222-2222") + PhoneRecord("111-111-1111"));
}

TEST_F(PhoneDatabaseTest, DoorAppendsAtTheEndCutTo12AndIgnoresFreeSlots) {
  WriteDatabase(kFree);
  PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
  EXPECT_EQ(Ok(db.AppendIfAbsent("(555) 123-4567 x89")), PhoneWrite::kWritten);
  EXPECT_EQ(Ok(db.RecordCount()), 2);
  EXPECT_EQ(Ok(db.RecordText(1)), "(555) 123-45");
  // Cut to 12, the long number never equals its own record.
  EXPECT_EQ(Ok(db.FindPhoneNumber("(555) 123-4567 x89")), std::nullopt);
  EXPECT_EQ(DatabaseBytes(), kFree + PhoneRecord("(555) 123-45"));
}

TEST_F(PhoneDatabaseTest, EqualityIsSameLengthAndSameBytes) {
  // Short records carry junk after their text: it is no part of the number.
  WriteDatabase(PhoneRecord("555-1234", '7') + PhoneRecord("555 123 4567") + PhoneRecord("555-123-4567"));
  PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
  EXPECT_EQ(Ok(db.FindPhoneNumber("555-1234")), 0);
  EXPECT_EQ(Ok(db.FindPhoneNumber("555-12347777")), std::nullopt);
  EXPECT_EQ(Ok(db.FindPhoneNumber("555-123-4567")), 2);
  EXPECT_EQ(Ok(db.FindPhoneNumber("555-123-456")), std::nullopt);
  EXPECT_EQ(Ok(db.FindPhoneNumber("555-123-4567 ")), std::nullopt);
  EXPECT_EQ(Ok(db.FindPhoneNumber("")), std::nullopt);
  EXPECT_EQ(Ok(db.RecordText(0)), "555-1234");
}

TEST_F(PhoneDatabaseTest, ATrailingPartialRecordIsNotCountedAndAnAppendOverwritesIt) {
  WriteDatabase(PhoneRecord("111-111-1111") + "\x0C" "222-2");
  PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
  EXPECT_EQ(Ok(db.RecordCount()), 1);
  EXPECT_EQ(Ok(db.FindPhoneNumber("222-2")), std::nullopt);
  EXPECT_EQ(Ok(db.RecordText(1)), "");
  EXPECT_EQ(Ok(db.AppendIfAbsent("333-333-3333")), PhoneWrite::kWritten);
  EXPECT_EQ(DatabaseBytes(), PhoneRecord("111-111-1111") + PhoneRecord("333-333-3333"));
}

// The lookup reads to the end of the file: a trailing partial record that
// would match is no record, wherever the pieces of the reading end.
TEST_F(PhoneDatabaseTest, ATrailingPartialRecordIsNeverFound) {
  const std::string partial = PhoneRecord("2222").substr(0, 12);
  for (const int records : {0, 1, 5040, 5041, 5042, 10082}) {
    SCOPED_TRACE(testing::Message() << records << " whole records");
    std::string bytes;
    for (int i = 0; i < records; ++i) bytes += PhoneRecord("111-111-1111");
    WriteDatabase(bytes + partial);
    PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
    EXPECT_EQ(Ok(db.FindPhoneNumber("2222")), std::nullopt);
    EXPECT_EQ(Ok(db.FindPhoneNumber("111-111-1111")), records ? std::optional<int16_t>(0) : std::nullopt);
    WriteDatabase(bytes + PhoneRecord("2222"));
    EXPECT_EQ(Ok(db.FindPhoneNumber("2222")), records);
  }
}

TEST_F(PhoneDatabaseTest, ZeroRecords) {
  WriteDatabase("");
  PhoneDatabase db = Opened();
  EXPECT_EQ(Ok(db.RecordCount()), 0);
  EXPECT_EQ(Ok(db.FindPhoneNumber("000-000-0000")), std::nullopt);
  EXPECT_EQ(Ok(db.RecordText(0)), "");
  EXPECT_EQ(Ok(db.StorePhoneNumber("111-111-1111")), PhoneWrite::kWritten);
  EXPECT_EQ(DatabaseBytes(), PhoneRecord("111-111-1111"));
}

TEST_F(PhoneDatabaseTest, ALengthByteAbove12ReadsAsTheWhole12Characters) {
  std::string bad = PhoneRecord("999-999-9999");
  bad[0] = static_cast<char>(200);
  WriteDatabase(bad);
  PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
  EXPECT_EQ(Ok(db.RecordText(0)), "999-999-9999");
  EXPECT_EQ(Ok(db.FindPhoneNumber("999-999-9999")), 0);
  EXPECT_EQ(Ok(db.AppendIfAbsent("999-999-9999")), PhoneWrite::kAlreadyThere);
}

// The lookup reads the file a piece at a time: a number is found at its
// first record wherever the pieces begin and end.
TEST_F(PhoneDatabaseTest, TheFirstRecordIsFoundWhereverItLiesInTheFile) {
  constexpr int kRecords = 12000;
  for (const int index : {0, 5039, 5040, 5041, 5042, 10081, 10082, 10083, kRecords - 1}) {
    for (const std::string number : {"555-246-8100", "555-1234"}) {
      SCOPED_TRACE(testing::Message() << number << " at " << index);
      std::string bytes;
      for (int i = 0; i < kRecords; ++i) bytes += PhoneRecord(i == index ? number : "111-111-1111");
      bytes += PhoneRecord(number);  // a later copy is never the answer
      WriteDatabase(bytes);
      PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
      EXPECT_EQ(Ok(db.FindPhoneNumber(number)), index);
      EXPECT_EQ(Ok(db.FindPhoneNumber("555-246-810")), std::nullopt);
    }
  }
}

// The writes search the file a piece at a time too: a number in a later
// piece than the first free slot is still there, and the lowest free slot
// is taken wherever it lies.
TEST_F(PhoneDatabaseTest, TheWritesSeeEveryPieceOfTheFile) {
  constexpr int kRecords = 12000;
  const auto database = [&](int freeAt, int numberAt) {
    std::string bytes;
    for (int i = 0; i < kRecords; ++i)
      bytes += i == freeAt ? kFree : PhoneRecord(i == numberAt ? "555-246-8100" : "111-111-1111");
    return bytes;
  };
  const auto withRecord = [&](std::string bytes, int index, const std::string& number) {
    return bytes.replace(static_cast<size_t>(index) * 13, 13, PhoneRecord(number));
  };
  for (const int numberAt : {5040, 5041, 10082, kRecords - 1}) {
    SCOPED_TRACE(testing::Message() << "the number at " << numberAt);
    const std::string bytes = database(3, numberAt);
    WriteDatabase(bytes);
    PhoneDatabase db = Opened();
    EXPECT_EQ(Ok(db.StorePhoneNumber("555-246-8100")), PhoneWrite::kAlreadyThere);
    EXPECT_EQ(Ok(db.AppendIfAbsent("555-246-8100")), PhoneWrite::kAlreadyThere);
    EXPECT_EQ(DatabaseBytes(), bytes);
    EXPECT_TRUE(Ok(db.ClearPhoneNumber("555-246-8100")));
    EXPECT_EQ(DatabaseBytes(), withRecord(bytes, numberAt, "000-000-0000"));
  }
  for (const int freeAt : {5040, 5041, 10083}) {
    SCOPED_TRACE(testing::Message() << "the free slot at " << freeAt);
    const std::string bytes = database(freeAt, -1);
    WriteDatabase(bytes);
    PhoneDatabase db = Opened();
    EXPECT_EQ(Ok(db.StorePhoneNumber("555-246-8100")), PhoneWrite::kWritten);
    EXPECT_EQ(DatabaseBytes(), withRecord(bytes, freeAt, "555-246-8100"));
  }
}

// The usual number (all 12 characters) is searched four records a step: it
// is found at every place of a step and in the records after the last whole
// step, past records that differ from it only in their last characters or
// in a length byte below 12. The first search of an open file reads it, the
// later ones look at it in place: both are asked.
TEST_F(PhoneDatabaseTest, TheUsualNumberIsFoundAtEveryPlaceOfAStep) {
  const std::string number = "555-246-8100";
  const std::string shortLength = std::string("\x0b") + number;  // "555-246-810" and a stray '0'
  const std::string decoys[] = {PhoneRecord("555-246-8101"), PhoneRecord("555-246-9100"), shortLength,
                                PhoneRecord("555-246-81")};
  for (int count = 1; count <= 9; ++count) {
    for (int at = -1; at < count; ++at) {
      SCOPED_TRACE(testing::Message() << count << " records, the number at " << at);
      std::string bytes;
      for (int i = 0; i < count; ++i) bytes += i == at ? PhoneRecord(number) : decoys[i % 4];
      WriteDatabase(bytes);
      PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
      const std::optional<int16_t> expected = at < 0 ? std::nullopt : std::optional<int16_t>(at);
      EXPECT_EQ(Ok(db.FindPhoneNumber(number)), expected);
      EXPECT_EQ(Ok(db.FindPhoneNumber(number)), expected);
      EXPECT_EQ(Ok(db.AppendIfAbsent(number)), at < 0 ? PhoneWrite::kWritten : PhoneWrite::kAlreadyThere);
    }
  }
}

// A node keeps its database open: every later search sees what the other
// nodes and the editor wrote meanwhile: records appended, cleared or cut
// back.
TEST_F(PhoneDatabaseTest, LaterSearchesSeeWhatOthersWroteMeanwhile) {
  WriteDatabase(PhoneRecord("555-111-2222"));
  PhoneDatabase node = Opened(PhoneDatabaseMode::kDoor);
  PhoneDatabase other = Opened(PhoneDatabaseMode::kDoor);
  EXPECT_EQ(Ok(node.FindPhoneNumber("555-123-4567")), std::nullopt);
  int16_t appendedAt = -1;
  ASSERT_EQ(Ok(other.AppendIfAbsent("555-123-4567", &appendedAt)), PhoneWrite::kWritten);
  EXPECT_EQ(Ok(node.FindPhoneNumber("555-123-4567")), 1);
  for (int i = 0; i < 700; ++i) (void)Ok(other.AppendIfAbsent("555-300-" + std::to_string(1000 + i)));
  EXPECT_EQ(Ok(node.FindPhoneNumber("555-300-1699")), 701);
  EXPECT_EQ(Ok(node.AppendIfAbsent("555-300-1699")), PhoneWrite::kAlreadyThere);
  ASSERT_TRUE(Ok(other.TakeBackAppend(701, "555-300-1699")));
  EXPECT_EQ(Ok(node.FindPhoneNumber("555-300-1699")), std::nullopt);
  ASSERT_TRUE(Ok(other.ClearPhoneNumber("555-123-4567")));
  EXPECT_EQ(Ok(node.FindPhoneNumber("555-123-4567")), std::nullopt);
  EXPECT_EQ(Ok(node.FindPhoneNumber("000-000-0000")), 1);
}

// The door's claim carries the length byte's top bit until FinishClaim:
// every reader sees its text, the door's eligibility lookup passes over it,
// a claim under a held lock takes it over, and one without the lock (whose
// claimer may still be at work) counts it as there.
TEST_F(PhoneDatabaseTest, AClaimIsMarkedUnfinishedUntilItIsFinished) {
  WriteDatabase(kFree + PhoneRecord("555-1234"));
  PhoneDatabase door = Opened(PhoneDatabaseMode::kDoor);
  ASSERT_EQ(door.HoldLock(), host::kDosOk);
  const shared::PhoneClaim claim = Ok(door.ClaimIfAbsent("555-246-8100"));
  EXPECT_EQ(claim.write, PhoneWrite::kWritten);
  EXPECT_EQ(claim.index, 2);
  EXPECT_FALSE(claim.tookOverUnfinished);
  const std::string unfinished = '\x8C' + PhoneRecord("555-246-8100").substr(1);
  EXPECT_EQ(DatabaseBytes(), kFree + PhoneRecord("555-1234") + unfinished);
  EXPECT_EQ(Ok(door.RecordText(2)), "555-246-8100");
  EXPECT_TRUE(Ok(door.RecordUnfinished(2)));
  EXPECT_FALSE(Ok(door.RecordUnfinished(1)));
  EXPECT_EQ(Ok(door.FindPhoneNumber("555-246-8100")), 2);
  EXPECT_EQ(Ok(door.FindNumberInUse("555-246-8100")), std::nullopt);
  ASSERT_TRUE(Ok(door.FinishClaim(2, "555-246-8100")));
  EXPECT_FALSE(Ok(door.FinishClaim(2, "555-246-8100")));  // nothing unfinished any more
  EXPECT_EQ(DatabaseBytes(), kFree + PhoneRecord("555-1234") + PhoneRecord("555-246-8100"));
  EXPECT_EQ(Ok(door.FindNumberInUse("555-246-8100")), 2);
  ASSERT_EQ(door.ReleaseLock(), host::kDosOk);

  // A short number's claim, left unfinished, and what finds it.
  const std::string shortUnfinished = '\x88' + PhoneRecord("555-4321").substr(1);
  WriteDatabase(kFree + shortUnfinished);
  PhoneDatabase editor = Opened();
  EXPECT_EQ(Ok(editor.RecordText(1)), "555-4321");
  EXPECT_EQ(Ok(editor.StorePhoneNumber("555-4321")), PhoneWrite::kAlreadyThere);
  PhoneDatabase other = Opened(PhoneDatabaseMode::kDoor);
  EXPECT_EQ(Ok(other.ClaimIfAbsent("555-4321")).write, PhoneWrite::kAlreadyThere);
  ASSERT_EQ(other.HoldLock(), host::kDosOk);
  const shared::PhoneClaim takenOver = Ok(other.ClaimIfAbsent("555-4321"));
  EXPECT_EQ(takenOver.write, PhoneWrite::kWritten);
  EXPECT_EQ(takenOver.index, 1);
  EXPECT_TRUE(takenOver.tookOverUnfinished);
  EXPECT_EQ(DatabaseBytes(), kFree + shortUnfinished);
  ASSERT_TRUE(Ok(other.TakeBackAppend(1, "555-4321")));
  EXPECT_EQ(DatabaseBytes(), kFree);
}

// A lock that another holder keeps is tried again after each pass of the
// wait until it is let go, or the wait gives up.
TEST(PhoneDatabaseLockTest, TheWriteWaitsThroughTheGivenWait) {
  testing_support::FakeFileSystem files;
  files.AddFile("/board/PHONE.DAT", kFree);
  files.HoldLock("/board/PHONE.DAT");
  PhoneDatabase db(files);
  ASSERT_EQ(db.Open(PhoneDatabaseMode::kDoor), host::kDosOk);
  int passes = 0;
  db.SetLockWait([&] {
    if (++passes == 3) files.ReleaseLock("/board/PHONE.DAT");
    return true;
  });
  EXPECT_EQ(Ok(db.AppendIfAbsent("555-246-8100")), PhoneWrite::kWritten);
  EXPECT_EQ(passes, 3);
  files.HoldLock("/board/PHONE.DAT");
  db.SetLockWait([&] { return ++passes < 5; });
  EXPECT_EQ(db.StorePhoneNumber("555-111-2222").error(), host::kDosLockViolation);
  EXPECT_EQ(db.HoldLock(), host::kDosLockViolation);
  EXPECT_EQ(files.Contents("/board/PHONE.DAT"), kFree + PhoneRecord("555-246-8100"));
}

TEST_F(PhoneDatabaseTest, BeyondThe16BitCountNothingIsSeenOrWritten) {
  std::string bytes;
  for (int i = 0; i < 32767; ++i) bytes += PhoneRecord("111-111-1111");
  bytes += PhoneRecord("222-222-2222") + PhoneRecord("000-000-0000") + "\x03" "ab";
  WriteDatabase(bytes);
  PhoneDatabase db = Opened();
  EXPECT_EQ(Ok(db.RecordCount()), 32767);
  EXPECT_EQ(Ok(db.FindPhoneNumber("222-222-2222")), std::nullopt);
  EXPECT_EQ(Ok(db.RecordText(32767)), "");
  EXPECT_EQ(Ok(db.StorePhoneNumber("444-444-4444")), PhoneWrite::kNoRoom);  // no free slot among the counted records
  EXPECT_EQ(Ok(db.AppendIfAbsent("555-555-5555")), PhoneWrite::kNoRoom);
  EXPECT_EQ(DatabaseBytes(), bytes);
}

TEST_F(PhoneDatabaseTest, AFullDatabaseStillFillsAFreeSlot) {
  std::string bytes;
  for (int i = 0; i < 32767; ++i) bytes += PhoneRecord("111-111-1111");
  bytes.replace(13 * 32766, 13, kFree);
  WriteDatabase(bytes);
  PhoneDatabase db = Opened();
  EXPECT_EQ(Ok(db.StorePhoneNumber("444-444-4444")), PhoneWrite::kWritten);
  EXPECT_EQ(Ok(db.FindPhoneNumber("444-444-4444")), 32766);
  EXPECT_EQ(Ok(db.RecordCount()), 32767);
}

TEST_F(PhoneDatabaseTest, AppendIfAbsentWithTwoNodesOnOneDatabase) {
  WriteDatabase(kFree);
  PhoneDatabase first = Opened(PhoneDatabaseMode::kDoor);
  PhoneDatabase second = Opened(PhoneDatabaseMode::kDoor);
  // Both nodes looked the caller up before either appended.
  EXPECT_EQ(Ok(first.FindPhoneNumber("555-123-4567")), std::nullopt);
  EXPECT_EQ(Ok(second.FindPhoneNumber("555-123-4567")), std::nullopt);
  EXPECT_EQ(Ok(first.AppendIfAbsent("555-123-4567")), PhoneWrite::kWritten);
  EXPECT_EQ(Ok(second.AppendIfAbsent("555-123-4567")), PhoneWrite::kAlreadyThere);
  // A long number is searched as it was stored.
  EXPECT_EQ(Ok(second.AppendIfAbsent("555-765-43210")), PhoneWrite::kWritten);
  EXPECT_EQ(Ok(first.AppendIfAbsent("555-765-43219")), PhoneWrite::kAlreadyThere);
  EXPECT_EQ(DatabaseBytes(), kFree + PhoneRecord("555-123-4567") + PhoneRecord("555-765-4321"));
}

// The door takes its append back when the upgrade it was for did not
// happen: the file as it was, unless others wrote after it.
TEST_F(PhoneDatabaseTest, TakingBackTheDoorsAppend) {
  const std::string before = PhoneRecord("555-111-2222") + PhoneRecord("555-123-4567");
  const struct {
    const char* what;
    std::function<void(PhoneDatabase& other)> meanwhile;
    bool takenBack;
    std::string after;
  } cases[] = {
      {"still the last record: the file is cut back", [](PhoneDatabase&) {}, true, before},
      {"another node appended after it: a free slot",
       [](PhoneDatabase& other) { (void)other.AppendIfAbsent("555-300-0001"); }, true,
       before + kFree + PhoneRecord("555-300-0001")},
      {"the editor deleted it and stored another there: left alone",
       [](PhoneDatabase& other) {
         (void)other.ClearPhoneNumber("555-246-8100");
         (void)other.StorePhoneNumber("555-999-0000");
       },
       false, before + PhoneRecord("555-999-0000")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDatabase(before);
    PhoneDatabase door = Opened(PhoneDatabaseMode::kDoor);
    PhoneDatabase other = Opened();
    int16_t index = -1;
    ASSERT_EQ(Ok(door.AppendIfAbsent("555-246-8100", &index)), PhoneWrite::kWritten);
    EXPECT_EQ(index, 2);
    c.meanwhile(other);
    EXPECT_EQ(Ok(door.TakeBackAppend(index, "555-246-8100")), c.takenBack);
    EXPECT_EQ(DatabaseBytes(), c.after);
  }
}

// Two editors on one database, each between its look-up and its write while
// the other changes the file.
TEST_F(PhoneDatabaseTest, TwoEditorsWriteOnlyWhatTheFileStillSays) {
  WriteDatabase(PhoneRecord("555-111-2222") + PhoneRecord("555-123-4567"));
  PhoneDatabase a = Opened();
  PhoneDatabase b = Opened();
  // A found 555-111-2222 and waits at its question; B deletes it and adds
  // another number, which takes the freed slot.
  ASSERT_EQ(Ok(a.FindPhoneNumber("555-111-2222")), 0);
  EXPECT_TRUE(Ok(b.ClearPhoneNumber("555-111-2222")));
  EXPECT_EQ(Ok(b.StorePhoneNumber("555-999-0000")), PhoneWrite::kWritten);
  EXPECT_FALSE(Ok(a.ClearPhoneNumber("555-111-2222")));  // B's number stays
  EXPECT_EQ(DatabaseBytes(), PhoneRecord("555-999-0000") + PhoneRecord("555-123-4567"));

  // Both confirm the same new number: it is stored once.
  ASSERT_EQ(Ok(a.FindPhoneNumber("555-246-8100")), std::nullopt);
  ASSERT_EQ(Ok(b.FindPhoneNumber("555-246-8100")), std::nullopt);
  EXPECT_EQ(Ok(b.StorePhoneNumber("555-246-8100")), PhoneWrite::kWritten);
  EXPECT_EQ(Ok(a.StorePhoneNumber("555-246-8100")), PhoneWrite::kAlreadyThere);
  EXPECT_EQ(DatabaseBytes(), PhoneRecord("555-999-0000") + PhoneRecord("555-123-4567") + PhoneRecord("555-246-8100"));
}

TEST_F(PhoneDatabaseTest, ConcurrentWritersLoseNoRecordAndStoreNoneTwice) {
  WriteDatabase(kFree);
  // Two door nodes append and two editors store, the same numbers at once.
  auto writer = [this](bool door) {
    PhoneDatabase db = Opened(door ? PhoneDatabaseMode::kDoor : PhoneDatabaseMode::kEditor);
    for (int i = 0; i < 100; ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "%c00-000-%04d", door ? '1' : '2', i);
      (void)Ok(door ? db.AppendIfAbsent(number) : db.StorePhoneNumber(number));
    }
  };
  std::thread a(writer, true), b(writer, true), c(writer, false), d(writer, false);
  a.join();
  b.join();
  c.join();
  d.join();
  PhoneDatabase db = Opened();
  EXPECT_EQ(Ok(db.RecordCount()), 200);  // the free slot taken by an editor
  for (int i = 0; i < 100; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "100-000-%04d", i);
    EXPECT_TRUE(Ok(db.FindPhoneNumber(number)).has_value()) << number;
    std::snprintf(number, sizeof number, "200-000-%04d", i);
    EXPECT_TRUE(Ok(db.FindPhoneNumber(number)).has_value()) << number;
  }
}

TEST_F(PhoneDatabaseTest, FailuresAreReportedNotActedOn) {
  PhoneDatabase closed(files_);
  EXPECT_EQ(closed.RecordCount().error(), host::kDosInvalidHandle);
  EXPECT_EQ(closed.FindPhoneNumber("x").error(), host::kDosInvalidHandle);
  EXPECT_EQ(closed.StorePhoneNumber("x").error(), host::kDosInvalidHandle);
  // Writes refused by the disk: the error, and the file unchanged.
  testing_support::FakeFileSystem fake;
  fake.AddFile("/board/PHONE.DAT", kFree);
  fake.RefuseWrites("/board/PHONE.DAT", host::kDosAccessDenied);
  PhoneDatabase db(fake);
  ASSERT_EQ(db.Open(PhoneDatabaseMode::kEditor), host::kDosOk);
  EXPECT_EQ(db.StorePhoneNumber("555-123-4567").error(), host::kDosAccessDenied);
  EXPECT_EQ(db.ClearPhoneNumber("000-000-0000").error(), host::kDosAccessDenied);
  EXPECT_EQ(fake.Contents("/board/PHONE.DAT"), kFree);
}

}  // namespace
