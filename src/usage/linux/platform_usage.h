// The usage text's lines of the Linux program (and the page, which prints none): --capture and
// libsndfile's formats, stopped by SIGTERM too.
#pragma once

// Supplies the platform-dependent pieces of the usage text as string literals, under the same
// macro names as the Windows header, so that one shared text can take in either set by literal
// concatenation at compile time. Four of the macros are whole lines that bring their own newline,
// while USAGE_STOP_REQUESTS is a bare phrase to set inside a sentence.
#define USAGE_CAPTURE_SYNOPSIS \
    "  or:  quillon-demo --capture OUT.mp4 [--size WxH] [--fps N] [--from SECONDS] [--to SECONDS] [--quality Q] [--song FILE]\n"

#define USAGE_STOP_REQUESTS "Escape, closing the window, Ctrl+C or SIGTERM"

#define USAGE_SIZE_OPTION "  --size WxH         window size, or the size of the --shot picture or --capture video\n"

// Descriptions start after 21 characters: two spaces, the 17 of `--capture OUT.mp4` and two more.
// Continuation lines repeat that indent. The show's 137 s is written out twice here.
#define USAGE_CAPTURE_OPTIONS \
    "  --capture OUT.mp4  render the show offscreen into an H.264 video with its music (AAC),\n" \
    "                     frame-exact; needs no display or sound card.\n" \
    "                     Default 1920x1080 (width and height even), the whole 137 s\n" \
    "  --fps N            frames a second of the video, 1 to 240 (default 60)\n" \
    "  --from SECONDS     show time of the video's first frame (default 0)\n" \
    "  --to SECONDS       show time the video ends at (default 137)\n" \
    "  --quality Q        what the video is for, share|master|lossless (default share):\n" \
    "                     share: H.264 4:2:0 and AAC, plays everywhere, browsers and phones\n" \
    "                     included; master: H.264 4:4:4, full colour, with FLAC in .mkv or\n" \
    "                     AAC at a high rate; lossless: RGB H.264 at QP 0 and FLAC, every\n" \
    "                     frame and sample exact, .mkv only. master and lossless play in\n" \
    "                     ffmpeg-based players (mpv, VLC) and editors\n"

#define USAGE_SONG_OPTION \
    "  --song FILE        play FILE instead of song.wav: WAV, FLAC, Ogg Vorbis or Opus, MP3,\n" \
    "                     anything libsndfile decodes (--shot accepts it and needs no music)\n"
