// The music's lookup: a file the user gave or left in the working directory comes first.
#include "song_lookup.h"

#include "main_loop.h"
#include "platform/platform.h"

const char *ChooseSong(const char *songOption)
{
    if (songOption != nullptr) return songOption;
    // A dangling link named song.wav is still the user's song.wav, to be reported.
    const bool nothingHere = NothingAtPath(MUSIC_FILE_NAME);
    return nothingHere ? nullptr : MUSIC_FILE_NAME;
}

const char *FindShowSong(const char *songOption)
{
    const char *song = ChooseSong(songOption);
    if (song == nullptr) {
        TraceLog(LOG_INFO, "SONG: no %s in the working directory: playing the default track, made as it plays", MUSIC_FILE_NAME);
    }
    return song;
}
