// The game-record readers, on file bytes as they come from a disk: CP932 or UTF-8.
#include <memory>
#include <string>

#include "fuzz/fuzztargets.h"
#include "platform/text.h"
#include "records/kif.h"
#include "records/recordfile.h"

namespace marovan::fuzz {

namespace {

// Reads the text; what was read is written and must read back.
void ReadWriteRead(std::string_view text, RecordFormat format) {
    // Records are large: two for every run, each filled completely by a read that succeeds.
    static const auto rec = NewGameRecord();
    static const auto back = NewGameRecord();
    if (!ReadRecordText(text, format, *rec)) return;
    const std::string written = WriteRecordText(*rec, format);
    Require(ReadRecordText(written, format, *back), "a written record reads back");
}

void FuzzRecord(std::string_view bytes, RecordFormat format) {
    // As a file of the CP932 name (the encoding found from the bytes), and, when the bytes are UTF-8
    // that decodes otherwise, as a file of the UTF-8 name.
    const RecordFileKind kind{format, false};
    std::string text;
    if (DecodeRecordBytes(bytes, kind, text, nullptr)) ReadWriteRead(text, format);
    if (IsValidUtf8(bytes) && text != bytes && DecodeRecordBytes(bytes, {format, true}, text, nullptr))
        ReadWriteRead(text, format);
}

}  // namespace

void FuzzKif(std::string_view bytes) {
    FuzzRecord(bytes, RecordFormat::Kif);
    // Pasted text of the web-service variant goes through the same decoding.
    std::string text;
    if (DecodeRecordBytes(bytes, {RecordFormat::Kif, false}, text, nullptr)) RecogniseWebRecord(text);
}

void FuzzKi2(std::string_view bytes) { FuzzRecord(bytes, RecordFormat::Ki2); }

void FuzzCsa(std::string_view bytes) { FuzzRecord(bytes, RecordFormat::Csa); }

}  // namespace marovan::fuzz
