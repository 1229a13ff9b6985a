// The kernel part of the kit's C interface (the kit's VYRKRN.H) on the kernel krn.
//
// The kit's result codes are the kernel's own numbers, passed on as they are. A file, search
// or event handle of the kit carries the kernel's handle plus one, so that no valid handle is
// NULL.
#include <vyrkrn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/kernel/krn.h"

namespace {

template <class H>
H ToKit(std::int64_t v) {
    return reinterpret_cast<H>(static_cast<std::uintptr_t>(v + 1));
}
template <class H>
std::int32_t FromKit(H h) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(h)) - 1;
}

KrnResult K(krn::Rc rc) { return static_cast<KrnResult>(rc); }

void Fill(const krn::FindEntry& e, KrnFoundFile* out) {
    std::memset(out, 0, sizeof *out);
    std::strncpy(out->name, e.name.c_str(), sizeof out->name - 1);
    out->size = static_cast<VyrUInt32>(std::min<std::uint64_t>(e.size, 0xFFFFFFFFu));
    out->attributes = e.attributes;
    out->year = static_cast<VyrUInt16>(1980 + (e.dosDate >> 9));
    out->month = static_cast<VyrUInt8>((e.dosDate >> 5) & 0x0F);
    out->day = static_cast<VyrUInt8>(e.dosDate & 0x1F);
    out->hour = static_cast<VyrUInt8>(e.dosTime >> 11);
    out->minute = static_cast<VyrUInt8>((e.dosTime >> 5) & 0x3F);
}

}  // namespace

extern "C" {

KrnResult KrnOpenFile(const char* path, VyrUInt32 mode, KrnFile* file) {
    if (!path || !file) return KRN_BAD_PARAMETER;
    *file = nullptr;
    std::uint32_t access = krn::mode::ReadOnly;
    if ((mode & KRN_OPEN_READ) && (mode & KRN_OPEN_WRITE)) access = krn::mode::ReadWrite;
    else if (mode & KRN_OPEN_WRITE) access = krn::mode::WriteOnly;
    else if (!(mode & KRN_OPEN_READ)) return KRN_BAD_PARAMETER;
    const std::uint32_t share = (mode & KRN_OPEN_EXCLUSIVE) ? krn::mode::DenyReadWrite
                                : (mode & KRN_OPEN_WRITE)   ? krn::mode::DenyWrite
                                                            : krn::mode::DenyNone;
    const std::uint32_t flags = ((mode & KRN_OPEN_TRUNCATE) ? krn::open::ReplaceIfExists : krn::open::OpenIfExists) |
                                ((mode & KRN_OPEN_CREATE) ? krn::open::CreateIfNew : krn::open::FailIfNew);
    krn::HFile h = krn::kNoFile;
    std::uint32_t action = 0;
    if (krn::Rc rc = krn::Open(path, h, action, krn::attr::Normal, flags, access | share)) return K(rc);
    *file = ToKit<KrnFile>(h);
    return KRN_OK;
}

KrnResult KrnReadFile(KrnFile file, void* buffer, VyrUInt32 size, VyrUInt32* bytesRead) {
    if (!file || (!buffer && size) || !bytesRead) return KRN_BAD_PARAMETER;
    std::uint32_t got = 0;
    krn::Rc rc = krn::Read(FromKit(file), buffer, size, got);
    *bytesRead = got;
    return K(rc);
}

KrnResult KrnWriteFile(KrnFile file, const void* data, VyrUInt32 size, VyrUInt32* bytesWritten) {
    if (!file || (!data && size) || !bytesWritten) return KRN_BAD_PARAMETER;
    std::uint32_t put = 0;
    krn::Rc rc = krn::Write(FromKit(file), data, size, put);
    *bytesWritten = put;
    return K(rc);
}

KrnResult KrnCloseFile(KrnFile file) { return file ? K(krn::Close(FromKit(file))) : KRN_BAD_HANDLE; }

KrnResult KrnCopyFile(const char* source, const char* target, VyrBool replace) {
    if (!source || !target) return KRN_BAD_PARAMETER;
    return K(krn::CopyFile(source, target, replace ? krn::copy::Replace : 0));
}

KrnResult KrnDeleteFile(const char* path) { return path ? K(krn::Delete(path)) : KRN_BAD_PARAMETER; }

KrnResult KrnMakeDirectory(const char* path) { return path ? K(krn::CreateDir(path)) : KRN_BAD_PARAMETER; }

KrnResult KrnFindFirst(const char* pattern, VyrBool includeDirectories, KrnSearch* search, KrnFoundFile* found) {
    if (!pattern || !search || !found) return KRN_BAD_PARAMETER;
    *search = nullptr;
    krn::HDir h = 0;
    krn::FindEntry e;
    const std::uint32_t attrs = includeDirectories ? krn::attr::Directory : krn::attr::Normal;
    if (krn::Rc rc = krn::FindFirst(pattern, attrs, h, e)) return K(rc);
    *search = ToKit<KrnSearch>(h);
    Fill(e, found);
    return KRN_OK;
}

KrnResult KrnFindNext(KrnSearch search, KrnFoundFile* found) {
    if (!search || !found) return KRN_BAD_PARAMETER;
    krn::FindEntry e;
    if (krn::Rc rc = krn::FindNext(FromKit(search), e)) return K(rc);
    Fill(e, found);
    return KRN_OK;
}

KrnResult KrnFindClose(KrnSearch search) { return search ? K(krn::FindClose(FromKit(search))) : KRN_BAD_HANDLE; }

KrnResult KrnDriveMap(VyrUInt32* drives) {
    if (!drives) return KRN_BAD_PARAMETER;
    std::uint32_t current = 0, map = 0;
    krn::Rc rc = krn::QueryCurrentDisk(current, map);
    *drives = map;
    return K(rc);
}

KrnResult KrnVolumeStats(VyrUInt32 drive, VyrUInt32 level, void* buffer, VyrUInt32 size) {
    if (!buffer) return KRN_BAD_PARAMETER;
    if (level == KRN_VOLUME_SPACE) {
        if (size < sizeof(KrnVolumeSpace)) return KRN_BUFFER_TOO_SMALL;
        krn::FsAllocation a{};
        if (krn::Rc rc = krn::VolumeStats(drive, krn::kFsAllocation, &a, sizeof a)) return K(rc);
        auto* out = static_cast<KrnVolumeSpace*>(buffer);
        out->bytesPerUnit = a.sectorsPerUnit * a.bytesPerSector;
        out->totalUnits = a.allocationUnits;
        out->freeUnits = a.unitsAvailable;
        return KRN_OK;
    }
    if (level == KRN_VOLUME_NAME) {
        if (size < sizeof(KrnVolumeName)) return KRN_BUFFER_TOO_SMALL;
        krn::FsVolumeLabel l{};
        if (krn::Rc rc = krn::VolumeStats(drive, krn::kFsVolumeLabel, &l, sizeof l)) return K(rc);
        auto* out = static_cast<KrnVolumeName*>(buffer);
        std::memset(out, 0, sizeof *out);
        std::memcpy(out->label, l.label, std::min<std::size_t>({l.labelLength, sizeof l.label, sizeof out->label - 1}));
        out->serialNumber = l.serialNumber;
        return KRN_OK;
    }
    return static_cast<KrnResult>(krn::err::InvalidLevel);
}

KrnResult KrnStartThread(KrnThreadMain main, void* argument, VyrUInt32 stackBytes, KrnThreadId* thread) {
    if (!main) return KRN_BAD_PARAMETER;
    krn::Tid tid = 0;
    if (krn::Rc rc = krn::CreateThread(main, argument, stackBytes, tid)) return K(rc);
    if (thread) *thread = static_cast<KrnThreadId>(tid);
    return KRN_OK;
}

void KrnSleep(VyrUInt32 milliseconds) { krn::SleepMs(milliseconds); }

KrnResult KrnCreateEvent(VyrBool posted, KrnEvent* event) {
    if (!event) return KRN_BAD_PARAMETER;
    *event = nullptr;
    krn::HEv h = 0;
    if (krn::Rc rc = krn::CreateEventSem(h, posted != 0)) return K(rc);
    *event = ToKit<KrnEvent>(h);
    return KRN_OK;
}

KrnResult KrnPostEvent(KrnEvent event) { return event ? K(krn::PostEventSem(FromKit(event))) : KRN_BAD_HANDLE; }

KrnResult KrnWaitEvent(KrnEvent event, VyrUInt32 timeoutMilliseconds) {
    return event ? K(krn::WaitEventSem(FromKit(event), timeoutMilliseconds)) : KRN_BAD_HANDLE;
}

KrnResult KrnResetEvent(KrnEvent event) {
    std::uint32_t count = 0;
    return event ? K(krn::ResetEventSem(FromKit(event), count)) : KRN_BAD_HANDLE;
}

KrnResult KrnCloseEvent(KrnEvent event) { return event ? K(krn::CloseEventSem(FromKit(event))) : KRN_BAD_HANDLE; }

KrnResult KrnReadClock(KrnClock* now) {
    if (!now) return KRN_BAD_PARAMETER;
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm t {};
    ::localtime_r(&ts.tv_sec, &t);
    now->year = static_cast<VyrUInt16>(t.tm_year + 1900);
    now->month = static_cast<VyrUInt8>(t.tm_mon + 1);
    now->day = static_cast<VyrUInt8>(t.tm_mday);
    now->hour = static_cast<VyrUInt8>(t.tm_hour);
    now->minute = static_cast<VyrUInt8>(t.tm_min);
    now->second = static_cast<VyrUInt8>(t.tm_sec);
    now->weekday = static_cast<VyrUInt8>((t.tm_wday + 6) % 7);
    now->milliseconds = static_cast<VyrUInt16>(ts.tv_nsec / 1000000);
    return KRN_OK;
}

KrnResult KrnMachineStats(VyrUInt32 first, VyrUInt32 last, void* buffer, VyrUInt32 size) {
    return K(krn::MachineStats(first, last, buffer, size));
}

KrnResult KrnBeep(VyrUInt32 hertz, VyrUInt32 milliseconds) {
    // The machine's bell is the terminal's: one tone, of its own length.
    (void)hertz;
    (void)milliseconds;
    std::uint32_t put = 0;
    return K(krn::Write(krn::kStdOut, "\a", 1, put));
}

void KrnEndProgram(VyrInt32 exitCode) { krn::ExitProcess(static_cast<std::uint32_t>(exitCode)); }

}  // extern "C"
