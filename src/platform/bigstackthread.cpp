#include "platform/bigstackthread.h"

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

CBigStackThread::~CBigStackThread() {
    Join();
}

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
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    const uintptr_t low = reinterpret_cast<uintptr_t>(base);
    const uintptr_t high = low + size;
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // The stack grows downward: everything between the bottom and a little below this frame is free.
    const uintptr_t paintTop = here - kPaintGuard;
    const uintptr_t start = low + 64 * 1024;  // the lowest pages may be a guard area
    if (paintTop <= start) {
        m_Body();
        return;
    }
    Paint(reinterpret_cast<uint8_t*>(start), reinterpret_cast<uint8_t*>(paintTop));
    m_Body();
    const volatile uint8_t* p = reinterpret_cast<const uint8_t*>(start);
    const volatile uint8_t* top = reinterpret_cast<const uint8_t*>(paintTop);
    while (p < top && *p == kPaint) ++p;
    m_nHighWater = static_cast<size_t>(high - reinterpret_cast<uintptr_t>(p));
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

}  // namespace marovan
