// Giving a child process the state a freshly started program expects,
// between fork and exec. exec keeps open every descriptor not marked
// close-on-exec, every ignored signal and the signal mask; a program started
// from this process must hold none of its files, pipes or sockets (a pipe's
// reader would never see its end while the program lives) and must be
// reachable by every signal (a quit request the parent ignores must still
// end it).
//
//   const ChildProcessPreparation preparation;  // before fork: may allocate
//   const pid_t child = fork();
//   if (child == 0) {
//     preparation.ApplyInChild();
//     execv(...);
//     _exit(127);
//   }
#pragma once

class ChildProcessPreparation {
 public:
  // Works out, in the parent, what the child step needs.
  ChildProcessPreparation();

  // In the child, before exec: marks every descriptor from 3 up
  // close-on-exec (standard input, output and error stay), sets every
  // signal's action back to its default and empties the signal mask. Only
  // async-signal-safe system calls, so it may run after a fork from a
  // process with other threads. Whatever cannot be reset (SIGKILL, SIGSTOP,
  // the C library's own signals) is left as the kernel keeps it.
  void ApplyInChild() const;

 private:
  int highestDescriptor_;  // for the fallback where close_range is missing
};
