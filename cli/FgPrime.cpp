// fgprime: the window's search for probable primes P = R*Y^S + 1 from the command line, on every
// core, with output that programs can read. See `fgprime --help`.
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <thread>

#include "FormChecks.h"
#include "Options.h"
#include "Output.h"
#include "RandomSources.h"
#include "Road.h"
#include "Scheduler.h"
#include "SeededDraws.h"
#include "StopSignals.h"

namespace {

enum TExitCode : int {
    kFound = 0,
    kFailure = 1,
    kUsage = 2,
    kTimeUp = 3,
};

constexpr std::uint64_t kBlumModulusStream = ~std::uint64_t{0};  // no candidate's number

int SignalExitCode(int signal) { return 128 + signal; }

void Complain(const std::string& message) { std::cerr << "fgprime: " << message << std::endl; }

// An option as the user gave it, or its length when it would not read as a value.
std::string Given(const char* option, const std::string& value) {
    std::string given = option;
    given += ' ';
    if (value.size() <= 24) {
        given += value;
    } else {
        given += '(';
        given += std::to_string(value.size());
        given += " digits)";
    }
    return given;
}

std::string Culprits(TFormFault fault, const TOptions& options) {
    switch (fault) {
    case TFormFault::ZeroMultiplier: return Given("--r", options.R);
    case TFormFault::TooLarge:
        return Given("--bits", std::to_string(options.Bits)) + " " + Given("--r", options.R) + " " +
               Given("--s", options.S);
    default: return Given("--r", options.R) + " " + Given("--s", options.S);
    }
}

std::uint64_t SeedFromTheClock() {
    const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    const auto steady = TClock::now().time_since_epoch().count();
    return static_cast<std::uint64_t>(wall) ^ (static_cast<std::uint64_t>(steady) << 32);
}

int Failure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        Complain("out of memory");
    } catch (const std::exception& raised) {
        Complain(raised.what());
    }
    return kFailure;
}

class TPrinter : public TSearchListener {
public:
    TPrinter(const TPrimeWriter& writer, TProgressLine& progress)
        : writer_(writer), progress_(progress) {}
    void Found(const TFoundPrime& prime) override {
        const std::string line = writer_.Format(prime);
        progress_.Clear();
        WriteWhole(STDOUT_FILENO, line);
    }
    void Progress(const TProgress& progress) override { progress_.Show(progress); }

private:
    const TPrimeWriter& writer_;
    TProgressLine& progress_;
};

int Search(const TOptions& options) {
    CatchStopSignals();
    const TClock::time_point start = TClock::now();
    std::optional<TClock::time_point> deadline;
    if (options.MaxSeconds)
        deadline = start + std::chrono::duration_cast<TClock::duration>(
                               std::chrono::duration<double>(*options.MaxSeconds));
    const auto timeUp = [deadline] { return deadline && TClock::now() >= *deadline; };
    const auto ending = [timeUp] { return CaughtStopSignal() != 0 || timeUp(); };
    const auto endCode = [] {
        return CaughtStopSignal() != 0 ? SignalExitCode(CaughtStopSignal()) : int{kTimeUp};
    };

    TRoadInputs inputs;
    inputs.Bits = options.Bits;
    FGIntFromDecimalText(options.R, inputs.R);
    FGIntFromDecimalText(options.S, inputs.S);
    const TFormCheck form = CheckForm(inputs.R, inputs.S, inputs.Bits, ending);
    if (form.Stopped) return endCode();
    if (form.Fault != TFormFault::None) {
        Complain(Culprits(form.Fault, options) + ": " + form.Reason);
        return kUsage;
    }

    const std::uint64_t seed = options.Seed ? *options.Seed : SeedFromTheClock();
    {
        const TSeededDraws draws(seed, kBlumModulusStream);
        BlumModulusText = CreateBlumModulus();
    }
    std::shared_ptr<const TRoad> road = MakeRoad(options.Road, inputs);
    const std::unique_ptr<TPrimeWriter> writer = MakeWriter(options.Format, inputs);
    TProgressLine progress(
        options.Progress == TProgressMode::Always ||
        (options.Progress == TProgressMode::WhenTerminal && isatty(STDERR_FILENO)));
    TPrinter printer(*writer, progress);

    TScheduleSettings settings;
    settings.Count = options.Count;
    settings.Jobs = options.Jobs;
    settings.Seed = seed;
    settings.Deadline = deadline;
    const TSearchOutcome outcome = RunSearch(
        std::move(road), settings, [] { return CaughtStopSignal() != 0; }, printer);
    progress.Clear();

    int code = kFound;
    switch (outcome.End) {
    case TSearchEnd::Complete: code = kFound; break;
    case TSearchEnd::TimeUp: code = kTimeUp; break;
    case TSearchEnd::Interrupted: code = SignalExitCode(CaughtStopSignal()); break;
    case TSearchEnd::Failed: code = Failure(outcome.Error); break;
    }
    // Returning would destroy what a worker still inside a long step reads; everything written
    // went straight to its descriptor.
    if (outcome.WorkersStillRunning) std::_Exit(code);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const TCommand command = ParseCommandLine(argc, argv, std::thread::hardware_concurrency());
        if (!command.Search) {
            std::cout << command.Text << std::flush;
            return std::cout ? kFound : kFailure;
        }
        return Search(command.Options);
    } catch (const TUsageError& error) {
        Complain(error.what());
        return kUsage;
    } catch (...) {
        return Failure(std::current_exception());
    }
}
