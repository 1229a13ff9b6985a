// All kernel services. Every path a service takes is resolved in one place, Resolve in
// resolver.h, and the service acts on the handle it answers.
#pragma once
#include "platform/kernel/environment.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/exitlist.h"
#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/libpath.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/search.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/visible.h"
#include "platform/kernel/volumes.h"
