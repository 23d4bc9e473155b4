// Starting programs, loading libraries and finding the application's folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/VOSDebug.h"
#include "runtime/VOSTypes.h"

// The most bytes of a command's UTF-8 form, and the most entries (program
// and arguments) of an argument vector.
inline constexpr std::size_t kVDKLongestCommand = 1023;
inline constexpr std::size_t kVDKMostArgumentEntries = 127;
// The most characters of a library path.
inline constexpr std::size_t kVDKLongestLibraryPath = 1023;

// Bit of VDKExecuteShellProcess' flags: make one attempt, without blocking,
// to collect the child's status (a child that ended at once leaves no
// zombie behind).
inline constexpr uint32_t kVDKShellCollectStatus = 1u << 0;

// Bits of ExecuteShellProcessNoArgs' flags.
inline constexpr uint32_t kVDKLaunchWait = 1u << 0;   // wait until the process runs
inline constexpr uint32_t kVDKLaunchFront = 1u << 1;  // bring it to the front (has no meaning here)

// Splits `text` in place into arguments and appends them to *arguments.
// White space is what isspace reports for each byte. An argument ends at
// white space outside a quote (that byte becomes its terminator) or at the
// end of the text. A double or single quote outside a quote opens a quote
// and restarts the argument just after it; inside, white space and the
// other quote are ordinary, and the same quote closes it and ends the
// argument's text there, so what follows it up to the argument's end is
// dropped. An unclosed quote runs to the end.
void VDKSplitShellArguments(char* text, std::vector<char*>* arguments);

// Starts a program in a child process, without a command interpreter. An
// application bundle (a command whose first ".app" is at its very end)
// starts the bundle's executable, as LaunchServices would; any other command
// is searched on the command search path. The arguments are split as above,
// except that a text starting with a double quote and "<" is one argument
// without its first and last characters. Everything is converted and split
// before the fork: the child only executes, or ends at once with status 255.
// *pid (may be null) receives the child's ID, -1 when the fork failed. With
// kVDKShellCollectStatus in flags, one attempt is made to collect the
// child's status without blocking. Returns true whenever it forked (or the
// fork failed). A command over kVDKLongestCommand bytes in UTF-8, more than
// kVDKMostArgumentEntries entries, or arguments without a UTF-8 form (a
// value from 0x110000 up), is refused instead: nothing is started, *pid is
// -1 and the result is false.
// `debug` is not used.
bool VDKExecuteShellProcess(const VOSCHAR* command, const VOSCHAR* arguments, uint32_t flags, unsigned long* pid,
                            VOSDebug* debug);

// Launches an application bundle through LaunchServices and stores its
// process ID through pid. With kVDKLaunchWait, waits (polling every 100
// microseconds, for at most kVDKLaunchWaitLimitMilliseconds) until the
// process runs. False for a null or empty path, a path that does not fit
// in 1024 UTF-8 bytes, any launch failure, or a process that did not show
// as running within the limit.
bool ExecuteShellProcessNoArgs(const VOSCHAR* application, uint32_t flags, unsigned long* pid);
inline constexpr long kVDKLaunchWaitLimitMilliseconds = 5000;

// The folder that holds the application, ending with "/": the folder around
// the application bundle, or, for a plain executable, the parent of the
// folder that holds it. Cut to size - 1 units and always terminated.
void VDKGetApplicationDirectory(unsigned char* buffer, std::size_t size);
// The wide form, converted under the current character-type locale.
void VDKGetApplicationDirectory(VOSCHAR* buffer, std::size_t size);
// The same as VDKGetApplicationDirectory; `module` is not used.
void VDKGetModuleDirectory(unsigned char* buffer, std::size_t size, void* module);
void VDKGetModuleDirectory(VOSCHAR* buffer, std::size_t size, void* module);

// Opens a library (RTLD_NOW | RTLD_GLOBAL). A name that does not start with
// "/" is taken under the application directory. Null when it cannot be
// opened, or the path would be over kVDKLongestLibraryPath characters
// (refused, never cut) or has no form in the current locale.
void* VDKLoadLibrary(const VOSCHAR* name);
// dlsym of the symbol; null for a null handle (which dlsym would take as
// the whole program).
void* VDKGetAddress(void* handle, const char* symbol);
// dlclose's result; -1 for a null handle.
int VDKFreeLibrary(void* handle);
