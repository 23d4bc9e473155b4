// What the services of one root share: the host's settings, the trace sink
// and the interfaces registered with the root.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSPtr.h"

namespace vos_local {

class Core {
 public:
  explicit Core(const VOSRuntimeSettings& settings);

  const std::wstring& ProductName() const { return productName_; }
  const std::wstring& DefaultFontName() const { return defaultFontName_; }
  uint32_t SystemFlags() const { return systemFlags_; }

  // Hands the message to the host's sink, or writes its text to standard
  // error. Calls are serialised; a sink may trace again from its thread.
  void Deliver(const VOSTraceMessage& message);

  // Registers `object` under `id`; the answer to its QueryInterface(id) is
  // what Lookup hands out. A null object removes the registration.
  bool Register(const VOSGUID& id, VOSInterface* object);
  // *out receives the object registered under `id` with a reference added.
  bool Lookup(const VOSGUID& id, void** out);
  // Drops every registration (the root is going away).
  void Clear();

 private:
  struct Registration {
    VOSGUID id;
    VOSPtr<VOSInterface> owner;  // the reference the registry keeps
    void* asInterface;           // the same object as the registered interface
  };

  const std::wstring productName_;
  const std::wstring defaultFontName_;
  const uint32_t systemFlags_;
  const VOSTraceSink traceSink_;
  void* const traceContext_;

  std::recursive_mutex traceMutex_;
  std::mutex registryMutex_;
  std::vector<Registration> registry_;
};

using CoreRef = std::shared_ptr<Core>;

}  // namespace vos_local
