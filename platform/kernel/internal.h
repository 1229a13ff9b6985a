// The kernel's internal headers together, for tests and benchmarks that look inside the
// kernel. No kernel file includes it: each includes the headers of the jobs it uses, which
// form layers (see resolver.h for the one resolver of paths).
#pragma once
#include "platform/kernel/attributes.h"
#include "platform/kernel/contained.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/hostfd.h"
#include "platform/kernel/hosterror.h"
#include "platform/kernel/identity.h"
#include "platform/kernel/resets.h"
#include "platform/kernel/resolver.h"
#include "platform/kernel/sharing.h"
#include "platform/kernel/targets.h"
#include "platform/kernel/usage.h"
