// The panel's version line, made from the project's version so that the
// panel, --version and the manual pages always agree.
#pragma once

#include <string>
#include <string_view>

namespace scanner {

// The line is as wide as the panel's inner width.
inline constexpr size_t kVersionLineWidth = 18;
inline constexpr std::string_view kVersionLabel = "   Version ";

// Longest version that still fits the line.
inline constexpr size_t kVersionMax = kVersionLineWidth - kVersionLabel.size();

// "   Version 1.0    ": the label, the version, blanks up to the full width.
inline std::string version_line(std::string_view version) {
    std::string line(kVersionLabel);
    line += version.substr(0, kVersionMax);
    line.resize(kVersionLineWidth, ' ');
    return line;
}

// The line below it names the edition ("Linux-Ausgabe"), centred, one
// blank more on the right where the blanks do not split evenly.
inline std::string release_line(std::string_view edition) {
    edition = edition.substr(0, kVersionLineWidth);
    std::string line((kVersionLineWidth - edition.size()) / 2, ' ');
    line += edition;
    line.resize(kVersionLineWidth, ' ');
    return line;
}

}  // namespace scanner
