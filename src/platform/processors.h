// How many threads this process may run at once.
#pragma once

// The processors the process may run on, or SVPLOT_THREADS (1 to 64) when it
// is set; at most 64.
int platform_processors();
