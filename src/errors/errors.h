// Errors as values: a message, an optional cause, and kinds told apart by identity.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace errors {

// A failure a user can act on. Each kind is one fixed object; errors made from it
// are recognised by the object's address, never by the text.
struct Kind {
  std::string_view message;
};

extern const Kind ErrUncommittedChanges;
extern const Kind ErrBranchExists;
extern const Kind ErrBranchNotFound;
extern const Kind ErrWorktreeExists;
extern const Kind ErrSessionNotFound;
extern const Kind ErrAlreadyOnBranch;
// A rebase stopped on a conflict and was aborted: the branch is as it was before.
extern const Kind ErrRebaseConflict;
// git found no repository around the folder a command runs in.
extern const Kind ErrNotInRepository;
// git found a repository around the folder but refuses to work in it: another user owns
// it and safe.directory does not name it. The detail is git's own message.
extern const Kind ErrUnsafeRepository;
// The branch is checked out in another worktree, where git would not check it out again.
extern const Kind ErrBranchCheckedOut;

class Error {
 public:
  // A plain error with this text and no cause.
  explicit Error(std::string message) : message_(std::move(message)) {}
  // The kind's own value: its message, recognised as that kind.
  explicit Error(const Kind& kind) : message_(kind.message), kind_(&kind) {}
  // An error with this full text that keeps `cause` (the "%w" of a format).
  Error(std::string message, Error cause)
      : message_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

  const std::string& Message() const { return message_; }
  const Error* Cause() const { return cause_.get(); }
  // True when this error or any error in its chain of causes is `kind`.
  bool Is(const Kind& kind) const;

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
  const Kind* kind_ = nullptr;
};

// "%w: %s": the kind's message, a colon, a blank and the detail; the kind stays testable.
Error WithKind(const Kind& kind, std::string_view detail);
// "%s: %w": the message in front of the error's text, keeping the error as cause.
Error Wrap(Error err, std::string_view message);

bool IsUncommittedChanges(const Error& err);
bool IsBranchExists(const Error& err);
bool IsBranchNotFound(const Error& err);
bool IsWorktreeExists(const Error& err);
bool IsAlreadyOnBranch(const Error& err);
bool IsRebaseConflict(const Error& err);
bool IsNotInRepository(const Error& err);
bool IsUnsafeRepository(const Error& err);
bool IsBranchCheckedOut(const Error& err);

// The one-line tip for the first kind the error is of, or empty text.
std::string ErrorHint(const Error* err);
inline std::string ErrorHint(const Error& err) { return ErrorHint(&err); }

// A value or an error.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// Success, or an error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : e_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *e_; }

 private:
  std::optional<Error> e_;
};

using Status = Result<void>;

// What a step gave and, when it failed, why: for steps whose value stands also after a
// failure (a stash entry git made before it gave up), which a Result cannot carry. An
// outcome with more to tell than one value keeps its own struct, with the error in a
// field of the same name and the same ok().
template <typename T>
struct Outcome {
  T value{};
  std::optional<Error> error;
  bool ok() const { return !error.has_value(); }
};

}  // namespace errors

// Early returns for a function that is a chain of fallible steps, and whose own return
// type is built from an Error (a Result of any value, a Status, an Error).
//
//   TRY(git::CreateBranch(repo, name, base));          // returns its error, if any
//   TRY_ASSIGN(std::string head, git::Head(repo));     // declares head from the value
//   TRY_ASSIGN(path, sessionPath(name));               // or assigns an existing variable
//
// TRY_ASSIGN expands to several statements: write it where a declaration may stand, one
// to a line, never as the lone body of an if or a loop.
#define TANDREL_TRY_CONCAT_(a, b) a##b
#define TANDREL_TRY_CONCAT(a, b) TANDREL_TRY_CONCAT_(a, b)
#define TANDREL_TRY_NAME TANDREL_TRY_CONCAT(tryResult_, __LINE__)

#define TRY(expr)                                                     \
  do {                                                                \
    auto&& tryResult_ = (expr);                                       \
    if (!tryResult_.ok()) return ::errors::Error(tryResult_.error()); \
  } while (false)

#define TRY_ASSIGN(lhs, expr)                                                   \
  auto&& TANDREL_TRY_NAME = (expr);                                             \
  if (!TANDREL_TRY_NAME.ok()) return ::errors::Error(TANDREL_TRY_NAME.error()); \
  lhs = std::move(*TANDREL_TRY_NAME)
