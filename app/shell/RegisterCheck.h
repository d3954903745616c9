#pragma once

#include "visit.h"

// What the start-up says about a broken installation: one message naming what is wrong and what to do,
// without the password and without a full path.
namespace RegisterCheck {

// Shows the message for `state` and returns false; true, showing nothing, for a sound register (and for
// one whose state could not be told, when `unknownIsBroken` is false).
bool Report(Visit::RegisterState state, bool unknownIsBroken = false);

} // namespace RegisterCheck
