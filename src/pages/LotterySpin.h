#pragma once
// Where a spin stops. The highlight runs over eight cells; the step numbered target is the last
// one shown, so the spin stops on cell (target mod 8).
//
// A prize id stands for cell (id mod 8). Ids below 16 count their own turns (every id of the
// shipped lists spins as the server meant); a larger id, which only a broken server sends, is
// taken as the id of the same cell in the second turn, so that the spin still ends within a few
// turns instead of running for days or wrapping the target.

constexpr unsigned kSpinCells = 8;
// Once this many steps are taken the pace drops from 100 to 200 ms, and a reply no longer adds
// the three extra turns.
constexpr unsigned kSlowDownStep = 48;

// The id as the spin counts it: below 16 unchanged, else (id mod 8) + 8.
unsigned SpinIdOf(unsigned id);
// The target of a reply that arrives after `steps` steps: the next multiple of eight above the
// steps, three more turns while steps < 48, and the id's cell.
unsigned SpinTargetFor(unsigned id, unsigned steps);
