// The screen as a PostScript page in morlen.ps.
#pragma once

#include <string>

// Appends one page of the current screen to morlen.ps, creating the file with
// its prolog when it does not exist. Returns 1 when the page was written, -1
// after reporting a failure on standard error.
int plt_dump_screen();

// The current screen as PostScript text: the prolog (when with_prolog) and one
// page, exactly as plt_dump_screen writes them, CR LF line ends included.
std::string ps_screen_page(bool with_prolog);
