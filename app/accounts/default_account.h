// The default (outgoing) account: the slot that calls are placed from. The phone keeps this
// choice itself; the engine is never told which account is its default.
#pragma once

#include <cstddef>

#include "app/phone_tables.h"

namespace app {

// Makes the slot the default: its flag set, the flag of the two others cleared. The caller
// makes sure the slot is in the engine (acc_id is not -1).
void MakeDefaultAccount(size_t slot);
// Makes the slot the default account and leaves the slots' flags as they are: for a slot
// already flagged default that has just gone into the engine.
void SetDefaultAccount(size_t slot);

// The slot that follows a deleted default: the first enabled, registered slot with a user
// name; else the last enabled one with a user name; else slot 0.
size_t SlotForNewDefault();

// A default account exists and is a desk phone: calls then go through the desk phone.
bool DefaultAccountIsDeskPhone();

}  // namespace app
