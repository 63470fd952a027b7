// SPDX-License-Identifier: MIT
// The progress bar: a track that fills from the left, and an optional percentage.
#pragma once

#include <cstdint>

struct ProgressBar {
  int64_t Total;     // the amount that counts as 100 per cent
  int64_t Position;  // amount done, 0 or more
  int16_t Width;     // the track covers X..X+Width
  int16_t Height;    // rows Y..Y+Height-1
  int16_t X;
  int16_t Y;
  uint16_t FillColor;
  uint16_t TrackColor;
  uint8_t FillChar;
  uint8_t TrackChar;
  int16_t Fill;      // -1: nothing filled; k >= 0: columns X..X+k
  int16_t LastFill;  // Fill at the latest redraw
  bool ShowPercent;
  uint16_t PercentColor;
  int16_t PercentX;
  int16_t PercentY;
};

// Redraws only when the fill differs from LastFill.
void DrawProgressBar(ProgressBar& bar);
// The last position, from Position on, up to which DrawProgressBar would draw nothing: a caller
// that moves the bar on may leave the calls out until the position passes it.
int64_t LastQuietPosition(const ProgressBar& bar);
