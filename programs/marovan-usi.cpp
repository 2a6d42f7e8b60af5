// marovan-usi: the Marovan engine behind the USI protocol on standard input and output.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "platform/datafolder.h"
#include "platform/infowindow.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/uiqueue.h"
#include "usi/usiengine.h"
#include "usi/usiinput.h"
#include "usi/usisession.h"

int main(int argc, char** argv) {
    using namespace marovan;
    // No window: error lines go to standard error, never into the protocol.
    TheInfoWindow().SetCommandLineMode(true);
    std::string dataOption;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--data") dataOption = argv[i + 1];
    }

    CManualUiQueue queue;
    CUsiEngine engine(queue, DataFolder(dataOption));
    CUsiSession session(engine, [](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });

    std::atomic<bool> quit{false};
    // The reader hands each line to the main loop, which owns the session and the engine.
    std::thread reader([&] {
        std::string line;
        for (UsiLineRead read; (read = ReadUsiLine(std::cin, line)) != UsiLineRead::kEnd;) {
            if (read == UsiLineRead::kTooLong) {
                OutputError(Format("%zuバイトを超える行を読み捨てました\r\n", kMaxUsiLine));
                continue;
            }
            const bool last = line.rfind("quit", 0) == 0;
            queue.post([&session, &quit, line] {
                if (!session.OnLine(line)) quit = true;
            });
            if (last) return;
        }
        queue.post([&quit] { quit = true; });
    });
    while (!quit) {
        queue.waitAndPump(std::chrono::milliseconds(5));
        session.OnTick();
    }
    // The reader may still be blocked on input and holds references to the queue and the session:
    // end the process here rather than destroy them under it (the search was stopped by "quit").
    reader.detach();
    std::fflush(stdout);
    std::_Exit(0);
}
