#pragma once
// Names of the drawn data files in the Data folder.

namespace marovan::datafile {
inline constexpr const char* kBoardImage = "board.jpg";
inline constexpr const char* kMinchoPieces =
    "駒_１文字";  // sheet names without ".png", as KOMA_IMG_FILE holds them
inline constexpr const char* kGothicPieces = "Koma_一文字";
inline constexpr const char* kToolbar = "toolbar.png";
inline constexpr const char* kAppIcon = "marovan.png";
// Clicks by KOMAOTO_VOLUME 1, 2, 3.
inline constexpr const char* kClicks[3] = {"click_soft.wav", "click_medium.wav", "click_loud.wav"};
}  // namespace marovan::datafile
