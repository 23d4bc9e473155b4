// Services the kit only holds: it fetches them from the root and releases
// them, and calls nothing of their own. Each answers QueryInterface for
// VOS_INTERFACE_GUID and its own identifier (the two database services have
// none and are never handed out by this runtime's root).
#pragma once

#include "runtime/VOSInterface.h"

class VOSEventFactory : public VOSInterface {};
class VOSServiceFactory : public VOSInterface {};
class VOSXMLFactory : public VOSInterface {};
class VOSJSONFactory : public VOSInterface {};
class VOSSocketFactory : public VOSInterface {};
class VOSMessageFactory : public VOSInterface {};
class VOSDatabaseFactory : public VOSInterface {};
class VOSDatabaseManager : public VOSInterface {};
class VOSServiceManager : public VOSInterface {};
class VOSMessageBus : public VOSInterface {};
class VOSApplicationManager : public VOSInterface {};
