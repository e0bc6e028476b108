// Files replaced whole: the new bytes go to a file of their own in the folder
// of the final path, which is then renamed into place, so that the path holds
// either what it held before or all of the new bytes, whatever happens meanwhile
// (a full disk, a signal, a run that writes the same path).
#pragma once

#include <string>

// Writes bytes to path whole. A symbolic link stays as it is and its target
// (in the target's folder) is replaced. A path that names anything but a
// regular file (a pipe, a device, a folder) is never opened. SIGINT, SIGTERM
// and SIGHUP wait while the file is written and act once it is in place or
// removed. 0 when written, else the errno value of the failure (ENXIO for a
// path that is no regular file); nothing of a failed write is left behind.
int platform_replace_file(const char *path, const std::string &bytes);

// Creates path as an empty file if nothing of that name exists (exclusive
// creation, also against other runs): 0 when this call made it, EEXIST when
// the name is taken, else the errno value of the failure.
int platform_claim_file(const char *path);

// The path a name will be written at: the final target of its links (only
// the links of its last part are followed), made absolute from the current
// folder. Two names of one result are one file.
std::string platform_final_path(const char *path);
