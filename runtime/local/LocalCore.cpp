/*
 * Keeps copies of the host's strings, delivers traces and maintains a registry of objects by id.
 * Traces and the registry have separate locks, and foreign code such as QueryInterface or a
 * replaced object's release runs outside the registry lock.
 */
#include "runtime/local/LocalCore.h"

#include <cstdio>
#include <utility>

#include "runtime/local/LocalUnicode.h"

namespace vos_local {

namespace {

// Constructing a wstring from null is undefined, hence the test.
std::wstring CopyOrEmpty(const VOSCHAR* text) { return text ? std::wstring(text) : std::wstring(); }

void WriteToStandardError(const VOSCHAR* text) {
  const std::string bytes = ToUTF8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

Core::Core(const VOSRuntimeSettings& settings)
    : productName_(CopyOrEmpty(settings.productName)),
      defaultFontName_(CopyOrEmpty(settings.defaultFontName)),
      systemFlags_(settings.systemFlags),
      traceSink_(settings.traceSink),
      traceContext_(settings.traceContext) {}

void Core::Deliver(const VOSTraceMessage& message) {
  // Held while the sink runs, so other threads wait for it; being recursive, it lets the sink
  // trace again.
  std::lock_guard lock(traceMutex_);
  if (traceSink_)
    traceSink_(traceContext_, message);
  else
    WriteToStandardError(message.text);
}

bool Core::Register(const VOSGUID& id, VOSInterface* object) {
  VOSPtr<VOSInterface> owner;
  void* asInterface = nullptr;
  if (object) {
    // A refusal returns before the registry is touched, leaving any earlier registration in place.
    if (!object->QueryInterface(id, &asInterface) || !asInterface) return false;
    owner = VOSPtr<VOSInterface>(object, VOSAdopt);  // the reference the answer carried
  }
  std::vector<Registration> dropped;  // released outside the lock
  {
    std::lock_guard lock(registryMutex_);
    for (auto it = registry_.begin(); it != registry_.end(); ++it) {
      if (it->id == id) {
        dropped.push_back(std::move(*it));
        registry_.erase(it);
        break;
      }
    }
    if (owner) registry_.push_back({id, std::move(owner), asInterface});
  }
  return true;
}

bool Core::Lookup(const VOSGUID& id, void** out) {
  std::lock_guard lock(registryMutex_);
  for (const Registration& entry : registry_) {
    if (entry.id == id) {
      // Added under the lock, so a concurrent Register or Clear cannot release the object first.
      entry.owner->AddRef();
      *out = entry.asInterface;
      return true;
    }
  }
  return false;
}

void Core::Clear() {
  std::vector<Registration> dropped;
  {
    std::lock_guard lock(registryMutex_);
    // The registry is already empty when destructors run, so a Lookup from one finds nothing.
    dropped.swap(registry_);
  }
  // Released here, outside the lock: a service's destructor may trace.
  while (!dropped.empty()) dropped.pop_back();
}

}  // namespace vos_local
