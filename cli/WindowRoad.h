// The window's road: each candidate a fresh Blum-Blum-Shub draw of at most n - 1 bits, moved up
// to the next probable prime Y, and P = R*Y^S + 1 put to the Fermat bases 2..6, then to the
// checks of Confirmation.h. Every P it gives is one the window could have shown: it draws as the
// window does, its generator's 32-bit state set for each candidate from the candidate's stream
// (where the window reads the clock), and its Blum modulus made so at the start. It exists to
// reproduce the window, not to make keys or groups. Unlike the window it also stops inside a
// candidate.
#pragma once

#include "Road.h"

class TWindowRoad : public TRoad {
public:
    // Makes the Blum modulus (BlumModulusText) from the source.
    TWindowRoad(const TRoadInputs& inputs, const TRandomSource& random);
    TCandidateResult TestUnit(const TWalkId& walk, std::uint64_t unit,
                              const TStopCheck& stop) const override;

private:
    std::int32_t bits_;
    TFGInt r_;
    TFGInt s_;
    const TRandomSource& random_;
};
