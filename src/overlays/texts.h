// Centred texts over everything: the title card at the start and the closing text at the end.
#pragma once

// Draws the title line with its glow and the two credit lines, fading out between 6 and 7.5 s.
void DrawTitleCard(float t);
// Draws "thank you!" with its faint glow.
void DrawClosingText(void);
