/*
 * Picks the castle form a side should aim for. At a 平手 start on move 0 or 1 it draws a random
 * start form from the wanted name or big group. Otherwise it scores every form from the castle
 * score, base point, king file and both sides' rooks, and keeps the best form that qualifies,
 * preferring one asked for by name or group. A chosen form whose castle is nearly complete outside
 * the endgame hands over to its m_strNext form. With `log`, one table of all this goes to Output.
 */
#include "eval/formchoice.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "board/board.h"
#include "eval/castle.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Castle score, out of 256, above which a chosen form counts as built outside the endgame.
constexpr int kCompleteScore = 177;

// The best of +1/-1 times `weight` over the rooks of `owner`, `sign` telling a rook's side; none
// without a rook on the board.
std::optional<double> RookTerm(const CBoard& b, int owner, int weight, const std::function<int(int)>& sign) {
    // Example: weight 10 and a sign of +1 give 10 * 0.5 / 10 = 0.5; with two pieces the larger
    // value wins.
    std::optional<double> best;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nKind != 1 || k.m_nOwner != owner || !k.OnBoard()) continue;
        const double v = sign(FileColumn(k.m_nPos)) * weight * 0.5 / 10;
        best = best ? std::max(*best, v) : v;
    }
    return best;
}

const CForm* ChooseStartForm(const CFormList& forms, std::string_view wanted,
                             const std::function<int()>& random) {
    std::vector<const CForm*> pool;
    const bool any = wanted == kAnyForm;
    // A big-group name pools all start forms of that big group; any other string must match a
    // group exactly.
    const bool big = wanted == kBigGroupNames[0] || wanted == kBigGroupNames[1];
    for (int i = 0; i < forms.Size(); ++i) {
        const CForm& f = forms[i];
        if (!f.m_bStartForm) continue;
        if (any || (big && f.m_strBigGroup == wanted)) {
            pool.push_back(&f);
        } else if (!big && f.m_strGroup == wanted) {
            // The first start form of the wanted group is returned at once, with no random draw.
            return &f;
        }
    }
    if (!any && !big) {
        OutputError(Format("指定された戦型が見つかりません[%.*s]\r\n", int(wanted.size()), wanted.data()));
        return nullptr;
    }
    if (pool.empty()) return nullptr;
    // `random` must not return a negative value, since its remainder indexes the pool.
    return pool[random() % pool.size()];
}

}  // namespace

// Names in the list map to the first big group, every other name to the second, and kAnyForm is
// kept as is.
std::string_view WantedBigGroup(std::string_view wanted) {
    if (wanted == kAnyForm) return kAnyForm;
    for (const char* name : {"居飛車", "矢倉", "船囲い", "居飛車穴熊", "左美濃"}) {
        if (wanted == name) return kBigGroupNames[0];
    }
    return kBigGroupNames[1];
}

const CForm* ChooseForm(const CBoard& b, int side, const CFormList& forms, std::string_view wanted, bool log,
                        const std::function<int()>& random) {
    std::string text;
    if (log) {
        text += Format("戦型選択 %s指定戦型：%.*s  ------------------\r\n",
                       side == 0 ? " [先手] " : " [後手] ", int(wanted.size()), wanted.data());
        text += "        NAME   SCORE FORM  BASE  OU    HISHA AITEHISHA\r\n";
    }
    const CKoma* king = b.King(side);
    if (king == nullptr || !king->OnBoard()) {
        if (log) Output(text + "玉がない\r\n\r\n");
        return nullptr;
    }
    if (forms.Size() == 0) {
        if (log) Output(text);
        return nullptr;
    }
    const bool endgame = b.m_eStage == Stage::kShuuban;
    const CForm* chosen = nullptr;
    if (b.m_bHirateStart && b.m_nTesuu <= 1) {
        // The header is flushed here and the text cleared, so the later log holds only the choice
        // lines.
        if (log) Output(text);
        text.clear();
        chosen = ChooseStartForm(forms, wanted, random);
    } else {
        const std::string_view bigGroup = WantedBigGroup(wanted);
        const int ownSign = side == 0 ? 1 : -1;
        // From the side's own view, file column 5..8 lies toward its file 1 (toward file 9 for 後手).
        auto towardFile1 = [&](int col) { return side == 0 ? col > 4 : col < 4; };
        auto towardFile9 = [&](int col) { return side == 0 ? col < 4 : col > 4; };
        double best = 0;
        // A castle asked for by name or group is built whenever one of its forms qualifies: the
        // bonus alone can lose to a castle whose pieces happen to stand near their squares already.
        const CForm* asked = nullptr;
        double bestAsked = 0;
        for (int i = 0; i < forms.Size(); ++i) {
            const CForm& f = forms[i];
            const int score = CastleScore(f, b, side);
            // A complete castle gives d = 2.0, or 3.0 in the endgame; d > 0.5 below needs a score
            // above 64 (about 43 in the endgame).
            const double d = score * 2.0 / 256 * (endgame ? 1.5 : 1.0);
            const double e = f.m_nBasePoint * 0.025;
            // Example: a 先手 king in column 6 with m_nOuPos 10 gives (6 - 4) * 1 * 10 / 10 = 2.0.
            const double h = (FileColumn(king->m_nPos) - 4) * ownSign * f.m_nOuPos / 10.0;
            const std::optional<double> o =
                RookTerm(b, side, f.m_nHishaPos, [&](int col) { return towardFile1(col) ? 1 : -1; });
            const std::optional<double> t =
                RookTerm(b, side ^ 1, f.m_nAiteHishaPos, [&](int col) { return towardFile9(col) ? -1 : 1; });
            double bonus = 0;
            if (f.m_strName == wanted) {
                bonus = 0.8;
            } else if (f.m_strGroup == wanted) {
                bonus = 0.6;
            } else if (f.m_strBigGroup == bigGroup) {
                bonus = 0.4;
            }
            const double value = d + e + h + o.value_or(0) + t.value_or(0) + bonus;
            if (log) {
                text += Format("%13s %5.2f %5.2f %5.2f %5.2f %5.2f %5.2f\r\n", f.m_strName.c_str(), value, d,
                               e, h, o.value_or(0), t.value_or(0));
            }
            // Strictly greater, so among equal values the earliest form in the list stays.
            if (d > 0.5 && value > 0.8 && (chosen == nullptr || value > best)) {
                chosen = &f;
                best = value;
            }
            const bool isAsked = f.m_strName == wanted || f.m_strGroup == wanted;
            // This uses the same qualifying test as above, restricted to forms matching `wanted`
            // by name or group.
            if (isAsked && d > 0.5 && value > 0.8 && (asked == nullptr || value > bestAsked)) {
                asked = &f;
                bestAsked = value;
            }
        }
        if (asked != nullptr) chosen = asked;
    }
    // Outside the endgame, a castle score of 178 or more moves on to the form named by m_strNext,
    // when it has one.
    if (chosen != nullptr && !endgame && CastleScore(*chosen, b, side) > kCompleteScore) {
        if (log)
            text += Format("[%s]%sの囲い終了\r\n", chosen->m_strName.c_str(), side == 0 ? "先手" : "後手");
        if (!chosen->m_strNext.empty()) chosen = forms.Find(chosen->m_strNext);
    }
    if (log) {
        text += Format("選択戦型：%s\r\n", chosen != nullptr ? chosen->m_strName.c_str() : "なし");
        text += "------------------------\r\n";
        Output(text);
    }
    return chosen;
}

}  // namespace marovan
