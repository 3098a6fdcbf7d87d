// The window's road: each candidate a fresh Blum-Blum-Shub draw of at most n - 1 bits, moved up
// to the next probable prime Y, and P = R*Y^S + 1 put to the Fermat bases 2..6, then to the
// checks of Confirmation.h. Every P it gives is one the window could have shown; unlike the
// window it also stops inside a candidate.
#pragma once

#include "Road.h"

class TWindowRoad : public TRoad {
public:
    explicit TWindowRoad(const TRoadInputs& inputs);
    TCandidateResult TestCandidate(std::uint64_t number, const TStopCheck& stop) const override;

private:
    std::int32_t bits_;
    TFGInt r_;
    TFGInt s_;
};
