// Error kinds, their tests, wrapping and the tips shown beside a failure.
#include "errors/errors.h"

#include <array>

namespace errors {

// Defines the one object that stands for each failure kind, builds errors that carry a kind, and
// finds that kind again later. WithKind and Wrap each put a new text layer on top and keep the
// earlier error as its cause, so a kind survives further wrapping. The yes/no tests and ErrorHint
// all rely on Error::Is to search that chain.
const Kind ErrUncommittedChanges{"uncommitted changes"};
const Kind ErrBranchExists{"branch already exists"};
const Kind ErrBranchNotFound{"branch not found"};
const Kind ErrWorktreeExists{"worktree already exists"};
const Kind ErrSessionNotFound{"session not found"};
const Kind ErrAlreadyOnBranch{"already on branch"};
const Kind ErrRebaseConflict{"rebase conflict detected, auto-aborted"};
const Kind ErrNotInRepository{"not in a git repository"};
const Kind ErrUnsafeRepository{"git refuses to work in this repository"};
const Kind ErrBranchCheckedOut{"branch already checked out"};

// Starts at this error itself and stops after the innermost one, whose cause is null. A plain
// error has a null kind_, so it matches nothing.
bool Error::Is(const Kind& kind) const {
  for (const Error* e = this; e != nullptr; e = e->Cause()) {
    if (e->kind_ == &kind) return true;
  }
  return false;
}

// The kind sits on the inner cause; the returned error's own kind_ stays null. ErrBranchNotFound
// with detail "dev" reads "branch not found: dev".
Error WithKind(const Kind& kind, std::string_view detail) {
  std::string text(kind.message);
  text += ": ";
  text += detail;
  return Error(std::move(text), Error(kind));
}

Error Wrap(Error err, std::string_view message) {
  std::string text(message);
  text += ": ";
  text += err.Message();
  // The text must be complete before this line, because err is moved away here.
  return Error(std::move(text), std::move(err));
}

bool IsUncommittedChanges(const Error& err) { return err.Is(ErrUncommittedChanges); }
bool IsBranchExists(const Error& err) { return err.Is(ErrBranchExists); }
bool IsBranchNotFound(const Error& err) { return err.Is(ErrBranchNotFound); }
bool IsWorktreeExists(const Error& err) { return err.Is(ErrWorktreeExists); }
bool IsAlreadyOnBranch(const Error& err) { return err.Is(ErrAlreadyOnBranch); }
bool IsRebaseConflict(const Error& err) { return err.Is(ErrRebaseConflict); }
bool IsNotInRepository(const Error& err) { return err.Is(ErrNotInRepository); }
bool IsUnsafeRepository(const Error& err) { return err.Is(ErrUnsafeRepository); }
bool IsBranchCheckedOut(const Error& err) { return err.Is(ErrBranchCheckedOut); }

std::string ErrorHint(const Error* err) {
  if (err == nullptr) return "";
  struct Hint {
    const Kind* kind;
    const char* tip;
  };
  // Tested in this order; the last two are the other way round from their declaration.
  static const std::array<Hint, 6> kHints{{
      {&ErrUncommittedChanges, "Use 'git stash' to temporarily save changes"},
      {&ErrBranchExists, "Use 'git branch -D <branch>' to delete it first"},
      {&ErrBranchNotFound, "Use 'git branch -a' to see available branches"},
      {&ErrWorktreeExists, "Use a different description or remove the existing directory"},
      {&ErrAlreadyOnBranch, "Switch to main/master branch first, or use a different description"},
      {&ErrSessionNotFound, "Use 'tandrel list' to see available sessions"},
  }};
  for (const Hint& h : kHints) {
    if (err->Is(*h.kind)) return h.tip;
  }
  // Reached by plain errors and by kinds without a row above, such as ErrRebaseConflict.
  return "";
}

}  // namespace errors
