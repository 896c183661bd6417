// Mapped cabinets for the fendra tool.
//
// Why. `cat` copies a cabinet once, inside the kernel. Reading a stored
// cabinet into a buffer to check its block checksums, and then writing the
// files from that buffer, copies every byte twice. With the cabinet mapped,
// the checksums run over the page cache itself and write() copies from it
// straight into the output: one copy, as for cat.
//
// How. A viewed handle gets a slot and a window of its file mapped read-only:
// kWindow bytes from the page of the first byte wanted, or to the end of the
// file. MAP_POPULATE fills the window's page table in one pass, instead of a
// fault per page as the checksums first touch them. A block that runs past
// the window's end moves the window to the block. Measured on a 200 MB stored
// cabinet in a tmpfs: about 0.80-0.85x the CPU time of cat, against 0.71-0.79x
// reading; filling and clearing the windows' page tables is the main cost
// left (about 19% of the run). Windows of 2 MB, 64 MB or the whole file,
// MADV_POPULATE_READ or faulting on first touch, and writev of several blocks
// at once all measured the same within the noise; 16 MB keeps the address
// space bounded whatever the cabinet's size.
//
// The danger. A page of a mapped file that has no bytes behind it any more
// (another program truncated the cabinet, or its medium failed to read)
// raises SIGBUS at the next touch, which kills the process. So the tool
// installs a SIGBUS handler; a library cannot, as it runs inside other
// programs, so libvornFendra.so keeps reading its cabinets. When the fault
// address lies in a live window, the handler maps an anonymous zero page over
// the faulting page (MAP_FIXED), marks the slot lost and returns: the
// touching instruction runs again and reads zeros. The reader asks intact()
// after using a block's bytes and before trusting the checksum's verdict or
// the decoded output, so the entry fails as with a failed read ("cannot be
// read"); it is never renamed into place. A fault anywhere else is not ours:
// it goes to the handler that was there before, or the previous disposition
// is put back and the fault recurs under it (by default, the process dies as
// it would have without us). A signal sent by another program is passed on
// the same way, except that where SIGBUS was ignored it is dropped and the
// handler stays in place. The handler keeps errno as it found it.
//
// What else can happen. A write() from the window that meets a missing page
// fails with EFAULT (the kernel gets no signal for its own copies): the
// reader then touches the bytes it wrote, the handler marks the slot lost,
// and the entry fails as unreadable, also never renamed into place. A
// cabinet rewritten in place (not shrunk) while mapped may change between
// the checksum and the write; whoever can do that could as well write bytes
// with matching checksums, which authenticate nothing, so reading gave no
// more safety.
//
// Signal safety. The handler looks only at the fixed slot table, whose fields
// are lock-free atomics: a slot turns live once its window is mapped and
// recorded, and dead before the window is unmapped. The tool has one thread,
// so a fault arises only while that thread touches a window, never while it
// changes the table. mmap is a plain system call on Linux.
#include "mapped_cabinets.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mappedcabinets {

namespace {

// Large enough that moving it costs nothing next to the copies, small
// enough that a cabinet of any size maps in bounded address space.
constexpr uint64_t kWindow = 16u << 20;

// Readers of one process at a time (each has one data handle open).
constexpr int kSlots = 8;

struct Slot {
    // Read by the signal handler.
    std::atomic<bool> live{false};   // the window below is mapped
    std::atomic<uintptr_t> begin{0}; // the window's first address
    std::atomic<uint64_t> length{0}; // bytes, whole pages
    std::atomic<bool> lost{false};   // a page of a window could not be read
    // The main thread's own.
    int handle = -1;       // -1: the slot is free
    uint64_t fileSize = 0; // at the first view: later bytes are not shown
    uint64_t offset = 0;   // file offset of begin
};

Slot g_slots[kSlots];
struct sigaction g_previous {};
uint64_t g_pageSize = 4096;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free,
              "the signal handler reads the slots");

// Puts errno back as it was when the signal came: the handler's own system
// calls must not change what the interrupted code sees.
class KeptErrno {
public:
    KeptErrno() : saved_(errno) {}
    ~KeptErrno() { errno = saved_; }
    KeptErrno(const KeptErrno &) = delete;
    KeptErrno &operator=(const KeptErrno &) = delete;

private:
    const int saved_;
};

void onBusError(int signal, siginfo_t *info, void *context) {
    const KeptErrno keptErrno;
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    const bool fault = info->si_code > 0;
    for (Slot &slot : g_slots) {
        if (!fault || !slot.live.load()) continue;
        const uintptr_t begin = slot.begin.load();
        if (address < begin || address - begin >= slot.length.load()) continue;
        void *page = reinterpret_cast<void *>(address & ~uintptr_t(g_pageSize - 1));
        if (::mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
            MAP_FAILED)
            break;
        slot.lost.store(true);
        return;
    }
    // Not ours: a handler that was there before takes it. A signal sent to
    // an ignoring process is dropped, and our handler stays for later faults
    // in the windows. Otherwise the disposition is put back, and the fault
    // recurs (or the signal is raised again) under it.
    if (g_previous.sa_flags & SA_SIGINFO) return g_previous.sa_sigaction(signal, info, context);
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN)
        return g_previous.sa_handler(signal);
    if (!fault && g_previous.sa_handler == SIG_IGN) return;
    ::sigaction(SIGBUS, &g_previous, nullptr);
    if (!fault) ::raise(SIGBUS);
}

bool handlerInstalled() {
    static const bool installed = [] {
        g_pageSize = uint64_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &g_previous) == 0;
    }();
    return installed;
}

// The slot of a viewed handle (of a free slot for -1).
Slot *slotOf(int handle) {
    for (Slot &slot : g_slots)
        if (slot.handle == handle) return &slot;
    return nullptr;
}

// A slot for a regular, non-empty file; nullptr when it cannot be viewed.
Slot *startViewing(int handle) {
    struct stat st {};
    if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || !handlerInstalled())
        return nullptr;
    Slot *slot = slotOf(-1);
    if (!slot) return nullptr;
    slot->handle = handle;
    slot->fileSize = uint64_t(st.st_size);
    slot->lost.store(false);
    return slot;
}

void unmapWindow(Slot &slot) {
    if (!slot.live.load()) return;
    slot.live.store(false);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ::munmap(reinterpret_cast<void *>(slot.begin.load()), slot.length.load());
}

// Maps the window that holds count bytes from offset (within the file).
bool mapWindow(Slot &slot, uint64_t offset, uint32_t count) {
    unmapWindow(slot);
    const uint64_t start = offset & ~(g_pageSize - 1);
    const uint64_t length =
        std::min(std::max(kWindow, offset - start + count), slot.fileSize - start);
    void *begin =
        ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, slot.handle, off_t(start));
    if (begin == MAP_FAILED) return false;
    slot.offset = start;
    slot.begin.store(reinterpret_cast<uintptr_t>(begin));
    slot.length.store((length + g_pageSize - 1) & ~(g_pageSize - 1));
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.live.store(true);
    return true;
}

bool windowHolds(const Slot &slot, uint64_t offset, uint32_t count) {
    return slot.live.load() && offset >= slot.offset &&
           offset + count <= std::min(slot.offset + slot.length.load(), slot.fileSize);
}

const uint8_t *view(int handle, uint64_t offset, uint32_t count, uint32_t *available) {
    if (handle < 0) return nullptr;
    Slot *slot = slotOf(handle);
    const bool first = !slot;
    if (first && !(slot = startViewing(handle))) return nullptr;
    if (offset > slot->fileSize || count > slot->fileSize - offset ||
        (!windowHolds(*slot, offset, count) && !mapWindow(*slot, offset, count))) {
        // A handle refused at its first view is read, and never ended: its
        // slot would stay taken, and show the next file given its number.
        if (first) slot->handle = -1;
        return nullptr;
    }
    const uint64_t end = std::min(slot->offset + slot->length.load(), slot->fileSize);
    *available = uint32_t(std::min<uint64_t>(end - offset, UINT32_MAX));
    return reinterpret_cast<const uint8_t *>(slot->begin.load()) + (offset - slot->offset);
}

int intact(int handle) {
    const Slot *slot = handle < 0 ? nullptr : slotOf(handle);
    return slot && !slot->lost.load();
}

void end(int handle) {
    Slot *slot = handle < 0 ? nullptr : slotOf(handle);
    if (!slot) return;
    unmapWindow(*slot);
    slot->handle = -1;
}

constexpr CabViewCallbacks kCallbacks{view, intact, end};

} // namespace

const CabViewCallbacks *callbacks() {
    return &kCallbacks;
}

} // namespace mappedcabinets
