// Starting a child process with the state a freshly started program
// expects. exec keeps open every descriptor not marked close-on-exec, every
// ignored signal and the signal mask; a program started from this process
// must hold none of its files, pipes or sockets (a pipe's reader would never
// see its end while the program lives) and must be reachable by every
// signal (a quit request the parent ignores must still end it). Nor may the
// parent's own signal handlers ever run in the child: from fork() until the
// reset the child has them, and a signal sent to it at once (its pid is
// known as soon as fork returns) would run one there, on state that is only
// a copy.
//
//   const ChildProcessPreparation preparation;  // before fork: may allocate
//   const pid_t child = preparation.Fork();
//   if (child == 0) {
//     execv(...);  // or, in a child that is not the program, _Fork() and only safe calls
//     _exit(127);
//   }
#pragma once

#include <sys/types.h>

class ChildProcessPreparation {
 public:
  // Works out, in the parent, what the child step needs.
  ChildProcessPreparation();

  // Forks, as fork() does (the child's 0, its pid, or -1 with errno). Every
  // signal is blocked in the calling thread across the fork, and the
  // thread's own mask given back in the parent after it. The child, before
  // it returns, marks every descriptor from 3 up close-on-exec (standard
  // input, output and error stay), sets every signal's action back to its
  // default and only then empties its mask, so that a signal sent to it
  // early waits and then acts as on a new program. The child runs only
  // async-signal-safe system calls, so the caller may have other threads;
  // after this returns 0 the child may call only such functions too (exec,
  // _Fork, write, _exit). Whatever cannot be reset (SIGKILL, SIGSTOP, the C
  // library's own signals) is left as the kernel keeps it.
  pid_t Fork() const;

 private:
  int highestDescriptor_;  // for the fallback where close_range is missing
};
