/*
 * Reverses the leaf-to-root item texts into a root-first move list, keeping each text up to its
 * first blank, and refuses lists over 64 items.
 */
#include "app/treepath.h"

namespace marovan {

bool CollectTreePath(const std::vector<std::string>& itemToRoot, std::vector<std::string>& path) {
    if (itemToRoot.size() > static_cast<size_t>(kTreePathTexts)) return false;
    path.clear();
    for (auto it = itemToRoot.rbegin(); it != itemToRoot.rend(); ++it)
        path.push_back(it->substr(0, it->find(' ')));
    return true;
}

}  // namespace marovan
