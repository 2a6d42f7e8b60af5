#pragma once
// The desktop's secret store (a keyring), where a remembered network password lives instead of the
// settings file. The desktop program supplies a keyring-backed store; everything below the window
// layer sees only this interface.
#include <map>
#include <string>
#include <string_view>

namespace marovan {

class ISecretStore {
public:
    virtual ~ISecretStore() = default;
    // False when there is no store on this desktop: nothing can be remembered.
    virtual bool IsAvailable() const = 0;
    // The secret kept under `key`; false when there is none or the store cannot be reached.
    virtual bool Read(std::string_view key, std::string& secret) = 0;
    virtual bool Write(std::string_view key, std::string_view secret) = 0;
    // Forgets the secret; true also when there was none.
    virtual bool Remove(std::string_view key) = 0;
};

// For programs and desktops without a keyring: remembers nothing.
class CNoSecretStore final : public ISecretStore {
public:
    bool IsAvailable() const override { return false; }
    bool Read(std::string_view, std::string&) override { return false; }
    bool Write(std::string_view, std::string_view) override { return false; }
    bool Remove(std::string_view) override { return true; }
};

// Keeps secrets for the life of the object; for tests.
class CMemorySecretStore final : public ISecretStore {
public:
    bool IsAvailable() const override { return true; }
    bool Read(std::string_view key, std::string& secret) override {
        auto it = m_Secrets.find(std::string(key));
        if (it == m_Secrets.end()) return false;
        secret = it->second;
        return true;
    }
    bool Write(std::string_view key, std::string_view secret) override {
        m_Secrets[std::string(key)] = std::string(secret);
        return true;
    }
    bool Remove(std::string_view key) override {
        m_Secrets.erase(std::string(key));
        return true;
    }
    const std::map<std::string, std::string>& Secrets() const { return m_Secrets; }

private:
    std::map<std::string, std::string> m_Secrets;
};

}  // namespace marovan
