// The three account slots, loaded from table `account` once the engine runs and written back
// at quit.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "app/phone_tables.h"

namespace app {


constexpr size_t kAccountServerMaxBytes = 127;
constexpr size_t kAccountNameMaxBytes = 63;   // reg_user, login, reg_isp, reg_disp_name
constexpr size_t kAccountPasswordMaxBytes = 64;
constexpr size_t kAccountTimeoutMaxBytes = 7;

// Reads at most three rows into the slots in row order; after each row, before the next is
// read, on_slot_loaded runs with the slot's index (registration hooks in there).
void LoadAccountSlots(const std::function<void(size_t slot)>& on_slot_loaded);
// Rewrites table `account` from the configured slots, in one transaction; does nothing until
// LoadAccountSlots has read the table.
void SaveAccountSlots();
bool NoAccountConfigured();

// The changes the rest of the phone makes to a slot; no other file writes the slots.
void ReplaceAccountSlot(size_t slot, const AccountSlot& account);
void EmptyAccountSlot(size_t slot);
// The engine account id, -1 when the slot is not in the engine.
void SetAccountEngineId(size_t slot, int acc_id);
void MarkAccountRegistered(size_t slot, bool registered);
void SetAccountStatus(size_t slot, std::string status);
// Sets the slot's default flag; the other slots keep theirs.
void FlagAccountDefault(size_t slot);
void ClearAccountDefaultFlags();

}  // namespace app
