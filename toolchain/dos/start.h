// The start-up code of every .COM program built with kestrova_add_com.
#pragma once

// Each program defines DosMain. The start-up code calls it on DOS 2.0 or
// later (on DOS 1.x the program ends at once), once the memory block is
// known to hold the image and its stack, the BSS is zeroed, the stack is
// inside the image and the static constructors have run.
// `used`: only assembly calls it, which link-time optimisation cannot see.
extern "C" [[noreturn, gnu::used]] void DosMain();
