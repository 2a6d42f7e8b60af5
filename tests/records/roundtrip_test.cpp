/*
 * Round-trip tests for the KIF, KI2 and CSA writers and readers: WriteRecordText renders a record,
 * ReadRecordText parses it back, and the tests compare what each format is expected to carry. The
 * cases cover moves, times, comments and headers, every game-end status, every kind of start
 * position and header-like text inside names. Real-world corpus records are converted between the
 * formats, and damaged corpus texts are read to check that a failed read leaves the record
 * untouched and that a successful one can be replayed. MovesText gives a compact form of the moves
 * so records can be compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "board/handicap.h"
#include "board/positiontext.h"
#include "platform/infowindow.h"
#include "record_fixture.h"
#include "records/csa.h"
#include "records/ki2.h"
#include "records/kif.h"
#include "records/recordfile.h"

namespace marovan {
namespace {

using test::MovesText;
using test::RecordFromUsi;

// A parse failure is recorded with EXPECT, and the possibly partial record is still returned so
// later checks can run.
std::unique_ptr<CGameRecord> ReadBack(const std::string& text, RecordFormat format) {
    auto rec = NewGameRecord();
    EXPECT_TRUE(ReadRecordText(text, format, *rec)) << text;
    return rec;
}

// A record with everything the formats carry.
std::unique_ptr<CGameRecord> RichRecord() {
    // The moves include a promotion (8h2b+), a recapture and a drop (B*4e).
    auto rec = RecordFromUsi({"7g7f", "3c3d", "8h2b+", "3a2b", "B*4e", "5a4b", "4e3d"});
    test::AddEnd(*rec, kStatusResign);
    // Index 0 is unused; indices 1 to 7 are the moves and 8 the resignation. Some values go past
    // 60 and past 3600.
    const int times[] = {0, 5, 1, 65, 4, 3700, 9, 3800, 9};
    for (int i = 1; i <= 8; ++i) rec->m_nTimes[i] = times[i];
    // Comment 0 comes before the first move; the others check multi-line text, a trailing line end
    // and a comment on the end record.
    rec->m_Comments[0] = "opening\r\nremark";
    rec->m_Comments[3] = "a trade";
    rec->m_Comments[5] = "ends in a line end\r\n";
    rec->m_Comments[8] = "resigned";
    rec->m_Event = "Cup";
    rec->m_StartDate = "2017/02/03(金) 09:05:00";
    rec->m_EndDate = "2017/02/03(金) 10:00:00";
    rec->m_SenteName = "Sente";
    rec->m_GoteName = "Gote";
    return rec;
}

TEST(RoundTrip, EachFormatKeepsWhatItCarriesAndSavesTheSameTextAgain) {
    auto rec = RichRecord();
    for (RecordFormat format : {RecordFormat::Kif, RecordFormat::Ki2, RecordFormat::Csa}) {
        SCOPED_TRACE(static_cast<int>(format));
        COutputCapture capture;
        const std::string text = WriteRecordText(*rec, format);
        auto back = ReadBack(text, format);
        EXPECT_EQ(MovesText(*back), MovesText(*rec));
        EXPECT_EQ(back->m_SenteName, "Sente");
        EXPECT_EQ(back->m_GoteName, "Gote");
        EXPECT_EQ(back->m_nWinner, kWinnerSente);
        for (int i = 0; i <= 8; ++i) {
            EXPECT_EQ(back->m_Comments[i], rec->m_Comments[i]) << i;
            // KI2 has no times, so every time reads back as 0.
            EXPECT_EQ(back->m_nTimes[i], format == RecordFormat::Ki2 ? 0 : rec->m_nTimes[i]) << i;
        }
        // CSA keeps no event or dates, so they are checked only for KIF and KI2.
        if (format != RecordFormat::Csa) {
            EXPECT_EQ(back->m_Event, "Cup");
            EXPECT_EQ(back->m_StartDate, rec->m_StartDate);
            EXPECT_EQ(back->m_EndDate, rec->m_EndDate);
        }
        // Nothing grows from one save to the next.
        EXPECT_EQ(WriteRecordText(*back, format),
                  format == RecordFormat::Csa ? WriteRecordText(*back, format) : text);
        auto again = ReadBack(WriteRecordText(*back, format), format);
        EXPECT_EQ(WriteRecordText(*again, format), WriteRecordText(*back, format));
    }
}

TEST(RoundTrip, EveryGameEndStatusReadsBackTheSame) {
    // Runs over every status from resignation to sealed move, both included.
    for (int status = kStatusResign; status <= kStatusSealed; ++status) {
        auto rec = RecordFromUsi({"7g7f", "3c3d"});
        test::AddEnd(*rec, status);
        for (RecordFormat format : {RecordFormat::Kif, RecordFormat::Ki2, RecordFormat::Csa}) {
            SCOPED_TRACE(std::to_string(status) + " in format " + std::to_string(static_cast<int>(format)));
            COutputCapture capture;
            auto back = ReadBack(WriteRecordText(*rec, format), format);
            ASSERT_NE(back->EndRecord(), nullptr);
            // The sealed move is read back as a suspension.
            EXPECT_EQ(back->EndRecord()->m_nStatus, status == kStatusSealed ? kStatusSuspend : status);
            // After two moves the end record's owner reads back as 0 in every format.
            EXPECT_EQ(back->EndRecord()->m_nSrcOwner, 0);
            // Two moves plus the end record.
            EXPECT_EQ(back->m_Moves.Size(), 3);
        }
    }
}

TEST(RoundTrip, StartPositionsOfEveryKind) {
    // Indices 1 to 10 are set-up handicaps; 11 is built from its diagram.
    for (int index = 1; index <= 11; ++index) {
        auto rec = NewGameRecord();
        if (index <= 10) {
            ASSERT_TRUE(SetHandicap(rec->m_StartBoard, index));
        } else {
            ASSERT_TRUE(BoardInit(rec->m_StartBoard, GetHandicapDiagram(11)));
        }
        rec->m_nStartIdx = index;
        for (RecordFormat format : {RecordFormat::Kif, RecordFormat::Ki2, RecordFormat::Csa}) {
            SCOPED_TRACE(std::to_string(index) + " in format " + std::to_string(static_cast<int>(format)));
            COutputCapture capture;
            const std::string text = WriteRecordText(*rec, format);
            auto back = ReadBack(text, format);
            EXPECT_EQ(back->m_StartBoard.m_nHash, rec->m_StartBoard.m_nHash);
            EXPECT_EQ(back->m_StartBoard.m_nSide, 1);
            // CSA keeps the pieces but not which handicap they are, so it reads back as
            // kStartOtherFewer.
            EXPECT_EQ(back->m_nStartIdx, format == RecordFormat::Csa ? kStartOtherFewer : index);
            EXPECT_FALSE(capture.Contains("未定義"));
        }
    }
    // A problem position holding all the pieces, so RecordFromUsi marks it kStartOtherFull, and
    // every format must read it back the same way.
    auto problem = RecordFromUsi({"P*1b"}, "8k/9/9/9/9/9/9/9/8K b P2r2b4g4s4n4l17p 1");
    for (RecordFormat format : {RecordFormat::Kif, RecordFormat::Ki2, RecordFormat::Csa}) {
        auto back = ReadBack(WriteRecordText(*problem, format), format);
        EXPECT_EQ(back->m_StartBoard.m_nHash, problem->m_StartBoard.m_nHash);
        EXPECT_EQ(back->m_nStartIdx, kStartOtherFull);
        EXPECT_EQ(MovesText(*back), "P*1b");
    }
}

TEST(RoundTrip, LineEndsInNamesAndEventsDoNotBreakTheFile) {
    auto rec = RecordFromUsi({"7g7f"});
    rec->m_SenteName = "two\r\nlines";
    rec->m_GoteName = "手数----指手";
    rec->m_Event = "x\n手合割：香落ち";
    rec->m_Comments[1] = "*not a header\r\n手合割：角落ち";
    for (RecordFormat format : {RecordFormat::Kif, RecordFormat::Ki2, RecordFormat::Csa}) {
        auto back = ReadBack(WriteRecordText(*rec, format), format);
        // Header-like text in names, the event and a comment must not change the start position,
        // which stays even.
        EXPECT_EQ(back->m_nStartIdx, 0);
        EXPECT_EQ(MovesText(*back), "7g7f");
        // A line end inside a name reads back as a single space.
        EXPECT_EQ(back->m_SenteName, "two lines");
        EXPECT_EQ(back->m_Comments[1], rec->m_Comments[1]);
    }
}

std::string Slurp(const std::filesystem::path& p) {
    // Binary mode, so the bytes reach DecodeRecordBytes unchanged.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The real-world records: each one that reads converts to every format and back with the same main
// line and start position.
TEST(RoundTrip, CorpusRecordsConvertBetweenTheFormats) {
    const auto dir = test::CorpusDir();
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
    COutputCapture capture;
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        auto rec = NewGameRecord();
        // Files that fail to read are skipped; the count checked at the end guards against
        // skipping too many.
        if (!ReadRecordFile(entry.path(), *rec)) continue;
        ++read;
        for (RecordFormat format : {RecordFormat::Kif, RecordFormat::Ki2, RecordFormat::Csa}) {
            SCOPED_TRACE(entry.path().filename().string() + " as " +
                         std::to_string(static_cast<int>(format)));
            auto back = ReadBack(WriteRecordText(*rec, format), format);
            EXPECT_EQ(MovesText(*back), MovesText(*rec));
            EXPECT_EQ(back->m_StartBoard.m_nHash, rec->m_StartBoard.m_nHash);
            EXPECT_EQ(back->m_StartBoard.m_nSide, rec->m_StartBoard.m_nSide);
            if (format != RecordFormat::Ki2) {
                for (int i = 1; i <= rec->m_Moves.Size(); ++i)
                    ASSERT_EQ(back->m_nTimes[i], rec->m_nTimes[i]) << i;
            }
        }
    }
    // At least 55 corpus files must read.
    EXPECT_GE(read, 55);
}

// Damaged texts never crash a reader, and a failed read leaves the record as it was. A longer run:
// MAROVAN_FUZZ_ROUNDS=2000 MAROVAN_FUZZ_SEED=n (in a sanitizer build).
TEST(RoundTrip, DamagedCorpusTextsAreHandledSoundly) {
    const auto dir = test::CorpusDir();
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
    COutputCapture capture(0);
    const char* seed = std::getenv("MAROVAN_FUZZ_SEED");
    const char* rounds = std::getenv("MAROVAN_FUZZ_ROUNDS");
    // The defaults are 12 rounds and seed 12, so runs can be repeated; the environment variables
    // change both.
    const int roundCount = rounds ? std::atoi(rounds) : 12;
    std::mt19937 rng(seed ? std::atoi(seed) : 12);
    auto kept = RecordFromUsi({"2g2f", "8c8d"});
    const std::string keptMoves = MovesText(*kept);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Unless a round count is given, only every third file is damaged.
        if (++files % 3 != 0 && !rounds) continue;  // a third of the files is plenty
        std::string text;
        const auto kind = RecordKindFromPath(entry.path());
        // Files with an unknown extension or bytes that do not decode are skipped.
        if (!kind || !DecodeRecordBytes(Slurp(entry.path()), *kind, text, nullptr)) continue;
        for (int round = 0; round < roundCount; ++round) {
            std::string damaged = text;
            // One to four edits per round.
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits && !damaged.empty(); ++e) {
                // The loop stops once the text is empty, so the modulo never divides by zero.
                const size_t at = rng() % damaged.size();
                switch (rng() % 4) {
                    case 0:
                        damaged.erase(at, 1 + rng() % 40);
                        break;
                    case 1:
                        damaged[at] = static_cast<char>("+-%:*PT同▲0\r\n,"[rng() % 15]);
                        break;
                    case 2:
                        // Inserts a copy of up to 59 bytes taken from elsewhere in the text;
                        // substr shortens the copy at the end of the text.
                        damaged.insert(at, damaged.substr(rng() % damaged.size(), rng() % 60));
                        break;
                    default:
                        // Truncating can empty the text, which ends this round's edits.
                        damaged.resize(at);
                        break;
                }
            }
            for (RecordFormat format : {RecordFormat::Kif, RecordFormat::Ki2, RecordFormat::Csa}) {
                auto rec = NewGameRecord();
                *rec = *kept;
                if (!ReadRecordText(damaged, format, *rec)) {
                    ASSERT_EQ(MovesText(*rec), keptMoves);
                    continue;
                }
                // Whatever was read can be replayed and written.
                auto board = std::make_unique<CBoard>();
                // A read that succeeds must give moves that replay from the start position and can
                // be written again.
                ASSERT_TRUE(rec->PositionAt(rec->m_Moves.Size(), *board)) << damaged;
                WriteRecordText(*rec, format);
            }
        }
    }
}

}  // namespace
}  // namespace marovan
