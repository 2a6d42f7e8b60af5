// The user's mimeapps.list, as the KIF association edits it.
#include <string>

#include "app/kifassociation.h"
#include "fuzz/fuzztargets.h"

namespace marovan::fuzz {

void FuzzMimeapps(std::string_view bytes) {
    const std::string once = WithDefaultApplication(std::string(bytes), kKifMimeType, kDesktopEntryName);
    Require(once.find("application/x-kif=marovan.desktop\n") != std::string::npos, "the default is set");
    Require(WithDefaultApplication(once, kKifMimeType, kDesktopEntryName) == once,
            "setting the default again changes nothing");
}

}  // namespace marovan::fuzz
