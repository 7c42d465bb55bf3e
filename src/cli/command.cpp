// Command definitions: names, paths, children and flags.
#include "cli/command.h"

namespace cli {

std::string Command::Name() const {
  size_t space = Use.find(' ');
  return space == std::string::npos ? Use : Use.substr(0, space);
}

std::string Command::CommandPath() const {
  if (parent_ == nullptr) return Name();
  return parent_->CommandPath() + " " + Name();
}

Command* Command::FindChild(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->Name() == name) return child.get();
  }
  return nullptr;
}

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

void Command::AddBoolFlag(std::string name, char shorthand, bool defaultValue, std::string usage) {
  flags_.push_back(BoolFlag{std::move(name), shorthand, std::move(usage), defaultValue, defaultValue});
}

BoolFlag* Command::FindFlag(std::string_view name) {
  for (BoolFlag& f : flags_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

BoolFlag* Command::FindShorthand(char letter) {
  for (BoolFlag& f : flags_) {
    if (f.shorthand != 0 && f.shorthand == letter) return &f;
  }
  return nullptr;
}

bool Command::GetBool(std::string_view name) const {
  for (const BoolFlag& f : flags_) {
    if (f.name == name) return f.value;
  }
  return false;
}

}  // namespace cli
