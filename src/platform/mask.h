#pragma once
// Protocol lines are logged and shown in the output window; a password they carry never is.
#include <string>
#include <string_view>

namespace marovan {

inline constexpr std::string_view kMaskedPassword = "*****";

// The line with the password of a login command ("LOGIN name password [x1]") replaced by "*****".
// Any other line comes back unchanged, line end included.
std::string MaskPassword(std::string_view line);

}  // namespace marovan
