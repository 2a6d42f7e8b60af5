/*
 * Keyring calls run as QtKeychain jobs on a private thread. Run posts a lambda to m_pContext with
 * a queued call and then blocks on a condition variable until the job's finished signal fills a
 * fresh CJobState or the time-out passes. The job's error is mapped to a bool. A time-out or an
 * unexpected error sets m_bUnavailable, and every later call then fails without contacting the
 * keyring.
 */
#include "gui/keyringstore.h"

#include <qt6keychain/keychain.h>

#include <QObject>
#include <QThread>
#include <condition_variable>
#include <mutex>

#include "platform/output.h"

namespace marovan {

namespace {

// What the keyring thread hands back; shared, since a late answer may come after the caller left.
struct CJobState {
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    // m_bDone lets the wait tell a real answer from a spurious wake-up, or from a notify that came
    // before the wait began.
    bool m_bDone = false;
    QKeychain::Error m_eError = QKeychain::NoError;
    std::string m_ErrorText;
    std::string m_Secret;
};

// read takes precedence over write; with both false, a delete job is made.
QKeychain::Job* MakeJob(bool read, bool write) {
    const QString service = QString::fromUtf8(CKeyringSecretStore::kService);
    if (read) return new QKeychain::ReadPasswordJob(service);
    if (write) return new QKeychain::WritePasswordJob(service);
    return new QKeychain::DeletePasswordJob(service);
}

}  // namespace

CKeyringSecretStore::CKeyringSecretStore(std::chrono::milliseconds timeout)
    : m_Timeout(timeout), m_pThread(new QThread), m_pContext(new QObject) {
    m_pContext->moveToThread(m_pThread);
    // The context is deleted on its own thread once the thread's event loop ends.
    QObject::connect(m_pThread, &QThread::finished, m_pContext, &QObject::deleteLater);
    m_pThread->start();
}

CKeyringSecretStore::~CKeyringSecretStore() {
    m_pThread->quit();
    // A thread stuck in a keyring call that never returns is left to the end of the process: waiting
    // for it would hang the shutdown, deleting it would abort.
    if (m_pThread->wait(static_cast<unsigned long>(m_Timeout.count()))) delete m_pThread;
}

bool CKeyringSecretStore::Read(std::string_view key, std::string& secret) {
    return Run(Op::Read, key, secret);
}

bool CKeyringSecretStore::Write(std::string_view key, std::string_view secret) {
    std::string text(secret);
    return Run(Op::Write, key, text);
}

bool CKeyringSecretStore::Remove(std::string_view key) {
    std::string unused;
    return Run(Op::Remove, key, unused);
}

bool CKeyringSecretStore::Run(Op op, std::string_view key, std::string& secret) {
    if (m_bUnavailable) return false;
    auto state = std::make_shared<CJobState>();
    // The key and secret become QStrings before posting. After a time-out the job may run after
    // Run has returned, when the viewed characters may be gone.
    const QString keyText = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    const QString secretText = op == Op::Write ? QString::fromStdString(secret) : QString();
    QMetaObject::invokeMethod(
        m_pContext,
        [state, op, keyText, secretText] {
            QKeychain::Job* job = MakeJob(op == Op::Read, op == Op::Write);
            job->setAutoDelete(true);
            job->setInsecureFallback(false);  // never a password in a plain file
            job->setKey(keyText);
            if (op == Op::Write) static_cast<QKeychain::WritePasswordJob*>(job)->setTextData(secretText);
            // finished is connected before start, so no answer is missed.
            QObject::connect(job, &QKeychain::Job::finished, [state, op](QKeychain::Job* done) {
                std::lock_guard lock(state->m_Mutex);
                state->m_eError = done->error();
                state->m_ErrorText = done->errorString().toStdString();
                if (op == Op::Read && done->error() == QKeychain::NoError) {
                    state->m_Secret =
                        static_cast<QKeychain::ReadPasswordJob*>(done)->textData().toStdString();
                }
                state->m_bDone = true;
                state->m_Done.notify_all();
            });
            job->start();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(state->m_Mutex);
    // The predicate also covers a notify that came before the wait began.
    if (!state->m_Done.wait_for(lock, m_Timeout, [&] { return state->m_bDone; })) {
        lock.unlock();
        GiveUp("応答がありません");
        return false;
    }
    switch (state->m_eError) {
        case QKeychain::NoError:
            if (op == Op::Read) secret = state->m_Secret;
            return true;
        case QKeychain::EntryNotFound:
            // Removing an absent entry counts as done. Reading an absent entry fails, but the
            // store does not give up.
            return op == Op::Remove;
        case QKeychain::AccessDeniedByUser:
            return false;  // the user said no this time; ask again next time
        default: {
            // The error text is copied while the lock is still held, then the lock is released
            // before GiveUp.
            const std::string reason = state->m_ErrorText;
            lock.unlock();
            GiveUp(reason);
            return false;
        }
    }
}

void CKeyringSecretStore::GiveUp(const std::string& reason) {
    m_bUnavailable = true;
    OutputError("キーリングを利用できません: " + reason + "\r\n");
}

}  // namespace marovan
