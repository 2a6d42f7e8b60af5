#include "platform/output.h"

#include "platform/infowindow.h"

namespace marovan {

void Output(std::string_view text, Rgb colour, int level) { TheInfoWindow().Output(text, colour, level); }

}  // namespace marovan
