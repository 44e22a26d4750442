// Which music file the desktop program plays: --song, else song.wav of the working directory,
// else, for an installed program, the default track installed beside it.
#pragma once

// The installed default track of the executable at executablePath: the executable's folder
// joined with the data folder's path relative to it. False when the result does not fit.
bool InstalledTrackPath(const char *executablePath, char *out, int outSize);
// songOption when given. Otherwise song.wav whenever the working directory holds anything by
// that name (a bad one is reported as such); when it holds nothing, installedTrack if that file
// exists; else song.wav, whose absence the caller reports as before.
const char *ChooseSong(const char *songOption, const char *installedTrack);
// ChooseSong with the installed track of this process's own executable, logging one INFO line
// when that is what it chose. The result lives until the next call.
const char *FindShowSong(const char *songOption);
