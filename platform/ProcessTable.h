// The running processes, read from /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Takes a snapshot of the process IDs in the order /proc lists them. *pids is
// cleared first; returns false, leaving it empty, when /proc cannot be read.
bool ReadProcessTable(std::vector<pid_t>* pids);

// Reads the executable path of a process (/proc/PID/exe). A deleted executable
// reads as its old path followed by " (deleted)". Returns false, with *path
// cleared, when the process has exited, is a kernel thread, or may not be read.
bool ReadProcessExecutablePath(pid_t pid, std::string* path);
