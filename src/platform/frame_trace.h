// Key-to-frame timing, written when SVPLOT_TRACE=1: one line on standard
// error for each frame handed to the window, naming the key that asked for it
// (or start-up) and the milliseconds from the key event to the frame, split
// into drawing (key event to picture drawn) and presenting (picture drawn to
// frame handed over). Without the variable every call does nothing.
#pragma once

// The run starts: the first frame is timed from here.
void ftrace_start_up();
// A key event was taken from the window: key is its first key byte and, for
// a key without a character (key 0), scan is its scan code.
void ftrace_key(int key, int scan);
// The picture asked for by the pending key events (or start-up) is drawn.
void ftrace_drawn();
// A frame was handed to the window: writes the line of the pending events.
void ftrace_presented();
