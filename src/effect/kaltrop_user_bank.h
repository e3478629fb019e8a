#pragma once
// The user preset bank shared by every instance of the effect.
//
// The bank lives in the shared gmem block: cell ub_gmem (1000) holds the
// magic 7342 once the bank is set up, cell 1001 a revision counter advanced
// after every change, and 98 records of 80 cells from cell 1016 on, each a
// user slot's snapshot row (16 cells, cell 0 its used flag) followed by its
// name (64 character codes, 0 after the end). Every used record is mirrored
// in a user preset file; each instance keeps local copies (snapshot rows
// 2..99 and the name cells at user_names) that its editor shows and its state
// carries.
//
// Threads: states load on host threads while editors run on the UI thread,
// and all instances of the process share the cells, so every function here
// that touches the bank holds one process-wide bank lock for its whole run.
// Lock order: an instance's lock, then the bank lock, then the preset-file
// lock that preset_save and preset_load take.
#include "effect/kaltrop_program.h"

namespace jsfx::kaltrop {

// Segments a bank record may have (ub_base0..3, ub_len0..3); unused ones have length 0.
inline constexpr double bank_segment_count = 4;

// Layout of the bank, as described by @init. These read the layout
// variables only.
double bank_record(Kaltrop_Program& p, double s);
double bank_record_len(Kaltrop_Program& p);
double bank_segment_offset(Kaltrop_Program& p, double k);
double local_segment_addr(Kaltrop_Program& p, double k, double s);
double segment_len(Kaltrop_Program& p, double k);
// 1 when |a - b| <= 1e-6 * max(1, |b|).
double near_equal(double a, double b);

// 1 when bank record s is used (one cell, read without the bank lock).
double bank_record_used(Kaltrop_Program& p, double s);

// Merges the local presets into the bank (a preset equal to a bank record is
// not added twice; a new one goes to its own slot when free, else to the
// first free slot, else is dropped), then reloads every local copy. Runs
// after a state was read and on the editor's first frame.
double bank_sync(Kaltrop_Program& p);
// Copies every record to the local copies and notes the revision.
double bank_reload(Kaltrop_Program& p);
// The editor's per-frame check: merges on the first call, later reloads when
// another instance advanced the revision. Never waits for the bank lock
// after the first call: a busy bank is looked at again next frame.
double bank_poll(Kaltrop_Program& p);
// Re-reads the preset files into the bank (merging first when the bank was
// never set up) and reloads the local copies when anything changed.
double bank_refresh(Kaltrop_Program& p);
// Stores local slot s into the bank and its file. A preset that another
// instance or process put into slot s since this instance last looked is
// kept: the local one then goes to the first free slot (and the current
// preset follows it), or is dropped when the bank is full.
double bank_save_current(Kaltrop_Program& p, double s);
// Deletes user preset s, unless the bank meanwhile holds a different preset
// in that slot (which then stays and is reloaded).
double user_delete(Kaltrop_Program& p, double s);

// Local name cells of user slot s: at most 63 bytes of the string.
double name_store(Kaltrop_Program& p, double s, double string_id);
// The name of user slot s into string dest; a cell outside 1..255 ends it.
double name_load(Kaltrop_Program& p, double s, double dest);
// Ends a stored name at its first cell outside 1..255 and at its last cell.
template <class CellAt>
void repair_name(CellAt&& at, int cells) {
    bool ended = false;
    for (int i = 0; i < cells; ++i) {
        double& c = at(i);
        ended = ended || i == cells - 1 || !(c >= 1 && c <= 255);
        if (ended) c = 0;
    }
}

}  // namespace jsfx::kaltrop
