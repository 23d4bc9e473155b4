// Exits with holders filled by stand-ins that note their release, and checks
// (from a .fini_array function, which glibc runs after every handler
// registered for static destructors) that the holders released them in the
// reverse of their definition order, g_oRoot last.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <vector>

#include "tests/vdklib/imaging/GraphicsStandIns.h"
#include "vdklib/VDK.h"

namespace {

// Constant-initialised and never destroyed, so it outlives the holders.
constinit std::vector<const char*>* g_released = nullptr;

// A stand-in (of a held-only interface, or one of the graphics stand-ins)
// that notes its last release.
template <class Base>
class Noted : public Base {
 public:
  explicit Noted(const char* name) : name_(name) {}
  uint32_t AddRef() override { return ++count_; }
  uint32_t Release() override {
    if (--count_ == 0) g_released->push_back(name_);
    return count_;
  }
  bool QueryInterface(const VOSGUID&, void** out) const override {
    *out = nullptr;
    return false;
  }

 private:
  const char* name_;
  uint32_t count_ = 0;
};

class NotedRoot final : public VOSRoot {
 public:
  uint32_t AddRef() override { return ++count_; }
  uint32_t Release() override {
    if (--count_ == 0) g_released->push_back("g_oRoot");
    return count_;
  }
  bool QueryInterface(const VOSGUID&, void** out) const override {
    *out = nullptr;
    return false;
  }
  bool GetInterface(const VOSGUID&, void** out) override {
    *out = nullptr;
    return false;
  }

 private:
  uint32_t count_ = 0;
};

// The stand-ins are never destroyed: they must still exist when the holders
// release them. Kept here so that they stay reachable, not leaked.
constinit VOSInterface* g_standIns[16] = {};
constinit int g_standInCount = 0;

template <class Interface, class StandIn>
void Hold(VOSPtr<Interface>& holder, StandIn* standIn) {
  g_standIns[g_standInCount++] = standIn;
  holder = VOSPtr<Interface>(standIn);
}

template <class Interface>
void Fill(VOSPtr<Interface>& holder, const char* name) {
  Hold(holder, new Noted<Interface>(name));
}

// Holders in the reverse of their definition order: the graphics ones
// (defined in their own header) before every one of the environment.
constexpr std::string_view kExpected[] = {
    "g_oImageTable", "g_oGraphicsManager", "g_oGraphicsFactory",
    "g_oApplicationManager", "g_oMessageBus",     "g_oServiceManager", "g_oDatabaseManager",
    "g_oDatabaseFactory",    "g_oMessageFactory", "g_oSocketFactory",  "g_oJSONFactory",
    "g_oXMLFactory",         "g_oServiceFactory", "g_oEventFactory",   "g_oRoot"};

__attribute__((destructor)) void CheckReleaseOrder() {
  // Static destructors have run: only constant data is used here.
  if (!std::equal(g_released->begin(), g_released->end(), std::begin(kExpected), std::end(kExpected))) {
    std::fprintf(stderr, "holders were released in the wrong order:");
    for (const char* name : *g_released) std::fprintf(stderr, " %s", name);
    std::fprintf(stderr, "\n");
    _exit(1);
  }
  std::fprintf(stderr, "holders were released last defined first, the root last\n");
}

}  // namespace

int main() {
  g_released = new std::vector<const char*>();
  Hold(g_oRoot, new NotedRoot());
  Fill(g_oEventFactory, "g_oEventFactory");
  Fill(g_oServiceFactory, "g_oServiceFactory");
  Fill(g_oXMLFactory, "g_oXMLFactory");
  Fill(g_oJSONFactory, "g_oJSONFactory");
  Fill(g_oSocketFactory, "g_oSocketFactory");
  Fill(g_oMessageFactory, "g_oMessageFactory");
  Fill(g_oDatabaseFactory, "g_oDatabaseFactory");
  Fill(g_oDatabaseManager, "g_oDatabaseManager");
  Fill(g_oServiceManager, "g_oServiceManager");
  Fill(g_oMessageBus, "g_oMessageBus");
  Fill(g_oApplicationManager, "g_oApplicationManager");
  Fill(g_oGraphicsManager, "g_oGraphicsManager");
  Hold(g_oGraphicsFactory, new Noted<vdk_test::StandInGraphicsFactory>("g_oGraphicsFactory"));
  Hold(g_oImageTable, new Noted<vdk_test::StandInImageTable>("g_oImageTable"));
  return 0;  // the holders release at exit
}
