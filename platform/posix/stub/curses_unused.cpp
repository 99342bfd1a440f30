// The parts of ncurses the terminal never runs, left out of the stub.
//
// A static library brings in each of its object files whole, with
// everything that file names, and ncurses' files are large and name much:
// starting a screen names the soft-label-key line (and through it printw,
// the line-drawing functions and every function behind curses' macros),
// the screen update names the scroll optimiser, the key reader names the
// line editor of cooked mode, and copying a window names pads. The terminal
// uses none of these: it sets up no soft-label keys, redraws its screen
// rather than scrolling it, reads keys in cbreak mode and copies no window.
// Each such reference is sent here (the linker's --wrap=NAME sends every
// reference to NAME to __wrap_NAME) to an answer for a use that never
// comes; together they keep about 36 KB of ncurses out of the stub.
//
// The names are ncurses' own, of the version the stub links; one that a
// later version no longer has wraps nothing, and the file it named comes
// back into the stub, which then only weighs more (bench_stub_size shows
// what each library brings).
//
// The scroll optimiser is the one piece here that the screen update calls:
// it looks for lines that moved, to send the terminal a scroll instead of
// their text. Without it every changed line is sent as text, as the
// optimiser itself does on a terminal that cannot scroll.
extern "C" {
int __wrap__nc_slk_initialize(void*, int);
int __wrap__nc_format_slks(void*, int);
int __wrap_slk_clear(void);
int __wrap_slk_touch_sp(void*);
int __wrap_slk_refresh_sp(void*);
void __wrap__nc_scroll_optimize_sp(void*);
void __wrap__nc_make_oldhash_sp(void*, int);
void __wrap__nc_scroll_oldhash_sp(void*, int, int, int);
int __wrap_wgetnstr(void*, char*, int);
void* __wrap_newpad_sp(void*, int, int);

// Soft-label keys: set up only after slk_init, which the terminal never calls.
int __wrap__nc_slk_initialize(void*, int) { return -1; }
int __wrap__nc_format_slks(void*, int) { return -1; }
int __wrap_slk_clear(void) { return -1; }
int __wrap_slk_touch_sp(void*) { return -1; }
int __wrap_slk_refresh_sp(void*) { return -1; }
// The scroll optimiser and the line hashes it keeps.
void __wrap__nc_scroll_optimize_sp(void*) {}
void __wrap__nc_make_oldhash_sp(void*, int) {}
void __wrap__nc_scroll_oldhash_sp(void*, int, int, int) {}
// The line editor of a read outside cbreak mode.
int __wrap_wgetnstr(void*, char*, int) { return -1; }
// A pad copied by dupwin.
void* __wrap_newpad_sp(void*, int, int) { return nullptr; }
}
