// All kernel services.
#pragma once
#include "platform/kernel/errors.h"
#include "platform/kernel/exitlist.h"
#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/search.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/visible.h"
#include "platform/kernel/volumes.h"
