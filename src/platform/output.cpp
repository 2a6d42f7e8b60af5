/*
 * Passes every output text to the info window. A starred error is placed between two copies of a
 * star line that ends in CR LF.
 */
#include "platform/output.h"

#include <string>

#include "platform/infowindow.h"

namespace marovan {

void Output(std::string_view text, Rgb colour, int level) { TheInfoWindow().Output(text, colour, level); }

void OutputStarredError(std::string_view text) {
    constexpr std::string_view kStars = "************************************************************** \r\n";
    OutputError(std::string(kStars) + std::string(text) + std::string(kStars));
}

}  // namespace marovan
