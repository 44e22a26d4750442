// Music through Web Audio. The page's script (web/page.js) fetches and decodes the music (the
// first of song.opus, song.m4a and song.wav the browser plays) before the show can start, or, on
// a site with no music files, has a Worker make the default track and takes it in pieces as they
// are made, its whole length known from the start. The page's clock plays them through buffer
// sources and the play position is read from it: it follows the AudioContext's, holds where the
// music is not made yet, or follows real time when the audio never started. The browser mixes on
// its own thread, so there is nothing to feed each frame.
#include "platform/platform.h"

#include <emscripten/emscripten.h>

// The page holds one track; a loaded stream's ctxData points here.
static int pageSong;

EM_JS(int, SongDecoded, (void), { return quillonPage.song ? 1 : 0; });
EM_JS(void, SongError, (char *why, int whySize), { stringToUTF8(quillonPage.songError || 'not loaded', why, whySize); });
EM_JS(int, SongFrames, (void), { return quillonPage.song.length; });
EM_JS(int, SongRate, (void), { return quillonPage.song.sampleRate; });
EM_JS(int, SongChannels, (void), { return quillonPage.song.numberOfChannels; });
EM_JS(double, SongSeconds, (void), { return quillonPage.song ? quillonPage.song.duration : 0; });
EM_JS(int, AudioRunning, (void), { return quillonPage.audio && quillonPage.audio.state === 'running' ? 1 : 0; });
EM_JS(void, SuspendAudio, (void), { if (quillonPage.audio) quillonPage.audio.suspend(); });
EM_JS(void, StartSong, (double offset), { quillonPage.clock.start(offset); });
EM_JS(void, StopSong, (void), { quillonPage.clock.stop(); });
EM_JS(double, SongPosition, (void), { return quillonPage.clock.position(); });
EM_JS(void, SetSongVolume, (double volume), { quillonPage.clock.setVolume(volume); });
EM_JS(double, SongOutputLatency, (void), { return quillonPage.clock.outputLatency(); });
EM_JS(void, SetSongDelay, (double seconds), { quillonPage.clock.setDelay(seconds); });

// The page plays one stream; while paused its position is held here and the source is stopped.
static bool paused;
static double heldSeconds;
static float audioDelay;

bool CheckMusicFile(const char *, char *why, int whySize)
{
    if (SongDecoded() != 0) return true;
    SongError(why, whySize);
    return false;
}

void InitAudioDevice(void)
{
    // The page resumed the context in the click that started the show; it runs from then on.
    if (AudioRunning() == 0) TraceLog(LOG_INFO, "AUDIO: Web Audio starting (the show time waits for it)");
}

void CloseAudioDevice(void)
{
    SuspendAudio();
}

bool IsAudioDeviceReady(void)
{
    return AudioRunning() != 0;
}

Music LoadMusicStream(const char *fileName)
{
    if (SongDecoded() == 0) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Music file not loaded by the page", fileName);
        return Music{ 0, 0, 0, false, nullptr };
    }
    SetSongVolume(1.0);  // every stream starts at full volume, a muted show's next one too
    return Music{ (unsigned int)SongFrames(), (unsigned int)SongRate(), (unsigned int)SongChannels(), true, &pageSong };
}

// The page makes its own music in a Worker (page.js) and plays it as the page's song, through
// LoadMusicStream; samples made inside the show's module are never handed here.
Music LoadMusicStreamFromSamples(MusicSamples)
{
    TraceLog(LOG_WARNING, "STREAM: [samples] the page plays only the music its script loads");
    return Music{ 0, 0, 0, false, nullptr };
}

bool IsMusicValid(Music music)
{
    return music.ctxData != nullptr;
}

void UnloadMusicStream(Music music)
{
    // The decoded buffer stays with the page, so playing again needs no new download.
    if (music.ctxData != nullptr) StopSong();
}

void PlayMusicStream(Music music)
{
    if (music.ctxData == nullptr) return;
    paused = false;
    StartSong(0.0);
}

void StopMusicStream(Music music)
{
    if (music.ctxData == nullptr) return;
    paused = false;
    StopSong();
}

void SeekMusicStream(Music music, float position)
{
    if (music.ctxData == nullptr) return;
    const double seconds = position > 0.0f ? (double)position : 0.0;
    if (paused) heldSeconds = seconds;
    else StartSong(seconds);
}

void PauseMusicStream(Music music)
{
    if (music.ctxData == nullptr || paused) return;
    heldSeconds = SongPosition();
    paused = true;
    StopSong();
}

void ResumeMusicStream(Music music)
{
    if (music.ctxData == nullptr || !paused) return;
    paused = false;
    StartSong(heldSeconds);
}

void SetMusicVolume(Music music, float newVolume)
{
    if (music.ctxData == nullptr) return;
    SetSongVolume(newVolume < 0.0f ? 0.0 : newVolume > 1.0f ? 1.0 : (double)newVolume);
}

void UpdateMusicStream(Music)
{
}

float GetMusicTimePlayed(Music music)
{
    if (music.ctxData == nullptr) return 0.0f;
    return (float)(paused ? heldSeconds : SongPosition());
}

float GetMusicTimeLength(Music music)
{
    return (music.ctxData != nullptr) ? (float)SongSeconds() : 0.0f;
}

// The page's clock measures what the output holds and glides to a new delay (clock.js).
float GetAudioOutputLatency(void)
{
    return (float)SongOutputLatency();
}

void SetAudioDelay(float seconds)
{
    audioDelay = ClampAudioDelay(seconds);
    SetSongDelay((double)audioDelay);
}

float GetAudioDelay(void)
{
    return audioDelay;
}
