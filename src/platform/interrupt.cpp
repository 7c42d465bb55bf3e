// The scope that keeps a step's children out of reach of the terminal's interrupts; the
// platform's process runner asks ShieldChildren() for each child it starts.
#include "platform/interrupt.h"

namespace platform {
namespace {

// Per thread: a step shields only the children it starts itself.
thread_local int tShieldDepth = 0;

}  // namespace

ShieldedChildren::ShieldedChildren() { ++tShieldDepth; }
ShieldedChildren::~ShieldedChildren() { --tShieldDepth; }

bool ShieldChildren() { return tShieldDepth > 0 || Interrupted(); }

}  // namespace platform
