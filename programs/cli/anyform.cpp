#include "cli/anyform.h"

#include <cstdint>
#include <cstdio>

#include "cli/args.h"
#include "eval/formchoice.h"
#include "platform/infowindow.h"
#include "platform/output.h"

namespace marovan::cli {

void LoadFormsQuietly(const std::filesystem::path& file, CFormList& forms) {
    COutputCapture capture;
    forms.Load(file);
    for (const OutputRun& run : capture.Runs()) {
        if (run.colour == colour::kDarkRed) std::fputs(WithoutCarriageReturns(run.text).c_str(), stderr);
    }
}

const CForm* AnyForm(const CBoard& board, int side, const CFormList& forms) {
    uint32_t state = 1;
    auto random = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7fff);
    };
    return ChooseForm(board, side, forms, kAnyForm, false, random);
}

}  // namespace marovan::cli
