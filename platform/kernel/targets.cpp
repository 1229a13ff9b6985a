// The checks of a name about to be made or replaced. The rule it keeps: a target is looked at
// through the handle the resolver answered, as the change that follows acts on it.
#include "platform/kernel/targets.h"

#include <fcntl.h>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/attributes.h"
#include "platform/kernel/filemodes.h"
#include "platform/kernel/hosterror.h"
#include "platform/kernel/resolver.h"
#include "platform/kernel/sharing.h"

namespace krn::internal {

Rc RefuseTemporaryName(std::string_view leaf) { return host::IsTempName(leaf) ? err::InvalidName : err::Ok; }

Rc CheckReplaceableTarget(const Resolved& rt, std::uint32_t flags, std::uint64_t& replacedSize) {
    replacedSize = 0;
    if (!rt.exists) return err::Ok;
    if (!(flags & move::Replace)) return err::AccessDenied;
    if (S_ISDIR(rt.status.st_mode) || rt.isRoot) return err::AccessDenied;
    Fd t(OpenResolved(rt, O_RDONLY | O_NONBLOCK));
    if ((t.fd >= 0 ? ReadAttributesFd(t.fd, rt.status) : ReadAttributesAt(rt.dir.fd, rt.leaf.c_str(), rt.status)) & attr::ReadOnly) return err::AccessDenied;
    if (t.fd >= 0)
        if (Rc rc = CheckNotOpen(t.fd)) return rc;
    replacedSize = static_cast<std::uint64_t>(rt.status.st_size);
    return err::Ok;
}

}  // namespace krn::internal
