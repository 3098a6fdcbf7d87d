/*
 * Lists the road names and builds the road a name selects.
 */
#include "Road.h"
#include "SieveRoad.h"
#include "WindowRoad.h"

const std::vector<std::string>& RoadNames() {
    // Each name needs its own branch in MakeRoad, or a listed road comes back null.
    static const std::vector<std::string> names = {"sieve", "window"};
    return names;
}

std::unique_ptr<const TRoad> MakeRoad(std::string_view name, const TRoadInputs& inputs,
                                      const TRandomSource& random) {
    if (name == "sieve") return std::make_unique<TSieveRoad>(inputs, random);
    if (name == "window") return std::make_unique<TWindowRoad>(inputs, random);
    return nullptr;
}
