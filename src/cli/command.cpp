// Command definitions: names, paths, children and flags.
#include "cli/command.h"

namespace cli {

// The name is computed from Use on each call: "add <path>" gives "add", and a Use without a blank
// is the name as a whole.
std::string Command::Name() const {
  size_t space = Use.find(' ');
  return space == std::string::npos ? Use : Use.substr(0, space);
}

std::string Command::CommandPath() const {
  if (parent_ == nullptr) return Name();
  return parent_->CommandPath() + " " + Name();
}

// Names must match exactly; among children of the same name the one attached first is found. The
// child stays owned by this command.
Command* Command::FindChild(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->Name() == name) return child.get();
  }
  return nullptr;
}

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  // The reference survives later additions, since the vector holds pointers and growing it does
  // not move the commands.
  return *children_.back();
}

void Command::AddBoolFlag(std::string name, char shorthand, bool defaultValue, std::string usage) {
  Flag flag;
  flag.name = std::move(name);
  flag.shorthand = shorthand;
  flag.usage = std::move(usage);
  flag.defaultValue = flag.value = defaultValue;
  flags_.push_back(std::move(flag));
}

Flag& Command::AddStringFlag(std::string name, char shorthand, std::string valueName, std::string defaultValue,
                             std::string usage) {
  Flag flag;
  flag.name = std::move(name);
  flag.shorthand = shorthand;
  flag.usage = std::move(usage);
  flag.valueName = std::move(valueName);
  flag.defaultText = flag.text = std::move(defaultValue);
  flags_.push_back(std::move(flag));
  // This refers to an element of flags_ itself, so adding another flag may leave it dangling. Set
  // the completer before that.
  return flags_.back();
}

const Flag* Command::FindFlag(std::string_view name) const {
  for (const Flag& f : flags_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

Flag* Command::FindFlag(std::string_view name) {
  return const_cast<Flag*>(static_cast<const Command*>(this)->FindFlag(name));
}

const Flag* Command::FindShorthand(char letter) const {
  for (const Flag& f : flags_) {
    // Zero marks a flag without a one-letter form, so a zero letter must not match such flags.
    if (f.shorthand != 0 && f.shorthand == letter) return &f;
  }
  return nullptr;
}

Flag* Command::FindShorthand(char letter) {
  return const_cast<Flag*>(static_cast<const Command*>(this)->FindShorthand(letter));
}

bool Command::GetBool(std::string_view name) const {
  const Flag* f = FindFlag(name);
  // A string flag gives false here even when it was set; GetString likewise gives an empty string
  // for a boolean one.
  return f != nullptr && !f->TakesValue() && f->value;
}

std::string Command::GetString(std::string_view name) const {
  const Flag* f = FindFlag(name);
  return f != nullptr && f->TakesValue() ? f->text : std::string();
}

bool Command::Changed(std::string_view name) const {
  const Flag* f = FindFlag(name);
  return f != nullptr && f->changed;
}

}  // namespace cli
