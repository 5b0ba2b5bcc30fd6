#pragma once
// Results in tests: the value, with a failed expectation naming the DOS
// error when there is none.

#include <gtest/gtest.h>

#include <utility>

#include "host/dos_error.h"

namespace testing_support {

template <typename T>
T Ok(host::Result<T> result) {
  EXPECT_TRUE(result.ok()) << "DOS error " << result.error();
  return result.ok() ? std::move(*result) : T{};
}

}  // namespace testing_support
