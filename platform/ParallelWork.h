// Spreading independent pieces of work over a few threads.
#pragma once

#include <cstddef>
#include <functional>

// Calls work(i) for every i in [0, count), on up to `maxThreads` threads (the
// calling thread among them, and never more than the machine has cores), and
// returns when every call has returned. Calls for different indices may run
// at the same time. When no further thread can be started, the ones running
// share the rest.
void ForEachIndexInParallel(std::size_t count, std::size_t maxThreads,
                            const std::function<void(std::size_t)>& work);
