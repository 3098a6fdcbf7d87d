// The sieved road (SieveWalk.h), the command line's default: a unit is a chunk of Y of the walk,
// and passes with the first Y of the chunk that passes every check.
#pragma once

#include "Road.h"
#include "SieveWalk.h"

class TSieveRoad : public TRoad {
public:
    TSieveRoad(const TRoadInputs& inputs, const TRandomSource& random);
    TCandidateResult TestUnit(const TWalkId& walk, std::uint64_t unit,
                              const TStopCheck& stop) const override;
    void EndWalk(const TWalkId& walk) const override { walk_.EndWalk(walk); }

private:
    TSieveWalk walk_;
};
