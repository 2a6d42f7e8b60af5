/*
 * Holds the game being shown: the record (start board, moves, comments, times, evaluations), the
 * live board at the current ply, and one position record per ply. The Init functions reset the
 * per-game fields and set a start board, and SetStart then rebuilds the history. AddMove appends
 * at the current ply and drops any later moves. Loading reads into a fresh record, and Adopt swaps
 * it in only when the read succeeds. Writing works on a copy made by RecordForWriting, cut at the
 * last ply and with names, dates and winner filled in.
 */
#include "app/marovandoc.h"

#include <algorithm>
#include <utility>

#include "app/usiposition.h"
#include "board/handicap.h"
#include "board/positiontext.h"
#include "board/progress.h"
#include "board/sfen.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "records/csa.h"
#include "records/ki2.h"
#include "records/kif.h"
#include "records/recordcommon.h"
#include "records/recordfile.h"

namespace marovan {

namespace {

constexpr const char* kLoadFailed = "読み込みに失敗しました。ファイル内容に問題があります。";

// The start position of an even game or handicap 1..11.
bool SetStartPosition(CBoard& board, int startIdx) {
    // Start 11 is built from its handicap diagram, while 0 to 10 go through SetHandicap; both
    // report success as nonzero.
    if (startIdx == 11) return BoardInit(board, GetHandicapDiagram(11)) != 0;
    return SetHandicap(board, startIdx) != 0;
}

std::unique_ptr<CGameRecord> CopyRecord(const CGameRecord& rec) { return std::make_unique<CGameRecord>(rec); }

}  // namespace

// Formats the local time as year/month/day, then the weekday as one character from the table
// indexed by tm_wday, then hours:minutes:seconds.
std::string RecordDate(std::time_t t) {
    static const char* const kWeekday[7] = {"日", "月", "火", "水", "木", "金", "土"};
    std::tm tm{};
    localtime_r(&t, &tm);
    return Format("%d/%02d/%02d(%s) %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  kWeekday[tm.tm_wday % 7], tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The history has one slot per ply from 0 to kRecordCapacity, which is why it holds one extra
// entry. Both dates start at the time of construction.
CMarovanDoc::CMarovanDoc()
    : m_pRec(NewGameRecord()), m_pBoard(std::make_unique<CBoard>()), m_History(kRecordCapacity + 1) {
    m_StartDate = m_EndDate = RecordDate(std::time(nullptr));
    Init(0);
    m_nState = GameState::NoGame;
}

CMarovanDoc::~CMarovanDoc() = default;

// Clears what belongs to one game but leaves the moves alone. The board is flipped only when side
// 1 is human and side 0 is an engine or a serial player.
void CMarovanDoc::ResetGameFields() {
    m_nNetworkState = 0;
    m_nState = GameState::NoGame;
    m_bFlipped = m_Cond.m_nPlayer[1] == PlayerKind::Human &&
                 (m_Cond.m_nPlayer[0] == PlayerKind::Engine || m_Cond.m_nPlayer[0] == PlayerKind::Serial);
    m_PredictSST = CSST::Invalid();
    m_nPredictCount = m_nPredictHits = 0;
    m_nWinner = kNoWinner;
    m_FilePath.clear();
}

// With keepMoves, the moves up to the current ply become the record, and the comments, times and
// evaluations after that ply are cleared. Without it, the whole record and both clocks are cleared
// and the document counts as unmodified.
void CMarovanDoc::ResetForNewRecord(bool keepMoves) {
    ResetGameFields();
    if (keepMoves) {
        m_pRec->m_Moves.m_nSize = m_nCurrentPly;
        for (int i = m_nCurrentPly + 1; i <= kRecordCapacity; ++i) {
            m_pRec->m_Comments[i].clear();
            m_pRec->m_nTimes[i] = m_pRec->m_nEvals[i] = 0;
        }
        m_nLastPly = m_nCurrentPly;
        return;
    }
    m_pRec->ClearMoves();
    m_bModified = false;
    m_nCurrentPly = m_nLastPly = 0;
    m_nClock[0] = m_nClock[1] = 0;
}

// Start -1 keeps the present start and the moves up to the current ply. Starts 0 to 11 build a
// fresh board first, so a setup that fails returns false before anything is reset.
bool CMarovanDoc::Init(int startIdx) {
    if (startIdx < -1 || startIdx > 11) {
        OutputError("エラー ::: CMarovanDoc::Init  nStartIdxが不正\r\n");
        return false;
    }
    if (startIdx == -1) {
        ResetForNewRecord(true);
        return true;
    }
    auto board = std::make_unique<CBoard>();
    if (!SetStartPosition(*board, startIdx)) return false;
    ResetForNewRecord(false);
    SetStart(*board, startIdx);
    return true;
}

void CMarovanDoc::SetStart(const CBoard& board, int startIdx) {
    m_pRec->m_StartBoard = board;
    m_pRec->m_nStartIdx = startIdx;
    *m_pBoard = board;
    RebuildHistory();
}

// Only a handicap number above 0 is kept as the start index; any other board gets the record
// builder's index for other positions. The flag on the board is cleared before it becomes the
// start.
void CMarovanDoc::StartFromPosition(CBoard& board) {
    ResetForNewRecord(false);
    const int handicap = GetHandicapNumber(board);
    board.m_bHirateStart = 0;
    SetStart(board, handicap > 0 ? handicap : records::CRecordBuilder::OtherPositionIndex(board));
}

// The board is built separately, so a text that does not read leaves the document untouched; the
// rejected text is echoed after the error.
bool CMarovanDoc::InitDiagram(std::string_view text) {
    auto board = std::make_unique<CBoard>();
    if (!BoardInit(*board, text)) {
        OutputError("CMarovanDoc::Init : 盤面文字列が不正\r\n");
        Output(text);
        return false;
    }
    StartFromPosition(*board);
    return true;
}

bool CMarovanDoc::InitUsiPosition(std::string_view text) {
    const auto pos = ReadUsiPosition(text);
    if (!pos) return false;
    // A position with kRecordCapacity moves or more is refused before anything changes.
    if (static_cast<int>(pos->m_Moves.size()) >= kRecordCapacity) {
        OutputError(Format("%d手までしか対応していません。\r\n", kRecordCapacity));
        return false;
    }
    // An even start at ply 0 goes through Init(0), so the record gets start index 0 rather than an
    // other-position index.
    if (pos->m_pStart->m_bHirateStart != 0 && pos->m_pStart->m_nTesuu == 0) {
        Init(0);
    } else {
        StartFromPosition(*pos->m_pStart);
    }
    // Each move is read against the live board, played and committed, then appended; AddMove takes
    // its history entry from the board after the move.
    for (const std::string& usi : pos->m_Moves) {
        CSST m;
        ReadUsiMove(*m_pBoard, usi, m);
        m_pBoard->Move(m);
        m_pBoard->CommitMoves();
        AddMove(m, "", 0, 0);
    }
    m_bModified = false;  // read, like a pasted record: nothing of the user's to lose yet
    return true;
}

bool CMarovanDoc::InitCSA(std::string_view text) {
    auto board = std::make_unique<CBoard>();
    if (!ReadCSABoard(*board, text)) {
        OutputError("CMarovanDoc::InitCSA : 盤面文字列が不正\r\n");
        Output(text);
        return false;
    }
    StartFromPosition(*board);
    return true;
}

// Setting the size to the current ply first drops any later moves. Slot n (moves count from 1)
// receives the new move's comment, evaluation, cumulative time and history entry. The next comment
// slot is cleared. The move must already be played on the live board, since the history entry is
// read from it. Returns false when the record is full.
bool CMarovanDoc::AddMove(const CSST& move, const std::string& comment, int eval, int cumulativeSeconds) {
    CSSTBase& moves = m_pRec->m_Moves;
    moves.m_nSize = m_nCurrentPly;
    if (moves.Size() >= kRecordCapacity) return false;
    moves.Add(move);
    const int n = moves.Size();
    m_pRec->m_Comments[n] = comment;
    if (n < kRecordCapacity) m_pRec->m_Comments[n + 1].clear();
    m_pRec->m_nEvals[n] = eval;
    m_pRec->m_nTimes[n] = cumulativeSeconds;
    m_History[n] = m_pBoard->PositionRecord();
    m_bModified = true;
    m_nCurrentPly = m_nLastPly = n;
    return true;
}

// Replays from the start board rather than undoing moves. Each side's clock takes the cumulative
// time of its last replayed move, chosen by the mover's low bit. Replay stops at an invalid or
// game-end move. A ply outside 0 to m_nLastPly is ignored.
void CMarovanDoc::GoToPly(int n) {
    if (n < 0 || n > m_nLastPly) return;
    m_nCurrentPly = n;
    *m_pBoard = m_pRec->m_StartBoard;
    m_nClock[0] = m_nClock[1] = 0;
    for (int i = 1; i <= n && i <= MoveCount(); ++i) {
        const CSST& m = m_pRec->m_Moves[i - 1];
        if (!m.IsValid() || IsGameEndStatus(m.m_nStatus)) break;
        m_nClock[m.m_nSrcOwner & 1] = m_pRec->m_nTimes[i];
        m_pBoard->Move(m);
        m_pBoard->CommitMoves();
    }
    CalcProgress(*m_pBoard);
}

// Any kind not listed, including the human, waits for a pick.
GameState CMarovanDoc::StateForSide(int side) const {
    switch (m_Cond.m_nPlayer[side & 1]) {
        case PlayerKind::Engine:
            return GameState::EngineThinking;
        case PlayerKind::Serial:
            return GameState::WaitSerial;
        case PlayerKind::TcpServer:
        case PlayerKind::TcpClient:
            return GameState::WaitNetwork;
        case PlayerKind::Library:
            return GameState::LibraryThinking;
        default:
            return GameState::WaitPick;
    }
}

// The last ply moves back to the current one; with truncate, the stored moves are cut there too
// but never grown.
void CMarovanDoc::SetStateForSideToMove(bool truncate) {
    m_nState = StateForSide(m_pBoard->m_nSide);
    m_nLastPly = m_nCurrentPly;
    if (truncate) m_pRec->m_Moves.m_nSize = std::min(m_pRec->m_Moves.Size(), m_nCurrentPly);
}

void CMarovanDoc::SwapSides() {
    std::swap(m_Cond.m_nPlayer[0], m_Cond.m_nPlayer[1]);
    std::swap(m_Cond.m_Name[0], m_Cond.m_Name[1]);
    std::swap(m_Cond.m_nLevel[0], m_Cond.m_nLevel[1]);
    std::swap(m_Cond.m_nComPort[0], m_Cond.m_nComPort[1]);
}

// A name set in the conditions wins. Otherwise the name comes from the player kind, and an
// engine's name carries its level, e.g. level 3 gives Marovan_LV3_Ver and then kVersion.
// DetectPlayersFromNames reads that form back.
std::string CMarovanDoc::PlayerName(int side) const {
    side &= 1;
    if (!m_Cond.m_Name[side].empty()) return m_Cond.m_Name[side];
    switch (m_Cond.m_nPlayer[side]) {
        case PlayerKind::Human:
            return "あなた";
        case PlayerKind::Engine:
            return Format("Marovan_LV%d_Ver%s", m_Cond.m_nLevel[side], kVersion);
        case PlayerKind::Serial:
            return Format("COM%d", m_Cond.m_nComPort[side]);
        case PlayerKind::TcpServer:
            return "TCP SERVER";
        case PlayerKind::TcpClient:
            return "TCP CLIENT";
        case PlayerKind::Library:
            return "SIKOU_DLL";
        default:
            return "---";
    }
}

// Network players get a prefix, e.g. TCP_S/ before a server player's name.
std::string CMarovanDoc::RecordName(int side) const {
    const PlayerKind k = m_Cond.m_nPlayer[side & 1];
    const char* prefix = k == PlayerKind::TcpServer ? "TCP_S/" : k == PlayerKind::TcpClient ? "TCP_C/" : "";
    return prefix + PlayerName(side);
}

// Works on a copy, so the shown record keeps any moves past m_nLastPly. Side 0 is written as 先手. A
// winner of 0 or 1 maps to the record's winners, and anything else maps to none.
std::unique_ptr<CGameRecord> CMarovanDoc::RecordForWriting() const {
    auto rec = CopyRecord(*m_pRec);
    rec->m_Moves.m_nSize = std::min(rec->m_Moves.Size(), m_nLastPly);
    rec->m_SenteName = RecordName(0);
    rec->m_GoteName = RecordName(1);
    rec->m_StartDate = m_StartDate;
    rec->m_EndDate = m_EndDate;
    rec->m_nWinner = m_nWinner == 0 ? kWinnerSente : m_nWinner == 1 ? kWinnerGote : kWinnerNone;
    return rec;
}

// Kif and Web both leave the switch and are written as KIF.
std::string CMarovanDoc::RecordText(RecordKind kind) const {
    const auto rec = RecordForWriting();
    switch (kind) {
        case RecordKind::Ki2:
            return WriteKi2(*rec, true);
        case RecordKind::Ki2NoComments:
            return WriteKi2(*rec, false);
        case RecordKind::Csa:
            return WriteCsa(*rec);
        case RecordKind::Kif:
        case RecordKind::Web:
            break;
    }
    return WriteKif(*rec);
}

// Ki2 with and without comments is read the same way. A failed read stores the load failure
// message.
bool CMarovanDoc::Load(std::string_view text, RecordKind kind) {
    // Read into a record of its own: a text that does not read leaves the game shown as it was.
    auto rec = NewGameRecord();
    bool ok = false;
    switch (kind) {
        case RecordKind::Kif:
            ok = ReadKif(text, *rec);
            break;
        case RecordKind::Ki2:
        case RecordKind::Ki2NoComments:
            ok = ReadKi2(text, *rec);
            break;
        case RecordKind::Csa:
            ok = ReadCsa(text, *rec);
            break;
        case RecordKind::Web:
            ok = ReadWebRecord(text, *rec);
            break;
    }
    if (!ok) {
        m_LastError = kLoadFailed;
        return false;
    }
    Adopt(std::move(rec));
    return true;
}

// Surrounding double quotes are stripped first. The extension must name a known record kind, and
// read errors land in m_LastError. The path is stored only after Adopt, which clears it.
bool CMarovanDoc::ReadFile(std::string path) {
    if (!path.empty() && path.front() == '"') path.erase(0, 1);
    if (!path.empty() && path.back() == '"') path.pop_back();
    Output(Format("棋譜ファイルを読み込みます:[%s]\r\n", path.c_str()));
    m_LastError.clear();
    if (!RecordKindFromPath(path)) {
        Output(Format("不明な拡張子:[%s]\r\n", path.c_str()));
        return false;
    }
    auto rec = NewGameRecord();
    if (!ReadRecordFile(path, *rec, &m_LastError)) return false;
    Adopt(std::move(rec));
    Output("棋譜ファイルの読み込み成功\r\n");
    m_FilePath = path;
    return true;
}

// The players are set before ResetGameFields, because it reads them to decide the flip: human 先手
// against an engine is shown unflipped. The view starts at ply 0 with every move reachable up to
// m_nLastPly.
void CMarovanDoc::Adopt(std::unique_ptr<CGameRecord> rec) {
    if (!rec->m_Event.empty()) Output("棋戦:" + rec->m_Event + "\r\n");
    m_Cond.m_nPlayer[0] = PlayerKind::Human;
    m_Cond.m_nPlayer[1] = PlayerKind::Engine;
    m_Cond.m_Name[0] = rec->m_SenteName;
    m_Cond.m_Name[1] = rec->m_GoteName;
    m_pRec = std::move(rec);
    m_bModified = false;
    ResetGameFields();
    m_nCurrentPly = 0;
    m_nLastPly = MoveCount();
    m_StartDate = m_pRec->m_StartDate;
    m_EndDate = m_pRec->m_EndDate;
    *m_pBoard = m_pRec->m_StartBoard;
    m_nClock[0] = m_nClock[1] = 0;
    RebuildHistory();
}

// Entry i is the position after i moves, played on a scratch board so the live board stays put. An
// invalid or game-end move is not played, so its entry repeats the previous position.
void CMarovanDoc::RebuildHistory() {
    auto scratch = std::make_unique<CBoard>(m_pRec->m_StartBoard);
    m_History[0] = scratch->PositionRecord();
    for (int i = 1; i <= MoveCount(); ++i) {
        const CSST& m = m_pRec->m_Moves[i - 1];
        if (m.IsValid() && !IsGameEndStatus(m.m_nStatus)) {
            scratch->Move(m);
            scratch->CommitMoves();
        }
        m_History[i] = scratch->PositionRecord();
    }
}

std::filesystem::path CMarovanDoc::ProposedSaveName(std::time_t now) const {
    if (!m_FilePath.empty()) {
        const auto kind = RecordKindFromPath(m_FilePath);
        if (kind && kind->m_nFormat == RecordFormat::Kif) return m_FilePath;
        std::filesystem::path p = m_FilePath;
        return p.replace_extension(".kif");
    }
    std::tm tm{};
    localtime_r(&now, &tm);
    return Format("Marovan_%d%02d%02d_%02d%02d.kif", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min);
}

// The typed name first gets a record extension. A recognised kind goes through the record writer,
// anything else is written as KIF text, and a failure names the path in `error`.
bool CMarovanDoc::SaveFile(const std::filesystem::path& typed, std::string* error) {
    const std::filesystem::path path = WithRecordExtension(typed);
    const auto rec = RecordForWriting();
    const auto kind = RecordKindFromPath(path);
    const bool ok = kind ? WriteRecordFile(path, *rec, nullptr)
                         : WriteTextFile(path, WriteKif(*rec), false, false, nullptr);
    if (!ok && error) *error = Format("%sが開けません。", path.string().c_str());
    return ok;
}

// Counts the characters the chosen format cannot write, using the same extended path and record
// that SaveFile would use.
int CMarovanDoc::UnwritableCharacters(const std::filesystem::path& path) const {
    return marovan::UnwritableCharacters(WithRecordExtension(path), *RecordForWriting());
}

// Every side starts as human. A name that starts with Marovan_LV followed by digits becomes an
// engine at that level when the level is offered. Digits stop being read once the value passes
// 999, so Marovan_LV12345 reads as 1234.
void CMarovanDoc::DetectPlayersFromNames() {
    constexpr std::string_view kPrefix = "Marovan_LV";
    for (int side = 0; side < 2; ++side) {
        const std::string& name = m_Cond.m_Name[side];
        m_Cond.m_nPlayer[side] = PlayerKind::Human;
        if (name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
        int level = 0;
        size_t i = kPrefix.size();
        for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && level < 1000; ++i)
            level = level * 10 + (name[i] - '0');
        // No digits, or a level that is not offered, leaves the side human.
        if (i == kPrefix.size() || !IsOfferedLevel(level)) continue;
        m_Cond.m_nPlayer[side] = PlayerKind::Engine;
        m_Cond.m_nLevel[side] = level;
    }
}

}  // namespace marovan
