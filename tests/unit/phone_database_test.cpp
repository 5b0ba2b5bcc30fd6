#include "shared/phone_database.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "support/exit_code.h"
#include "support/fake_host.h"

namespace {

namespace fs = std::filesystem;
using shared::PhoneDatabase;
using shared::PhoneDatabaseMode;

std::string Record(const std::string& text, char fill = '\0') {
  std::string record(13, fill);
  record[0] = static_cast<char>(text.size());
  record.replace(1, text.size(), text);
  return record;
}

const std::string kFree = Record("000-000-0000");

class PhoneDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tollmark-phone-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    path_ = dir_ + "/PHONE.DAT";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteDatabase(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string DatabaseBytes() {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  PhoneDatabase Opened(PhoneDatabaseMode mode = PhoneDatabaseMode::kEditor) {
    PhoneDatabase db;
    if (db.Open(mode, path_) != host::kDosOk) throw std::runtime_error("open " + path_);
    return db;
  }

  testing_support::FakeHost host_;
  std::string dir_;
  std::string path_;
};

TEST_F(PhoneDatabaseTest, EditorCreatesAMissingFileHoldingOneFreeSlot) {
  PhoneDatabase db;
  ASSERT_EQ(db.Open(PhoneDatabaseMode::kEditor, path_), host::kDosOk);
  EXPECT_EQ(DatabaseBytes(), kFree);
  EXPECT_EQ(db.RecordCount(), 1);
  EXPECT_EQ(db.RecordText(0), "000-000-0000");
  EXPECT_EQ(db.FindPhoneNumber("000-000-0000"), 0);
}

TEST_F(PhoneDatabaseTest, DefaultNameInTheCurrentDirectoryMatchedIgnoringCase) {
  const fs::path old = fs::current_path();
  fs::current_path(dir_);
  {
    PhoneDatabase db;
    ASSERT_EQ(db.Open(PhoneDatabaseMode::kEditor), host::kDosOk);
    db.Close();
    EXPECT_TRUE(fs::exists(dir_ + "/PHONE.DAT"));
    fs::rename(dir_ + "/PHONE.DAT", dir_ + "/phone.dat");
    ASSERT_EQ(db.Open(PhoneDatabaseMode::kDoor), host::kDosOk);
    EXPECT_EQ(db.RecordCount(), 1);
  }
  fs::current_path(old);
  EXPECT_FALSE(fs::exists(dir_ + "/PHONE.DAT"));  // not created a second time
}

TEST_F(PhoneDatabaseTest, DoorNeverCreatesTheFile) {
  PhoneDatabase db;
  EXPECT_EQ(db.Open(PhoneDatabaseMode::kDoor, path_), host::kDosFileNotFound);
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(PhoneDatabaseTest, AnExistingFileThatCannotBeOpenedIsNeverRecreated) {
  fs::create_directory(path_);  // stands where the file should be
  for (PhoneDatabaseMode mode : {PhoneDatabaseMode::kDoor, PhoneDatabaseMode::kEditor}) {
    PhoneDatabase db;
    EXPECT_EQ(db.Open(mode, path_), host::kDosAccessDenied);
    EXPECT_TRUE(fs::is_directory(path_));
  }
  PhoneDatabase db;
  EXPECT_EQ(db.Open(PhoneDatabaseMode::kEditor, dir_ + "/none/PHONE.DAT"), host::kDosPathNotFound);
  EXPECT_FALSE(fs::exists(dir_ + "/none"));
}

TEST_F(PhoneDatabaseTest, StoreFillsTheLowestFreeSlotThenAppends) {
  WriteDatabase(Record("111-111-1111") + kFree + Record("222-222-2222") + kFree);
  PhoneDatabase db = Opened();
  db.StorePhoneNumber("333-333-3333");
  EXPECT_EQ(db.RecordCount(), 4);
  EXPECT_EQ(db.FindPhoneNumber("333-333-3333"), 1);
  EXPECT_EQ(db.FindPhoneNumber("000-000-0000"), 3);
  db.StorePhoneNumber("444-444-4444");
  db.StorePhoneNumber("555-555-5555");
  EXPECT_EQ(db.RecordCount(), 5);
  EXPECT_EQ(DatabaseBytes(), Record("111-111-1111") + Record("333-333-3333") + Record("222-222-2222") +
                                 Record("444-444-4444") + Record("555-555-5555"));
}

TEST_F(PhoneDatabaseTest, ClearMakesAFreeSlotAndKeepsTheCount) {
  WriteDatabase(Record("111-111-1111", 'x') + Record("222-222-2222"));
  PhoneDatabase db = Opened();
  const std::optional<int16_t> index = db.FindPhoneNumber("111-111-1111");
  ASSERT_EQ(index, 0);
  db.ClearPhoneRecord(*index);
  EXPECT_EQ(db.RecordCount(), 2);
  EXPECT_EQ(db.FindPhoneNumber("111-111-1111"), std::nullopt);
  EXPECT_EQ(db.FindPhoneNumber("000-000-0000"), 0);
  // Indexes outside the file change nothing.
  db.ClearPhoneRecord(2);
  db.ClearPhoneRecord(-1);
  EXPECT_EQ(DatabaseBytes(), kFree + Record("222-222-2222"));
}

TEST_F(PhoneDatabaseTest, DoorAppendsAtTheEndCutTo12AndIgnoresFreeSlots) {
  WriteDatabase(kFree);
  PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
  db.AppendPhoneNumber("(555) 123-4567 x89");
  EXPECT_EQ(db.RecordCount(), 2);
  EXPECT_EQ(db.RecordText(1), "(555) 123-45");
  // Cut to 12, the long number never equals its own record.
  EXPECT_EQ(db.FindPhoneNumber("(555) 123-4567 x89"), std::nullopt);
  EXPECT_EQ(DatabaseBytes(), kFree + Record("(555) 123-45"));
}

TEST_F(PhoneDatabaseTest, EqualityIsSameLengthAndSameBytes) {
  // Short records carry junk after their text: it is no part of the number.
  WriteDatabase(Record("555-1234", '7') + Record("555 123 4567") + Record("555-123-4567"));
  PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
  EXPECT_EQ(db.FindPhoneNumber("555-1234"), 0);
  EXPECT_EQ(db.FindPhoneNumber("555-12347777"), std::nullopt);
  EXPECT_EQ(db.FindPhoneNumber("555-123-4567"), 2);
  EXPECT_EQ(db.FindPhoneNumber("555-123-456"), std::nullopt);
  EXPECT_EQ(db.FindPhoneNumber("555-123-4567 "), std::nullopt);
  EXPECT_EQ(db.FindPhoneNumber(""), std::nullopt);
  EXPECT_EQ(db.RecordText(0), "555-1234");
}

TEST_F(PhoneDatabaseTest, ATrailingPartialRecordIsNotCountedAndAnAppendOverwritesIt) {
  WriteDatabase(Record("111-111-1111") + "\x0C" "222-2");
  PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
  EXPECT_EQ(db.RecordCount(), 1);
  EXPECT_EQ(db.FindPhoneNumber("222-2"), std::nullopt);
  EXPECT_EQ(db.RecordText(1), "");
  db.AppendPhoneNumber("333-333-3333");
  EXPECT_EQ(DatabaseBytes(), Record("111-111-1111") + Record("333-333-3333"));
}

TEST_F(PhoneDatabaseTest, ZeroRecords) {
  WriteDatabase("");
  PhoneDatabase db = Opened();
  EXPECT_EQ(db.RecordCount(), 0);
  EXPECT_EQ(db.FindPhoneNumber("000-000-0000"), std::nullopt);
  EXPECT_EQ(db.RecordText(0), "");
  db.StorePhoneNumber("111-111-1111");
  EXPECT_EQ(DatabaseBytes(), Record("111-111-1111"));
}

TEST_F(PhoneDatabaseTest, ALengthByteAbove12ReadsAsTheWhole12Characters) {
  std::string bad = Record("999-999-9999");
  bad[0] = static_cast<char>(200);
  WriteDatabase(bad);
  PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
  EXPECT_EQ(db.RecordText(0), "999-999-9999");
  EXPECT_EQ(db.FindPhoneNumber("999-999-9999"), 0);
  EXPECT_FALSE(db.AppendIfAbsent("999-999-9999"));
}

TEST_F(PhoneDatabaseTest, BeyondThe16BitCountNothingIsSeenOrWritten) {
  std::string bytes;
  for (int i = 0; i < 32767; ++i) bytes += Record("111-111-1111");
  bytes += Record("222-222-2222") + Record("000-000-0000") + "\x03" "ab";
  WriteDatabase(bytes);
  PhoneDatabase db = Opened();
  EXPECT_EQ(db.RecordCount(), 32767);
  EXPECT_EQ(db.FindPhoneNumber("222-222-2222"), std::nullopt);
  EXPECT_EQ(db.RecordText(32767), "");
  db.AppendPhoneNumber("333-333-3333");
  db.StorePhoneNumber("444-444-4444");  // no free slot among the counted records
  EXPECT_FALSE(db.AppendIfAbsent("555-555-5555"));
  EXPECT_EQ(DatabaseBytes(), bytes);
}

TEST_F(PhoneDatabaseTest, AFullDatabaseStillFillsAFreeSlot) {
  std::string bytes;
  for (int i = 0; i < 32767; ++i) bytes += Record("111-111-1111");
  bytes.replace(13 * 32766, 13, kFree);
  WriteDatabase(bytes);
  PhoneDatabase db = Opened();
  db.StorePhoneNumber("444-444-4444");
  EXPECT_EQ(db.FindPhoneNumber("444-444-4444"), 32766);
  EXPECT_EQ(db.RecordCount(), 32767);
}

TEST_F(PhoneDatabaseTest, AppendIfAbsentWithTwoNodesOnOneDatabase) {
  WriteDatabase(kFree);
  PhoneDatabase first = Opened(PhoneDatabaseMode::kDoor);
  PhoneDatabase second = Opened(PhoneDatabaseMode::kDoor);
  // Both nodes looked the caller up before either appended.
  EXPECT_EQ(first.FindPhoneNumber("555-123-4567"), std::nullopt);
  EXPECT_EQ(second.FindPhoneNumber("555-123-4567"), std::nullopt);
  EXPECT_TRUE(first.AppendIfAbsent("555-123-4567"));
  EXPECT_FALSE(second.AppendIfAbsent("555-123-4567"));
  // A long number is searched as it was stored.
  EXPECT_TRUE(second.AppendIfAbsent("555-765-43210"));
  EXPECT_FALSE(first.AppendIfAbsent("555-765-43219"));
  EXPECT_EQ(DatabaseBytes(), kFree + Record("555-123-4567") + Record("555-765-4321"));
}

TEST_F(PhoneDatabaseTest, ConcurrentAppendsLoseNoRecord) {
  WriteDatabase(kFree);
  auto node = [this](char digit) {
    PhoneDatabase db = Opened(PhoneDatabaseMode::kDoor);
    for (int i = 0; i < 200; ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "%c00-000-%04d", digit, i);
      db.AppendIfAbsent(number);
    }
  };
  std::thread a(node, '1'), b(node, '2');
  a.join();
  b.join();
  PhoneDatabase db = Opened();
  EXPECT_EQ(db.RecordCount(), 401);
  EXPECT_EQ(db.FindPhoneNumber("100-000-0199").has_value(), true);
  EXPECT_EQ(db.FindPhoneNumber("200-000-0199").has_value(), true);
}

TEST_F(PhoneDatabaseTest, AnIoFailureIsAFatalFileError) {
  PhoneDatabase closed;
  EXPECT_EQ(testing_support::ExitCodeOf(host_, [&] { closed.RecordCount(); }),
            host::kDosInvalidHandle)
      << "no fatal file error";
  ASSERT_FALSE(host_.notices.empty());
  EXPECT_EQ(host_.notices.back(), "Fatal file error 6");
}

}  // namespace
