#pragma once
// What every node of the normal search does first: count itself, and ask whether the search must
// end (a stop, the clock, a split point above that was cut off).
namespace marovan {

class CSearchWorker;

// 0 to go on, otherwise the abort value the node returns (kScoreStopped, kScoreTimeOut or
// kScoreSplitStop).
int CountNodeAndCheckAbort(CSearchWorker& w);

}  // namespace marovan
