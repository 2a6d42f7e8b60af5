#pragma once
// A process that holds a network password (from the keyring or a password file) writes no core dump
// and lets no other process of the user read its memory: the password would lie there in the clear.
namespace marovan {

// Core size limit 0 and not dumpable. False when the system refused either.
bool KeepSecretsOutOfCoreDumps();

}  // namespace marovan
