#include "install/transfer/thread.h"

#include "install/state.h"
#include "platform/kernel/threads.h"
#include "platform/window/gx.h"

std::uint16_t PassNumber = 0;

void TransferThread() {
    // A queue of its own lets the thread write the dialog's texts and post and send to the
    // window thread's windows. It lives as long as the process.
    gx::Anchor anchor = gx::Initialize();
    gx::CreateQueue(anchor ? anchor : AnchorBlock, 0);
    for (;;) {
        if (PassNumber >= DiskCount) PassNumber = 0;
        if (krn::WaitEventSem(TransferEvent, krn::kWaitForever) != krn::err::Ok) {
            krn::SleepMs(100);
            continue;
        }
        std::uint32_t posts = 0;
        krn::ResetEventSem(TransferEvent, posts);
        ++PassNumber;
        // The pass's work (source walk, read-me copy, configuration update, module placement,
        // desktop objects) hooks in here.
        gx::Post(TransferDialog, MsgPassDone, 0, 0);
    }
}

void TransferThreadEntry(void*) { TransferThread(); }
