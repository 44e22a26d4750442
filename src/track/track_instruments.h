// Instruments of the default track. Each call renders one event into a bus;
// times are in seconds, pitches are MIDI note numbers.
#pragma once

#include <span>
#include <vector>

#include "track_dsp.h"

struct Note {
    double start;
    double length;
    double pitch;
    double velocity;
};

void Kick(Bus& bus, double start, double velocity);
void Snare(Bus& bus, double start, double velocity, double decay);
void Clap(Bus& bus, double start, double velocity);
void Hat(Bus& bus, double start, double velocity, double decay, double pan);
void Crash(Bus& bus, double start, double velocity);
// Low rumble plus noise burst: the hit that opens the break before the drop.
void Boom(Bus& bus, double start, double velocity);

void Bass(Bus& bus, const Note& note, double cutoff, double envAmount);
// Detuned saw chord; the filter opens linearly from cutoffStart to cutoffEnd.
void Pad(Bus& bus, double start, double length, std::span<const int> notes, double velocity,
    double cutoffStart, double cutoffEnd);
void Pluck(Bus& dry, Mono& send, const Note& note, double brightness, double pan);
void Lead(Bus& dry, Mono& send, const Note& note);

// Band-passed noise whose centre rises `octaves` above fromHz; gain grows
// quadratically so the sweep keeps intensifying.
void NoiseSweep(Bus& bus, double start, double end, double fromHz, double octaves, double gainStart,
    double gainEnd);
void ToneSweep(Bus& bus, double start, double end, double fromNote, double toNote, double gainStart,
    double gainEnd);

// Ping-pong echo of a send, added to an output bus frame by frame, in order from frame 0.
struct PingPong {
    std::vector<double> lineL;
    std::vector<double> lineR;
    double damp;
    std::size_t pos;
    double feedback;
    double mix;
};

PingPong MakePingPong(double delaySeconds, double feedback, double mix);
// Takes send frame i into the echo and adds the echo's frame i to `out`.
void PingPongTick(PingPong& echo, float send, Bus& out, std::size_t i);
