#pragma once
// The desktop keyring (Secret Service or KWallet through QtKeychain) as the secret store of a
// remembered network password. The keyring answers over D-Bus, which can take long or never answer
// when no keyring service runs; every call therefore runs on a thread of its own and the caller
// waits at most the time-out. A keyring that failed or did not answer is not asked again in this run.
#include <chrono>
#include <memory>
#include <string>

#include "platform/secretstore.h"

class QThread;
class QObject;

namespace marovan {

class CKeyringSecretStore final : public ISecretStore {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{3000};
    static constexpr const char* kService = "Marovan";

    explicit CKeyringSecretStore(std::chrono::milliseconds timeout = kDefaultTimeout);
    ~CKeyringSecretStore() override;
    CKeyringSecretStore(const CKeyringSecretStore&) = delete;
    CKeyringSecretStore& operator=(const CKeyringSecretStore&) = delete;

    bool IsAvailable() const override { return !m_bUnavailable; }
    bool Read(std::string_view key, std::string& secret) override;
    bool Write(std::string_view key, std::string_view secret) override;
    bool Remove(std::string_view key) override;

private:
    enum class Op { Read, Write, Remove };
    bool Run(Op op, std::string_view key, std::string& secret);
    void GiveUp(const std::string& reason);

    std::chrono::milliseconds m_Timeout;
    QThread* m_pThread;
    QObject* m_pContext;  // lives on m_pThread: the jobs are made and finish there
    bool m_bUnavailable = false;
};

}  // namespace marovan
