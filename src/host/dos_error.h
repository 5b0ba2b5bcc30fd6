#pragma once
// How the host and shared layers report a failure: an MS-DOS error number,
// alone (kDosOk for success) or in a Result beside the value an operation
// gives. Nothing in these layers ends the program, and no failure comes
// back through an out-parameter; the door and the editor decide what a
// failure means.

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>

namespace host {

// MS-DOS error codes, and the Turbo-style I/O codes used where DOS has none.
enum [[nodiscard]] DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosLockViolation = 33,  // another program held the lock, and the wait for it was given up
  kDosFileExists = 80,
  kDosReadError = 100,
  kDosWriteError = 101,
  kDosInvalidNumber = 106,  // a number read from a text file is not one
};

// errno of a failed operation as the DOS error number; `writing` chooses 101
// over 100 where DOS has no code of its own (a full disk among them). Never
// kDosOk: a failure with errno 0 is a read or write error all the same.
DosError DosErrorFromErrno(int errnoValue, bool writing);

// A value, or the error that kept the operation from giving one: a
// DosError for the files, a text for what only a person can act on (why a
// line or a terminal could not be opened).
template <typename T, typename E = DosError>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts
  // Anything that converts to the value converts to the result.
  template <typename U>
    requires(std::is_convertible_v<U &&, T> && !std::is_same_v<std::decay_t<U>, E> &&
             !std::is_same_v<std::decay_t<U>, Result>)
  Result(U&& value) : value_(T(std::forward<U>(value))) {}  // NOLINT
  Result(E error) : error_(std::move(error)) {             // NOLINT: so does a failure
    if constexpr (std::is_same_v<E, DosError>) {
      if (error_ == kDosOk) std::abort();  // success carries a value
    }
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // For a DosError, kDosOk when there is a value.
  const E& error() const { return error_; }

  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T value_or(T fallback) const& { return ok() ? *value_ : std::move(fallback); }

 private:
  std::optional<T> value_;
  E error_{};
};

}  // namespace host
