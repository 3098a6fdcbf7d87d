// The sieved road (SieveWalk.h), the command line's default: a candidate number is a unit of the
// walk, a chunk of Y from one start, and passes with the first Y of the chunk that passes every
// check.
#pragma once

#include "Road.h"
#include "SieveWalk.h"

class TSieveRoad : public TRoad {
public:
    explicit TSieveRoad(const TRoadInputs& inputs);
    TCandidateResult TestCandidate(std::uint64_t number, const TStopCheck& stop) const override;

private:
    TSieveWalk walk_;
};
