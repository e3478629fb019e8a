#pragma once
// Undo points of the program in a Shared: taking and restoring snapshots and
// the store's side of an editor interaction and of a host undo step. Each
// operation that locks makes the audio thread wait for it instead of going
// silent. What the host hears of these steps is the controller's part
// (begin_edit_snapshot and its companions in controller.h).
#include <cstdint>
#include <optional>

#include "vst3/edit_history.h"
#include "vst3/shared.h"

namespace jsfx::vst3 {

// The program's state as an undo point; the caller holds the shared mutex.
EditSnapshot take_snapshot(Shared& shared);
// Puts the program back into the snapshot of `index` without reporting it to
// the host as an edit; false (nothing changed) when there is none. The caller
// holds the shared mutex.
bool restore_snapshot(Shared& shared, int32_t index);

// An interaction starts: the snapshot of the current index is refreshed, so
// that it includes what changed since it was stored (automation, the
// processor's own changes).
void refresh_current_snapshot(Shared& shared);
// An interaction ends: the state is stored under a new index, which is
// returned; none when nothing changed or no index is left.
std::optional<int32_t> store_new_snapshot(Shared& shared);
// Whether the host may ask for `index`: the current one or a stored one.
bool names_known_edit(Shared& shared, int32_t index);
// Consumes the host's request (requested_edit) and restores that snapshot;
// returns the index restored, none when there was no request, it named the
// current index, or no snapshot had it.
std::optional<int32_t> apply_requested_edit(Shared& shared);
// A state load: the history empties and the loaded state becomes a new edit
// point that no snapshot describes yet. The caller holds the shared mutex.
void start_fresh_edit_history(Shared& shared);

}  // namespace jsfx::vst3
