// Copying what git ignores in the main worktree into a new session: which entries, and
// the copy itself.
#include "session/repo_setup.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "platform/env.h"
#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/interrupt.h"

namespace session {
namespace {

// Whether `entry` is `folder` or lies in it; `folder` ends in "/" when it is one.
bool within(std::string_view entry, std::string_view folder) {
  if (entry == folder) return true;
  return folder.ends_with('/') && entry.starts_with(folder);
}

// Whether `entry` lies in (or is) an entry of the sorted list `in`: one of its leading
// folders, or itself.
bool liesIn(const std::string& entry, const std::set<std::string>& in) {
  if (in.contains(entry)) return true;
  for (size_t slash = entry.find('/'); slash != std::string::npos && slash + 1 < entry.size();
       slash = entry.find('/', slash + 1)) {
    if (in.contains(entry.substr(0, slash + 1))) return true;
  }
  return false;
}

using Type = platform::EntryFacts::Type;

class Copier {
 public:
  Copier(const std::string& from, const std::string& to, const CopyProgressFn& progress)
      : from_(from), to_(to), progress_(progress) {
    errors::Result<std::string> real = platform::RealPath(to);
    realTo_ = real.ok() ? *real : to;
  }

  CopyResult Take() { return std::move(result_); }

  // Copies one entry, relative to both folders; false when the copy is to stop.
  bool copyEntry(std::string rel) {
    while (rel.ends_with('/')) rel.pop_back();
    if (rel.empty()) return true;
    if (!folderOnTheWay(rel)) return result_.ok();
    return copy(platform::JoinPath({from_, rel}), platform::JoinPath({to_, rel}), false);
  }

 private:
  // Makes the folders of the session on the way to `rel` that are missing, as those of
  // the main worktree; false when the way there is not a folder on both sides (a link
  // in the session is never written through).
  bool folderOnTheWay(const std::string& rel) {
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
      std::string part = rel.substr(0, slash);
      std::string target = platform::JoinPath({to_, part});
      platform::EntryFacts there = platform::LookAt(target);
      if (there.type == Type::Folder) continue;
      if (there.type != Type::None) return false;
      platform::EntryFacts source = platform::LookAt(platform::JoinPath({from_, part}));
      if (source.type != Type::Folder) return false;
      if (!made(platform::MakeFolderNew(target, source.mode | 0700), target)) return false;
    }
    return true;
  }

  // Records a path the copy made; false, with the error kept, when it failed.
  bool made(const errors::Status& status, const std::string& path) {
    if (!status.ok()) {
      result_.error = status.error();
      return false;
    }
    result_.Made.push_back(path);
    return true;
  }

  // Copies what is at `source` to `target`. In a folder the copy made itself (`fresh`)
  // nothing can be in the way, and the target is not looked at first.
  bool copy(const std::string& source, const std::string& target, bool fresh) {
    if (platform::Interrupted()) {
      result_.Interrupted = true;
      return false;
    }
    const platform::EntryFacts facts = platform::LookAt(source);
    platform::EntryFacts there;
    if (!fresh) there = platform::LookAt(target);
    switch (facts.type) {
      case Type::File:
      case Type::Link:
        // What the session has already stays as it is.
        if (there.type != Type::None) return true;
        if (!made(facts.type == Type::File ? platform::CopyFileNew(source, target)
                                           : platform::CopyLinkNew(source, target),
                  target)) {
          return false;
        }
        ++result_.Files;
        result_.Bytes += facts.size;
        if (progress_) progress_(CopyProgress{result_.Files, result_.Bytes});
        return true;
      case Type::Folder: {
        // The session's own folder, when it lies inside the main worktree: copying it
        // would copy the copy. A folder that holds it is copied without it.
        if (source == realTo_) return true;
        bool madeHere = false;
        if (there.type == Type::None) {
          // Writable by its owner while it fills; its own bits once it is full.
          if (!made(platform::MakeFolderNew(target, facts.mode | 0700), target)) return false;
          madeHere = true;
        } else if (there.type != Type::Folder) {
          return true;
        }
        errors::Result<std::vector<std::string>> names = platform::FolderEntries(source);
        if (!names.ok()) {
          result_.error = names.error();
          return false;
        }
        std::sort(names->begin(), names->end());
        for (const std::string& name : *names) {
          if (!copy(platform::JoinPath({source, name}), platform::JoinPath({target, name}), madeHere)) return false;
        }
        if (madeHere && (facts.mode | 0700) != facts.mode) (void)platform::SetMode(target, facts.mode);
        return true;
      }
      case Type::None:
      case Type::Other:
        // Gone since git listed it, or a pipe, a socket or a device: nothing to copy.
        return true;
    }
    return true;
  }

  const std::string& from_;
  const std::string& to_;
  const CopyProgressFn& progress_;
  // `to_` with its links resolved, as git names the folders of the main worktree.
  std::string realTo_;
  CopyResult result_;
};

}  // namespace

std::vector<std::string> ChooseCopies(const std::vector<std::string>& ignored, const std::vector<std::string>& matched) {
  const std::set<std::string> ignoredSet(ignored.begin(), ignored.end());
  const std::set<std::string> matchedSet(matched.begin(), matched.end());
  std::set<std::string> taken;
  for (const std::string& e : matched) {
    if (liesIn(e, ignoredSet)) taken.insert(e);
  }
  for (const std::string& e : ignored) {
    if (liesIn(e, matchedSet)) taken.insert(e);
  }
  std::vector<std::string> chosen;
  for (const std::string& e : taken) {
    // Sorted, so a folder comes right before what lies in it.
    if (!chosen.empty() && within(e, chosen.back())) continue;
    chosen.push_back(e);
  }
  return chosen;
}

CopyResult CopyEntries(const std::string& from, const std::string& to, const std::vector<std::string>& entries,
                       const CopyProgressFn& progress) {
  Copier copier(from, to, progress);
  for (const std::string& entry : entries) {
    if (!copier.copyEntry(entry)) break;
  }
  return copier.Take();
}

}  // namespace session
