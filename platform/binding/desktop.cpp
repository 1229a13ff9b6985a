// The desktop part of the kit's C interface (the kit's VYRQZ.H) on the desktop shell qz. An
// object handle of the kit carries the shell's 32-bit object handle.
#include <vyrqz.h>

#include <cstdint>
#include <cstring>

#include "platform/desktop/qz.h"

namespace {

QzObject ToKit(qz::Object o) { return reinterpret_cast<QzObject>(static_cast<std::uintptr_t>(o.value)); }
qz::Object FromKit(QzObject o) { return qz::Object{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(o))}; }

}  // namespace

extern "C" {

QzObject QzFindObject(const char* objectId) { return objectId ? ToKit(qz::FindObject(objectId)) : nullptr; }

QzObject QzCreateObject(const char* className, const char* title, const char* setup, const char* location,
                        VyrUInt32 ifExists) {
    if (ifExists > QZ_UPDATE_IF_EXISTS) return nullptr;
    return ToKit(qz::CreateObject(className, title, setup ? setup : "", location, ifExists));
}

VyrBool QzDestroyObject(QzObject object) { return object && qz::DestroyObject(FromKit(object)) ? VYR_TRUE : VYR_FALSE; }

VyrBool QzRegisterClass(const char* className, const char* modulePath) {
    return className && modulePath && qz::RegisterObjectClass(className, modulePath) ? VYR_TRUE : VYR_FALSE;
}

VyrBool QzSetupValue(QzObject object, const char* key, char* buffer, VyrUInt32 size) {
    if (!object || !key || !buffer || size == 0) return VYR_FALSE;
    return qz::GetSetupValue(FromKit(object), key, buffer, size) ? VYR_TRUE : VYR_FALSE;
}

VyrBool QzTitle(QzObject object, char* buffer, VyrUInt32 size) {
    if (!object || !buffer || size == 0) return VYR_FALSE;
    static thread_local qz::ObjectInfo info;
    if (!qz::GetObjectInfo(FromKit(object), &info)) return VYR_FALSE;
    std::strncpy(buffer, info.title, size - 1);
    buffer[size - 1] = '\0';
    return VYR_TRUE;
}

}  // extern "C"
