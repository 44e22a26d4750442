// Which music the desktop program plays: --song, else song.wav of the working directory, else the
// default track, which the program makes itself.
#pragma once

// songOption when given. Otherwise song.wav whenever the working directory holds anything by that
// name (a bad one is reported as such); null when it holds nothing: the made track.
const char *ChooseSong(const char *songOption);
// ChooseSong, logging one INFO line when the made track is what it chose.
const char *FindShowSong(const char *songOption);
