// The form "PHONE.DAT" holds a caller's number in: numbers that fit are
// kept exactly, longer ones get a 12-character form of their own that
// equals its own record and no other number's.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shared/phone_number_form.h"

namespace {

using shared::PhoneRecordForm;

TEST(PhoneNumberForm, NumbersThatFitAreKeptExactly) {
  for (const std::string& number :
       {std::string("555-123-4567"), std::string("555.123.4567"), std::string(" 555-123-456"),
        std::string("555-1234"), std::string("000-000-0000"), std::string("#0123456789A"),
        std::string("\t\t"), std::string(3, '\0'), std::string("")}) {
    EXPECT_EQ(PhoneRecordForm(number), number) << "'" << number << "'";
  }
}

TEST(PhoneNumberForm, LongerNumbersGetTheirOwnForm) {
  const struct {
    std::string number;
    std::string form;
  } cases[] = {
      // Maximus's free-form numbers of up to 14 characters.
      {"(416) 555-0199", "4165550199"},
      {"(416) 555-0172", "4165550172"},
      {"+1 416 5550199", "14165550199"},
      {"555-246-8100 x7", "55524681007"},
      {" 555-123-4567", "5551234567"},
      // More digits than a record holds, or none at all: fixed values, as
      // the records of one version must be found by the next.
      {"44207946095812", "#V9W70N992GW"},
      {"+44 20 7946 0958 12", "#V9W70N992GW"},
      {"not given here", "#AN053AVMNMZ"},
  };
  for (const auto& c : cases) {
    const std::string form = PhoneRecordForm(c.number);
    EXPECT_EQ(form, c.form) << c.number;
    EXPECT_LE(form.size(), 12u) << c.number;
    EXPECT_EQ(PhoneRecordForm(form), form) << "a form is its own form: " << c.number;
  }
}

TEST(PhoneNumberForm, DifferentLongNumbersStayDifferent) {
  // Numbers that start alike, which the cut to 12 made equal.
  const std::string numbers[] = {
      "(416) 555-0199",  "(416) 555-0172",  "(416) 555-01",    "555-246-8100 x7",
      "555-246-8100 x8", "555-246-8100",    "44207946095812",  "44207946095813",
      "442079460958123", "not given here",  "not given there", "+1 416 5550199",
  };
  std::set<std::string> forms;
  for (const std::string& number : numbers) forms.insert(PhoneRecordForm(number));
  EXPECT_EQ(forms.size(), std::size(numbers));
}

}  // namespace
