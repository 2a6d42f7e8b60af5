#include "platform/bigstackthread.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

constexpr uint8_t kPaint = 0xA5;
// Left unpainted below the frame that paints: the painting loop's own frame and the calls it makes.
constexpr size_t kPaintGuard = 16 * 1024;

// Paints [low, high) from a frame of its own, so that nothing live lies in the painted range.
[[gnu::noinline]] void Paint(uint8_t* low, uint8_t* high) {
    for (volatile uint8_t* p = low; p < high; ++p) *p = kPaint;
}

}  // namespace

CBigStackThread::~CBigStackThread() { Join(); }

void* CBigStackThread::Entry(void* self) {
    auto* t = static_cast<CBigStackThread*>(self);
    if (t->m_bMeasure) {
        t->RunMeasured();
    } else {
        t->m_Body();
    }
    return nullptr;
}

void CBigStackThread::RunMeasured() {
    pthread_attr_t attr;
    void* base = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) {
        m_Body();
        return;
    }
    const bool known = pthread_attr_getstack(&attr, &base, &size) == 0 && base != nullptr && size > 0;
    pthread_attr_destroy(&attr);
    if (!known) {
        m_Body();
        return;
    }
    // Pointers into the stack are made from the stack's own base, never from bare numbers, so that
    // the compiler sees them as pointers into one object.
    uint8_t* const low = static_cast<uint8_t*>(base);
    uint8_t* const high = low + size;
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const uintptr_t lowAddress = reinterpret_cast<uintptr_t>(low);
    // The stack grows downward: everything between the bottom and a little below this frame is free.
    constexpr size_t kGuardArea = 64 * 1024;  // the lowest pages may be a guard area
    if (here < lowAddress + kGuardArea + kPaintGuard || here >= lowAddress + size) {
        m_Body();
        return;
    }
    uint8_t* const start = low + kGuardArea;
    uint8_t* const paintTop = low + (here - kPaintGuard - lowAddress);
    Paint(start, paintTop);
    m_Body();
    const volatile uint8_t* p = start;
    while (p < paintTop && *p == kPaint) ++p;
    m_nHighWater = static_cast<size_t>(high - const_cast<const uint8_t*>(p));
}

bool CBigStackThread::Start(std::function<void()> body, size_t stackBytes, bool measure) {
    if (m_bStarted) Join();
    m_Body = std::move(body);
    m_bMeasure = measure;
    m_nHighWater = 0;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        OutputError("スレッド属性の初期化に失敗\r\n");
        return false;
    }
    int rc = pthread_attr_setstacksize(&attr, stackBytes);
    if (rc == 0) rc = pthread_create(&m_Thread, &attr, &CBigStackThread::Entry, this);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        OutputError(
            Format("スレッドを作成できない (スタック:%zuB エラー:%s)\r\n", stackBytes, std::strerror(rc)));
        return false;
    }
    m_bStarted = true;
    return true;
}

void CBigStackThread::Join() {
    if (!m_bStarted) return;
    pthread_join(m_Thread, nullptr);
    m_bStarted = false;
}

bool RunWithStack(size_t stackBytes, const std::function<void()>& body, size_t* highWater) {
    CBigStackThread thread;
    if (!thread.Start(body, stackBytes, highWater != nullptr)) return false;
    thread.Join();
    if (highWater != nullptr) *highWater = thread.StackHighWater();
    return true;
}

const std::vector<int>& AllowedProcessors() {
    static const std::vector<int> processors = [] {
        std::vector<int> list;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) {
            for (int i = 0; i < CPU_SETSIZE; ++i) {
                if (CPU_ISSET(i, &set)) list.push_back(i);
            }
        }
        if (list.empty()) list.push_back(0);
        return list;
    }();
    return processors;
}

bool PinCurrentThread(int cpu) {
    if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

void LowerCurrentThreadPriority() {
    // On Linux the nice value belongs to the thread (its kernel task), not to the whole process.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0 && nice < 19) setpriority(PRIO_PROCESS, tid, nice + 1);
}

}  // namespace marovan
