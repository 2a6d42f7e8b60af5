/*
 * Wraps the external thinking library: LoadLibrary resolves its entry points, InitGame sets up a
 * game from the even start or from a board diagram, and StartThinking packs the game record into
 * the library's two-byte kifu and runs one sikou() call on a big-stack thread. Think converts the
 * answer against a private copy of the position and posts it to the UI queue under the token that
 * m_Request handed out. StopThinking raises the shared stop flag, abandons that token and joins
 * the thread. The adapter's other entry points call it before touching the library, so at most one
 * call into the library runs at a time.
 */
#include "search/sikouadapter.h"

#include <algorithm>

#include "board/legalmoves.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "platform/uiqueue.h"

namespace marovan {

namespace {

// Indexed by piece kind; the promoted table is used when the piece is or becomes promoted, with
// "--" in the slots of kinds that do not promote.
constexpr const char* kNames[8] = {"OU", "HI", "KA", "KI", "GI", "KE", "KY", "FU"};
constexpr const char* kPromotedNames[8] = {"--", "RY", "UM", "--", "NG", "NK", "NY", "TO"};
// Worked example: a pawn drop (kind 7) is code 101 and a rook drop (kind 1) is code 107.
constexpr int kDropBase = 108;              // drop code = 108 - kind
constexpr size_t kThreadStack = 64u << 20;  // the library may search as deep as our own engine
constexpr int kEvalLimit = 30000;           // a mate: the evaluation never says more

std::string SquareText(int sq) { return Format("%d%d", SquareX(sq), SquareY(sq)); }

}  // namespace

// Worked example: the square on file 7, rank 6 becomes 7 + 9 * 5 = 52.
int SikouSquare(int sq) { return SquareX(sq) + 9 * (SquareY(sq) - 1); }

// Inverse of SikouSquare: code 52 gives file (51 % 9) + 1 = 7 and rank 51 / 9 + 1 = 6; 0,
// negatives and 82 upward give -1.
int SikouBoardSquare(int code) {
    if (code < 1 || code > 81) return -1;
    return SquareIndex((code - 1) % 9 + 1, (code - 1) / 9 + 1);
}

// A move that is not ordinary is written as two zero bytes. Otherwise a promotion to code 52 is
// written as 152, and the source is either a square code or a drop code above 100.
std::array<uint8_t, 2> SikouKifuEntry(const CSST& move) {
    if (!move.IsOrdinary()) return {0, 0};
    const int to = SikouSquare(move.m_nAfterPos) + (move.m_bAfterNari ? 100 : 0);
    const int from = move.IsDrop() ? kDropBase - move.m_nSrcKind : SikouSquare(move.m_nSrcPos);
    return {static_cast<uint8_t>(to), static_cast<uint8_t>(from)};
}

CSikouReply ConvertSikouAnswer(CBoard& board, const CSikouAnswer& a) {
    CSikouReply reply;
    // These three return codes carry no move, so m_Text is set to the CSA special word and the
    // evaluation stays 0.
    switch (a.m_nReturn) {
        case kSikouResign:
            reply.m_Text = "%TORYO";
            return reply;
        case kSikouDraw:
            reply.m_Text = "%HIKIWAKE";
            return reply;
        case kSikouDeclare:
            reply.m_Text = "%KACHI";
            return reply;
        default:
            break;
    }
    // The subtraction is done in 64 bits so that no int32 return value can overflow. Worked
    // example: a return of 32701 gives an evaluation of 100, and values beyond ±30000 are clamped.
    const int64_t eval = int64_t{a.m_nReturn} - kSikouEvalOffset;
    reply.m_nEval = static_cast<int>(std::clamp<int64_t>(eval, -kEvalLimit, kEvalLimit));

    const int side = board.m_nSide;
    // Only codes 101 to 107 count as drops. Any other source code must be a board square.
    const bool drop = a.m_nMoto > kDropBase - 8 && a.m_nMoto < kDropBase;
    const int from = drop ? -1 : SikouBoardSquare(a.m_nMoto);
    const int to = SikouBoardSquare(a.m_nSaki);
    // Both squares are range-checked before m_BoardInfo is indexed. Each error leaves m_Text
    // empty.
    if (!drop && from < 0) {
        reply.m_Error = "移動元が範囲外";
        return reply;
    }
    if (to < 0) {
        reply.m_Error = "移動先が範囲外";
        return reply;
    }
    if (a.m_nNaru != 0 && a.m_nNaru != 1) {
        reply.m_Error = "成りの指定が不正";
        return reply;
    }
    CSST move;
    move.m_nSrcOwner = static_cast<uint8_t>(side);
    move.m_nAfterPos = static_cast<uint8_t>(to);
    if (drop) {
        move.m_nSrcPos = kInHand;
        move.m_nSrcKind = static_cast<uint8_t>(kDropBase - a.m_nMoto);
    } else {
        // The source square must hold a piece of the side to move; its kind and promotion come
        // from the board, not from the answer.
        const uint8_t code = board.m_BoardInfo[from];
        if (code == kEmpty || CodeOwner(code) != side) {
            reply.m_Error = "移動元に手番の駒がない";
            return reply;
        }
        move.m_nSrcPos = static_cast<uint8_t>(from);
        move.m_nSrcKind = static_cast<uint8_t>(CodeKind(code));
        move.m_bSrcNari = static_cast<uint8_t>(CodeNari(code));
        // A promotion request on a piece that is already promoted is ignored, so m_bAfterNari is
        // set only for a real promotion.
        move.m_bAfterNari = static_cast<uint8_t>(a.m_nNaru == 1 && !move.m_bSrcNari);
    }
    const bool promoted = move.m_bSrcNari || move.m_bAfterNari;
    // Appended piece by piece: the chained temporaries set off a false -Wrestrict in GCC 12.
    std::string text = side == 0 ? "+" : "-";
    text += drop ? std::string("00") : SquareText(from);
    text += SquareText(to);
    // The name is chosen from the move's own kind. A promoted rook, for example, gives "RY".
    text += (promoted ? kPromotedNames : kNames)[move.m_nSrcKind];
    reply.m_Text = std::move(text);
    // Legality is tested after the text is built, so an illegal answer still carries its move text
    // next to the error.
    if (!IsLegalMove(board, move)) reply.m_Error = "合法手ではない";
    return reply;
}

CSikouAdapter::CSikouAdapter(IUiQueue& queue) : m_Queue(queue), m_pBoard(std::make_unique<CBoard>()) {}

CSikouAdapter::~CSikouAdapter() {
    // Stops any running sikou() call before the library is closed, so no thread is still inside
    // it.
    StopThinking();
    m_Library.Close();
}

bool CSikouAdapter::LoadLibrary(const std::filesystem::path& folder) {
    StopThinking();
    // The pointers are cleared first so that Available() is false unless every required entry
    // point is found again.
    m_pSikouIni = nullptr;
    m_pSikouIniXt0 = nullptr;
    m_pSikou = nullptr;
    m_pSikouEnd = nullptr;
    std::string error = "no program folder";
    if (!folder.is_absolute() || !m_Library.Open(folder / kFileName, error)) {
        Output("sikou.dllが読み込めません → sikou.dllは使用しません\r\n");
        Output("[" + error + "]\r\n");
        return false;
    }
    auto ini = reinterpret_cast<SikouIniFn>(m_Library.Symbol("sikou_ini"));
    auto think = reinterpret_cast<SikouFn>(m_Library.Symbol("sikou"));
    auto end = reinterpret_cast<SikouEndFn>(m_Library.Symbol("sikou_end"));
    // The first entry point that is missing is reported, the library is closed and the stored
    // pointers stay null.
    for (auto [found, name] : {std::pair{ini != nullptr, "sikou_ini"}, std::pair{think != nullptr, "sikou"},
                               std::pair{end != nullptr, "sikou_end"}}) {
        if (found) continue;
        OutputError(Format("【SIKOU.DLL】 関数[%s]がありません → sikou.dllは使用しません\r\n", name));
        m_Library.Close();
        return false;
    }
    m_pSikouIni = ini;
    // sikou_ini_xt0 is optional: a null pointer only blocks games that do not start from the even
    // position.
    m_pSikouIniXt0 = reinterpret_cast<SikouIniXt0Fn>(m_Library.Symbol("sikou_ini_xt0"));
    m_pSikou = think;
    m_pSikouEnd = end;
    return true;
}

bool CSikouAdapter::InitGame(const CBoard& start) {
    Output("【SIKOU.DLL】 思考初期化開始\r\n");
    if (!Available()) {
        Output("【SIKOU.DLL】 SIKOU.DLLが無効です\r\n");
        return false;
    }
    StopThinking();
    // The stop flag is cleared before initialising, because the library is handed this flag and
    // reads it.
    std::atomic_ref<int32_t>(m_nStop).store(0);
    if (GetHandicapNumber(start) == 0) {
        m_pSikouIni(&m_nStop);
    } else if (m_pSikouIniXt0 == nullptr) {
        Output("【SIKOU.DLL】 SIKOU.DLLが初期局面の指定に対応していません\r\n");
        return false;
    } else {
        const std::string diagram = GetBoardDiagram(start, true);
        Output("【SIKOU.DLL】 拡張モードで初期局面を指定して初期化\r\n");
        Output(diagram);
        // The library takes the diagram in CP932; the string stays alive for the whole call.
        const std::string cp932 = Utf8ToCp932(diagram);
        m_pSikouIniXt0(&m_nStop, cp932.c_str());
    }
    Output("【SIKOU.DLL】 思考初期化終了\r\n");
    return true;
}

bool CSikouAdapter::StartThinking(const CBoard& current, const std::vector<CSST>& moves,
                                  const std::vector<int>& seconds, AnswerHandler done) {
    if (!Available()) return false;
    StopThinking();
    // The kifu has room for kMaxMoves entries, and every move needs a seconds entry.
    if (moves.size() > static_cast<size_t>(kMaxMoves) || seconds.size() < moves.size()) {
        OutputError(Format("【SIKOU.DLL】 棋譜が長すぎます[%zu]\r\n", moves.size()));
        return false;
    }
    *m_pBoard = current;
    // Worked example: with five moves, where move 4 by Black took 30 s and move 3 by White took 45
    // s, the timer becomes {30, 45}. A mover index above 1 is skipped.
    m_nTesu = static_cast<int32_t>(moves.size());
    m_TimerSec = {0, 0};
    // The library sees the recorded seconds of the last two moves, each in its mover's slot.
    for (int back = 1; back <= 2 && back <= m_nTesu; ++back) {
        const CSST& m = moves[m_nTesu - back];
        if (m.m_nSrcOwner <= 1) m_TimerSec[m.m_nSrcOwner] = seconds[m_nTesu - back];
    }
    // The kifu is cleared so that bytes left over from a longer earlier record are zero.
    m_Kifu.fill(0);
    for (int i = 0; i < m_nTesu; ++i) {
        const auto entry = SikouKifuEntry(moves[i]);
        m_Kifu[2 * i] = entry[0];
        m_Kifu[2 * i + 1] = entry[1];
    }
    std::atomic_ref<int32_t>(m_nStop).store(0);
    // The flag is set before the thread starts, so IsThinking is already true when this returns.
    // It is reset if the thread cannot be made.
    m_bThinking = true;
    const uint64_t request = m_Request.Begin();
    if (!m_Thread.Start([this, request, done = std::move(done)] { Think(request, done); }, kThreadStack)) {
        m_bThinking = false;
        return false;
    }
    return true;
}

void CSikouAdapter::Think(uint64_t request, AnswerHandler done) {
    LowerCurrentThreadPriority();
    Output(Format("【SIKOU.DLL】 開始 === tesu:%d  timer_sec[0]:%d  timer_sec[1]:%d\r\n", m_nTesu,
                  m_TimerSec[0], m_TimerSec[1]));
    CSikouAnswer a;
    a.m_nReturn = m_pSikou(m_nTesu, m_Kifu.data(), m_TimerSec.data(), &a.m_nMoto, &a.m_nSaki, &a.m_nNaru);
    Output(Format("【SIKOU.DLL】 終了 === return:%d i_moto:%d i_saki:%d i_naru:%d\r\n", a.m_nReturn,
                  a.m_nMoto, a.m_nSaki, a.m_nNaru));
    // The answer is checked against the copied board, which the caller can no longer change.
    CSikouReply reply = ConvertSikouAnswer(*m_pBoard, a);
    if (!reply.m_Error.empty())
        OutputError(Format("【SIKOU.DLL】 回答が不正です：%s return:%d i_moto:%d i_saki:%d i_naru:%d\r\n",
                           reply.m_Error.c_str(), a.m_nReturn, a.m_nMoto, a.m_nSaki, a.m_nNaru));
    Output(Format("【SIKOU.DLL】 変換後[%s] 評価値[%d]\r\n", reply.m_Text.c_str(), reply.m_nEval));
    // The flag is cleared before the post, so the UI handler already sees IsThinking false.
    m_bThinking = false;
    m_Request.Post(m_Queue, request,
                   [done = std::move(done), reply = std::move(reply)] { done(reply.m_Text, reply.m_nEval); });
    Output("【SIKOU.DLL】 思考終了\r\n");
}

void CSikouAdapter::StopThinking() {
    // The library is asked to stop only while a call is running. The request is abandoned and
    // joined either way.
    if (m_bThinking.load()) {
        Output("【SIKOU.DLL】 思考停止\r\n");
        std::atomic_ref<int32_t>(m_nStop).store(1);
    }
    m_Request.Abandon();  // an answer already on its way is not wanted any more
    // The answer reaches the UI thread through the queue, so the wait needs no pumping.
    m_Thread.Join();
}

void CSikouAdapter::EndGame() {
    Output("【SIKOU.DLL】 思考終了処理 開始\r\n");
    if (!Available()) {
        Output("【SIKOU.DLL】 SIKOU.DLLが無効です\r\n");
    } else {
        StopThinking();
        // sikou_end runs only after any thinking thread has been joined.
        m_pSikouEnd();
    }
    Output("【SIKOU.DLL】 思考終了処理 終了\r\n");
}

}  // namespace marovan
